// Reading the entries that the README gives a sysop to paste: a section
// under its heading, the fenced blocks in it, the code spans of its table
// rows, and the sections of an ini (or plain-string TOML) text.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace doorman::test {

// The Markdown under the heading line `heading` (e.g. "### Envy"), up to
// the next heading of its level or above; headings inside fenced code do
// not count. Empty when there is no such heading.
std::string markdownSection(const std::string& markdown,
                            const std::string& heading);

struct FencedBlock {
  std::string language;  // what follows the opening ```, often empty
  std::string text;      // its lines, each with its "\n"
};
std::vector<FencedBlock> fencedBlocks(const std::string& markdown);

// What a sysop pastes: every fenced block's text, and every code span of a
// table row.
std::vector<std::string> pastedEntries(const std::string& markdown);

// "[header]" lines (a TOML array of tables "[[door]]" gives "[door]") and
// the "key = value" lines under each, both trimmed; ";" and "#" lines are
// comments; lines before the first header go under "".
struct IniSection {
  std::string header;
  std::map<std::string, std::string> keys;
  std::string value(const std::string& key) const;  // "" when absent
};
std::vector<IniSection> iniSections(const std::string& text);

// The `key` of the section whose header is `header` in the README's ini
// blocks under `heading`; "" when there is none.
std::string readmeIniValue(const std::string& readme,
                           const std::string& heading,
                           const std::string& header, const std::string& key);

// `text` with each host code (e.g. "%H") replaced by its value, as the host
// fills an entry in before it runs it.
std::string filledIn(
    std::string text,
    const std::vector<std::pair<std::string, std::string>>& codes);

}  // namespace doorman::test

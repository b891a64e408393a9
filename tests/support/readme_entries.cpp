/*
 * Cuts pasteable entries and ini values out of Markdown, working line by line. To look up one
 * value, it takes the section under a heading, splits off its fenced blocks and parses the ini
 * ones into keyed sections. Nothing found gives an empty result, not an error.
 */
#include "support/readme_entries.h"

#include <regex>
#include <sstream>

namespace doorman::test {

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string markdownSection(const std::string& markdown,
                            const std::string& heading) {
  // The count of # signs, since the first space follows them: 3 for "### Envy", so "#### X" stays
  // inside and "## X" ends the section.
  const std::size_t level = heading.find(' ');
  std::string out;
  bool inside = false, fenced = false;
  for (const std::string& line : lines(markdown)) {
    if (line.starts_with("```")) fenced = !fenced;
    if (!fenced && line.starts_with("#")) {
      if (line == heading) {
        inside = true;
        continue;
      }
      if (inside && line.find(' ') <= level) break;
    }
    if (inside) out += line + "\n";
  }
  return out;
}

std::vector<FencedBlock> fencedBlocks(const std::string& markdown) {
  std::vector<FencedBlock> out;
  bool fenced = false;
  for (const std::string& line : lines(markdown)) {
    if (line.starts_with("```")) {
      // The same test opens and closes a block; one never closed runs to the end of the text.
      fenced = !fenced;
      if (fenced) out.push_back({line.substr(3), ""});
    } else if (fenced) {
      out.back().text += line + "\n";
    }
  }
  return out;
}

std::vector<std::string> pastedEntries(const std::string& markdown) {
  std::vector<std::string> out;
  for (const FencedBlock& block : fencedBlocks(markdown)) {
    out.push_back(block.text);
  }
  // Group 1 is the span without its backticks; one row may give several.
  static const std::regex span("`([^`]+)`");
  for (const std::string& line : lines(markdown)) {
    if (!line.starts_with("|")) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), span), end;
         it != end; ++it) {
      out.push_back((*it)[1]);
    }
  }
  return out;
}

std::string IniSection::value(const std::string& key) const {
  const auto found = keys.find(key);
  return found == keys.end() ? "" : found->second;
}

std::vector<IniSection> iniSections(const std::string& text) {
  // The unnamed first section lets back() work before any header has come.
  std::vector<IniSection> out{{}};
  for (const std::string& raw : lines(text)) {
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      out.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    // The first = splits, so "a = b=c" gives "b=c" for a; a repeated key keeps its last value.
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    out.back().keys[trimmed(line.substr(0, equals))] =
        trimmed(line.substr(equals + 1));
  }
  return out;
}

std::string readmeIniValue(const std::string& readme,
                           const std::string& heading,
                           const std::string& header, const std::string& key) {
  for (const FencedBlock& block :
       fencedBlocks(markdownSection(readme, heading))) {
    if (block.language != "ini") continue;
    for (const IniSection& s : iniSections(block.text)) {
      // The first section with this header decides, even if it lacks the key and a later one has
      // it.
      if (s.header == header) return s.value(key);
    }
  }
  return "";
}

std::string filledIn(
    std::string text,
    const std::vector<std::pair<std::string, std::string>>& codes) {
  for (const auto& [code, value] : codes) {
    // Resuming after the inserted value keeps a value that contains its own code from being
    // replaced endlessly. Later codes are still replaced inside values put in earlier.
    for (auto at = text.find(code); at != std::string::npos;
         at = text.find(code, at + value.size())) {
      text.replace(at, code.size(), value);
    }
  }
  return text;
}

}  // namespace doorman::test

/*
 * Turns the program's arguments into the single line of text the door works from, and that line
 * into two directories. commandLineText comes first, as the other functions expect a line without
 * leading blanks.
 */
#include "door/command_line.h"

namespace doorman {

namespace {

Text trimBlanks(const Text& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == Text::npos) return Text();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

Text commandLineText(const std::vector<std::string>& args) {
  Text joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += args[i];
  }
  std::size_t first = joined.find_first_not_of(' ');
  joined.erase(0, first == Text::npos ? joined.size() : first);
  // Changes ASCII letters only, whatever the locale; other bytes stay as they are.
  for (char& c : joined) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return joined;
}

Directories splitDirectories(const Text& commandLine) {
  std::size_t blank = commandLine.find(' ');
  // Without a blank even a lone directory is dropped, and both parts come back empty.
  if (blank == Text::npos) return {};
  // Only the first blank splits: "C:\A  D:\B C" gives "C:\A" and "D:\B C".
  return {trimBlanks(commandLine.substr(0, blank)),
          trimBlanks(commandLine.substr(blank + 1))};
}

std::string directoriesMissing(const Text& commandLine) {
  const Directories dirs = splitDirectories(commandLine);
  if (!dirs.systemDir.empty() && !dirs.displayDir.empty()) return {};
  // Leading blanks are gone, so a blank always has a system directory
  // before it: only the display directory can be empty.
  const char* what = commandLine.find(' ') == Text::npos
                         ? "the command line holds no blank"
                         : "the display directory after the command line's "
                           "blank is empty";
  return std::string(what) +
         ": the door needs a system directory and a display directory";
}

Text withTrailingBackslash(Text dir) {
  // Empty text becomes a lone "\", so callers check for empty first.
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}

}  // namespace doorman

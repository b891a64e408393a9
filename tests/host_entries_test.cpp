// The entry that the README gives for each host, read out of the README as
// a sysop pastes it, checked against the files shipped in examples/hosts/
// (as this build's install rule installs them) and against the host's own
// syntax:
//
//   Synchronet  xtrn.ini headers are [prog:SECTION:CODE], SECTION a stock
//               board's; install-xtrn.ini names only what the host's
//               script library defines, and says what the README's entry
//               of the same code says
//   Envy        a whole [[door]] table whose script is one shipped
//               wrapper, run by rundoor() with its key
//   MagickaBBS  a doors.ini section whose command is one shipped wrapper,
//               and a RUNDOOR menu item whose DATA names that section
//   every host  a wrapper named is installed 0755, and no DOORMAN_COM1
//               value is one the door's own parser finds unusable
//
// and each Windows host's entry (README "Hosts on Windows") against
// examples/windows/ (door32.cmd and the zip's examples\hosts\):
//
//   every entry  says how it was tried; door32.cmd is named by a whole
//                Windows path, and its line is one the door takes once a
//                .cmd has split its arguments (at blanks, commas, ";" and
//                "=", so a line with options is quoted)
//   Synchronet   as on Linux, a native DOOR32.SYS entry without "Intercept
//                I/O", whose install-xtrn.ini says what the README says
//   ENiGMA½      io: socket (on Windows a door's pseudo-terminal is a
//                console, never the caller's line)
//
// The second test applies each fault a sysop has met (or that drift would
// bring) to the real texts and expects it to be found.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "serial/line_value.h"
#include "support/door_process.h"
#include "support/readme_entries.h"
#include "support/temp_dir.h"

namespace doorman::test {
namespace {

namespace fs = std::filesystem;

struct Entries {
  std::string readme;
  // examples/hosts/<relative path> → its bytes.
  std::map<std::string, std::string> files;
  // examples/windows/<relative path> → its bytes.
  std::map<std::string, std::string> windowsFiles;
  // A file of examples/hosts/, as installed → its permission bits.
  std::map<std::string, fs::perms> installed;
};

using Problems = std::vector<std::string>;

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (auto to = text.find(at); to != std::string::npos;
       from = to + 1, to = text.find(at, from)) {
    out.push_back(text.substr(from, to - from));
  }
  out.push_back(text.substr(from));
  return out;
}

std::string unquoted(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return "";
}

// The host's codes in an entry, with sample values: the door's line must
// parse as it will once the host has filled them in.
std::string withSamples(const std::string& text) {
  return filledIn(text, {{"%H", "5"},
                         {"%Z", "2323"},
                         {"{srvPort}", "2323"},
                         {"$PORT", "2323"}});
}

void checkLine(const std::string& value, const std::string& where,
               Problems& problems) {
  const LineValue line = parseLineValue(withSamples(value));
  if (line.kind == LineKind::kUnusable) {
    problems.push_back(where + ": the line " + value +
                       " is unusable: " + line.problem);
  }
}

// Every DOORMAN_COM1 value that `text` sets (NAME=VALUE, or "NAME: VALUE"
// in hjson); a value taken from an argument ("$1") is the caller's own.
void checkLinesSet(const std::string& text, const std::string& where,
                   Problems& problems) {
  static const std::regex set("DOORMAN_COM1(=|: )([^\\s\"`$][^\\s\"`]*)");
  for (std::sregex_iterator it(text.begin(), text.end(), set), end;
       it != end; ++it) {
    checkLine((*it)[2], where, problems);
  }
}

// A wrapper that an entry runs: a script of examples/hosts/ that the
// install rule makes executable for everyone.
void checkWrapper(const std::string& path, const std::string& where,
                  const Entries& entries, Problems& problems) {
  const std::string name = fs::path(path).filename().string();
  const auto found = entries.installed.find(name);
  if (found == entries.installed.end()) {
    problems.push_back(where + ": " + path + " is no wrapper of examples/hosts/");
  } else if (found->second != (fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec)) {
    problems.push_back(where + ": " + name + " is not installed 0755");
  }
}

// What the host's script library (exec/load/sbbsdefs.js) calls the bits
// and the drop-file type that the entries use.
const std::map<std::string, unsigned long>& scriptNames() {
  static const std::map<std::string, unsigned long> names = {
      {"XTRN_MULTIUSER", 0x1}, {"XTRN_IO_INTS", 0x4},
      {"XTRN_NATIVE", 0x4000}, {"XTRN_DOOR32", 12}};
  return names;
}

struct XtrnEntry {
  std::string name, cmd;
  unsigned long type = 0, settings = 0;
};

unsigned long number(const std::string& text) {
  try {
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 0);
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  return ~0UL;
}

void checkSynchronetCmd(const std::string& cmd, const std::string& where,
                        const Entries& entries, Problems& problems) {
  const auto w = words(cmd);
  if (w.size() != 4 || w[2] != "%n") {
    problems.push_back(where + ": cmd is not ./door32.sh LINE %n DISPLAYDIR");
    return;
  }
  checkWrapper(w[0], where, entries, problems);
  checkLine(w[1], where, problems);
}

// A whole Windows path: a drive, a colon and a backslash.
bool windowsPath(const std::string& path) {
  return path.size() > 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
         path[1] == ':' && path[2] == '\\';
}

// door32.cmd, named so that a host finds it from any folder, and shipped.
void checkWindowsWrapper(const std::string& path, const std::string& where,
                         const Entries& entries, Problems& problems) {
  if (!windowsPath(path) || !path.ends_with("\\door32.cmd")) {
    problems.push_back(where + ": " + path +
                       " is not door32.cmd by its whole Windows path");
  } else if (!entries.windowsFiles.contains("door32.cmd")) {
    problems.push_back(where + ": door32.cmd is not in examples/windows/");
  }
}

// The line as door32.cmd gets it: a .cmd splits its arguments at blanks,
// commas, ";" and "=", so a line holding one must be in double quotes;
// "" leaves DOORMAN_COM1 unset (DOOR32.SYS names the line).
void checkWindowsLine(const std::string& word, const std::string& where,
                      Problems& problems) {
  if (word == "\"\"") return;
  const std::string inside = unquoted(word);
  if (inside.empty() && word.find_first_of(",;=") != std::string::npos) {
    problems.push_back(where + ": door32.cmd would split the line " + word +
                       " (a line with a comma is given in double quotes)");
    return;
  }
  checkLine(inside.empty() ? word : inside, where, problems);
}

void checkSynchronetWindowsCmd(const std::string& cmd,
                               const std::string& where,
                               const Entries& entries, Problems& problems) {
  const auto w = words(cmd);
  if (w.size() != 4 || w[2] != "%n" || !windowsPath(w[3])) {
    problems.push_back(where + ": cmd is not " +
                       "X:\\...\\door32.cmd LINE %n X:\\DISPLAYDIR");
    return;
  }
  checkWindowsWrapper(w[0], where, entries, problems);
  checkWindowsLine(w[1], where, problems);
}

// Synchronet's entries on one system: the README's xtrn.ini sections
// under `heading`, and the install-xtrn.ini files among `files`, whose
// cmd is checked by `checkCmd`.
using CmdCheck = void (*)(const std::string&, const std::string&,
                          const Entries&, Problems&);

void checkSynchronet(const Entries& entries, const std::string& heading,
                     const std::map<std::string, std::string>& files,
                     CmdCheck checkCmd, Problems& problems) {
  const std::string text = markdownSection(entries.readme, heading);
  std::map<std::string, XtrnEntry> readme;
  for (const FencedBlock& block : fencedBlocks(text)) {
    if (block.language != "ini") continue;
    for (const IniSection& s : iniSections(block.text)) {
      if (!s.header.starts_with("prog:")) continue;
      const std::string where = "README xtrn.ini [" + s.header + "]";
      const auto parts = split(s.header, ':');
      if (parts.size() != 3) {
        problems.push_back(where + ": the host skips a header without its "
                           "section, [prog:SECTION:CODE]");
        continue;
      }
      if (!std::set<std::string>{"MAIN", "GAMES", "OPERATOR"}.contains(
              parts[1])) {
        problems.push_back(where + ": " + parts[1] +
                           " is no [sec:...] of a stock board");
      }
      if (parts[2].empty() || parts[2].size() > 8) {
        problems.push_back(where + ": a code has 1 to 8 letters");
      }
      for (const char* key : {"name", "cmd", "startup_dir", "type",
                              "settings"}) {
        if (!s.keys.contains(key)) problems.push_back(where + ": no " + key);
      }
      XtrnEntry entry{s.value("name"),
                      s.value("cmd"),
                      number(s.value("type")),
                      number(s.value("settings"))};
      if (entry.type != 12) problems.push_back(where + ": type is not 12");
      if (entry.settings == ~0UL || !(entry.settings & 0x4000)) {
        problems.push_back(where + ": settings do not say native (0x4000)");
      }
      checkCmd(entry.cmd, where, entries, problems);
      readme[parts[2]] = entry;
    }
  }
  if (readme.empty()) {
    problems.push_back("README " + heading + ": no xtrn.ini entry");
  }

  for (const auto& [file, bytes] : files) {
    if (fs::path(file).filename() != "install-xtrn.ini") continue;
    const std::string where = file;
    for (const IniSection& s : iniSections(bytes)) {
      if (s.header.empty()) continue;
      const auto parts = split(s.header, ':');
      if (parts.size() != 2 || parts[0] != "prog") {
        problems.push_back(where + ": [" + s.header + "] is not [prog:CODE]");
        continue;
      }
      XtrnEntry entry{s.value("name"),
                      s.value("cmd")};
      for (auto [key, value] : {std::pair{"type", &entry.type},
                                std::pair{"settings", &entry.settings}}) {
        if (!s.keys.contains(key)) problems.push_back(where + ": no " + key);
        for (const std::string& raw :
             split(s.value(key), '|')) {
          const auto w = words(raw);
          const std::string name = w.size() == 1 ? w[0] : raw;
          const auto known = scriptNames().find(name);
          if (known == scriptNames().end()) {
            problems.push_back(where + ": " + name + " is not defined in "
                               "exec/load/sbbsdefs.js");
          } else {
            *value |= known->second;
          }
        }
      }
      checkCmd(entry.cmd, where, entries, problems);
      const auto same = readme.find(parts[1]);
      if (same == readme.end()) {
        problems.push_back(where + ": the README has no entry " + parts[1]);
      } else if (same->second.name != entry.name ||
                 same->second.cmd != entry.cmd ||
                 same->second.type != entry.type ||
                 same->second.settings != entry.settings) {
        problems.push_back(where + ": says other than the README's " +
                           parts[1]);
      }
    }
  }
}

void checkEnvy(const Entries& entries, Problems& problems) {
  const std::string text = markdownSection(entries.readme, "### Envy");
  int doors = 0;
  for (const FencedBlock& block : fencedBlocks(text)) {
    if (block.language != "toml") continue;
    for (const IniSection& s : iniSections(block.text)) {
      if (s.header != "[door]") continue;
      ++doors;
      const std::string where = "README doors.toml";
      for (const char* key : {"key", "name", "script", "category"}) {
        if (unquoted(s.value(key)).empty()) {
          problems.push_back(where + ": no " + key + " string");
        }
      }
      const std::string script =
          unquoted(s.value("script"));
      if (words(script).size() != 1 || !script.starts_with("/")) {
        problems.push_back(where + ": script is not one absolute path (the "
                           "host runs SCRIPT NODE)");
      } else {
        checkWrapper(script, where, entries, problems);
      }
      const std::string key =
          unquoted(s.value("key"));
      if (text.find("rundoor(\"" + key + "\")") == std::string::npos) {
        problems.push_back(where + ": no rundoor(\"" + key + "\") runs it");
      }
    }
  }
  if (doors != 1) problems.push_back("README Envy: not one [[door]] entry");
}

void checkMagicka(const Entries& entries, Problems& problems) {
  const std::string text = markdownSection(entries.readme, "### MagickaBBS");
  std::set<std::string> doors;
  int menus = 0;
  for (const FencedBlock& block : fencedBlocks(text)) {
    const std::string where = "README MagickaBBS";
    if (block.language == "ini") {
      for (const IniSection& s : iniSections(block.text)) {
        if (s.header.empty()) continue;
        doors.insert(s.header);
        const std::string command =
            s.value("command");
        if (words(command).size() != 1 || !command.starts_with("/")) {
          problems.push_back(where + " doors.ini: command is not one "
                             "absolute path");
        } else {
          checkWrapper(command, where + " doors.ini", entries, problems);
        }
        const std::string stdio =
            s.value("stdio");
        if (stdio != "true" && stdio != "false") {
          problems.push_back(where + " doors.ini: stdio is not true or false");
        }
      }
      continue;
    }
    std::map<std::string, std::string> item;
    std::istringstream menu(block.text);
    for (std::string line; std::getline(menu, line);) {
      const auto w = words(line);
      if (w.size() == 2) item[w[0]] = w[1];
    }
    if (item["COMMAND"] != "RUNDOOR") continue;
    ++menus;
    if (item["HOTKEY"].empty()) problems.push_back(where + " menu: no HOTKEY");
    if (!doors.contains(item["DATA"])) {
      problems.push_back(where + " menu: DATA names no doors.ini section");
    }
  }
  if (doors.empty()) problems.push_back("README MagickaBBS: no doors.ini entry");
  if (menus != 1) problems.push_back("README MagickaBBS: not one RUNDOOR item");
}

void checkEnigma(const Entries& entries, Problems& problems) {
  const std::string text = markdownSection(entries.readme, "### ENiGMA½");
  static const std::regex cmd("cmd: (\\S+)");
  static const std::regex firstArg("args: \\[ \"([^\"]*)\"");
  for (const FencedBlock& block : fencedBlocks(text)) {
    std::smatch m;
    if (!std::regex_search(block.text, m, cmd)) continue;
    const std::string program = m[1];
    if (!program.ends_with("door32.sh")) continue;
    checkWrapper(program, "README ENiGMA", entries, problems);
    if (std::regex_search(block.text, m, firstArg)) {
      checkLine(m[1], "README ENiGMA", problems);
    } else {
      problems.push_back("README ENiGMA: door32.sh is given no line");
    }
  }
}

// On Windows ENiGMA½ runs door32.cmd with io: socket.
void checkEnigmaWindows(const std::string& text, Problems& problems,
                        const Entries& entries) {
  static const std::regex cmd("cmd: (\\S+)");
  static const std::regex firstArg("args: \\[ (\"[^\"]*\")");
  static const std::regex io("io: (\\S+)");
  int doors = 0;
  for (const FencedBlock& block : fencedBlocks(text)) {
    std::smatch m;
    if (!std::regex_search(block.text, m, cmd)) continue;
    ++doors;
    const std::string where = "README ENiGMA on Windows";
    checkWindowsWrapper(m[1], where, entries, problems);
    if (std::regex_search(block.text, m, firstArg)) {
      checkWindowsLine(m[1], where, problems);
    } else {
      problems.push_back(where + ": door32.cmd is given no line");
    }
    if (!std::regex_search(block.text, m, io) || m[1] != "socket") {
      problems.push_back(where + ": not io: socket (with io: stdio the door "
                         "has a console, never the caller)");
    }
  }
  if (doors == 0) problems.push_back("README: no ENiGMA entry on Windows");
}

// Every Windows host's section says how its entry was tried.
void checkWindowsHosts(const Entries& entries, Problems& problems) {
  const std::string hosts = markdownSection(
      markdownSection(entries.readme, "## On Windows"), "### Hosts on Windows");
  static const std::regex heading("^#### (.+)$", std::regex::multiline);
  int sections = 0;
  for (std::sregex_iterator it(hosts.begin(), hosts.end(), heading), end;
       it != end; ++it) {
    ++sections;
    const std::string name = (*it)[1];
    const std::string text = markdownSection(hosts, "#### " + name);
    if (text.find("tried under wine with the test host") == std::string::npos &&
        text.find("From the host's documentation, not tried") ==
            std::string::npos &&
        text.find("could not be stated") == std::string::npos) {
      problems.push_back("README " + name + ": does not say how it was tried");
    }
  }
  if (sections < 2) problems.push_back("README: no Windows hosts' sections");
  checkSynchronet(entries, "#### Synchronet for Windows", entries.windowsFiles,
                  checkSynchronetWindowsCmd, problems);
  checkEnigmaWindows(markdownSection(hosts, "#### ENiGMA½ on Windows"),
                     problems, entries);
}

Problems problemsOf(const Entries& entries) {
  Problems problems;
  const std::string hosts = markdownSection(entries.readme, "## Running under a host");
  for (const char* host : {"### ENiGMA½", "### MagickaBBS", "### Synchronet",
                           "### WWIV 5", "### Envy"}) {
    if (pastedEntries(markdownSection(hosts, host)).empty()) {
      problems.push_back(std::string("README: no entry under ") + host);
    }
  }
  for (const std::string& entry : pastedEntries(hosts)) {
    checkLinesSet(entry, "README", problems);
  }
  for (const auto& [file, bytes] : entries.files) {
    checkLinesSet(bytes, file, problems);
  }
  checkSynchronet(entries, "### Synchronet", entries.files,
                  checkSynchronetCmd, problems);
  checkWindowsHosts(entries, problems);
  checkEnvy(entries, problems);
  checkMagicka(entries, problems);
  checkEnigma(entries, problems);
  return problems;
}

// The README and examples/hosts/ of the source tree, and the modes that
// this build's install rule gives examples/hosts/.
const Entries& shipped() {
  static const Entries entries = [] {
    Entries e;
    e.readme = readFileBytes(DOORMAN_SOURCE_DIR "/README.md");
    const std::pair<const char*, std::map<std::string, std::string>*>
        trees[] = {{DOORMAN_SOURCE_DIR "/examples/hosts", &e.files},
                   {DOORMAN_SOURCE_DIR "/examples/windows", &e.windowsFiles}};
    for (const auto& [dir, files] : trees) {
      for (const auto& f : fs::recursive_directory_iterator(dir)) {
        if (f.is_regular_file()) {
          (*files)[fs::relative(f.path(), dir).string()] =
              readFileBytes(f.path());
        }
      }
    }
    static const TempDir prefix;
    RunOptions install;
    install.program = DOORMAN_CMAKE;
    install.args = {"--install", DOORMAN_BUILD_DIR, "--component", "doorman",
                    "--prefix", prefix.path()};
    const RunResult r = runDoorman(install);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const fs::path installed =
        prefix.path() + "/share/doc/doorman/examples/hosts";
    for (const auto& f : fs::directory_iterator(installed)) {
      e.installed[f.path().filename().string()] = f.status().permissions();
    }
    return e;
  }();
  return entries;
}

std::string joined(const Problems& problems) {
  std::string out;
  for (const std::string& p : problems) out += p + "\n";
  return out;
}

TEST(HostEntriesTest, EveryEntryKeepsItsHostsRulesAndTheShippedFiles) {
  const Problems problems = problemsOf(shipped());
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// A fault: in the README (file "") or a file of examples/hosts/, `from`
// becomes `to`.
struct Fault {
  const char* what;
  const char* file;
  const char* from;
  const char* to;
};

TEST(HostEntriesTest, EachFaultOfAnEntryIsFound) {
  const Fault faults[] = {
      {"an xtrn.ini header without its section", "", "[prog:MAIN:DOORMAN]",
       "[prog:DOORMAN]"},
      {"the socket header without its section", "", "[prog:MAIN:DOORMANS]",
       "[prog:DOORMANS]"},
      {"a section no stock board has", "", "[prog:MAIN:DOORMANB]",
       "[prog:DOORS:DOORMANB]"},
      {"the C name of Intercept I/O", "synchronet-stdio/install-xtrn.ini",
       "XTRN_IO_INTS", "XTRN_STDIO"},
      {"a README setting that the file does not say", "",
       "settings=0x4005", "settings=0x4001"},
      {"a file's line that the README does not say",
       "synchronet-socket/install-xtrn.ini", "fd:%H %n", "fd:%H,telnet %n"},
      {"an installer header with the section",
       "synchronet-socket/install-xtrn.ini", "[prog:DOORMANS]",
       "[prog:MAIN:DOORMANS]"},
      {"Envy without its doors.toml entry", "", "[[door]]\nkey", "key"},
      {"an Envy script with an argument", "", "envy.sh\"", "envy.sh 1\""},
      {"an Envy script that is not shipped", "", "envy.sh\"", "envy\""},
      {"Envy without its rundoor", "", "rundoor(\"DOORMAN\")", "rundoor()"},
      {"Magicka without its menu item", "", "COMMAND RUNDOOR", ""},
      {"a menu item naming no door", "", "DATA doorman", "DATA doormen"},
      {"a Magicka command with arguments", "",
       "command = /srv/bbs/doors/doorman/magicka.sh",
       "command = /srv/bbs/doors/doorman/magicka.sh 1"},
      {"an unusable WWIV line", "", "fd:%H,telnet DOORMAN_DROPFILE",
       "fd:%H,telnett DOORMAN_DROPFILE"},
      {"an unusable ENiGMA line", "", "DOORMAN_COM1: stdio",
       "DOORMAN_COM1: stdio,"},
      {"an unusable door32.sh line", "", "tcp:127.0.0.1:{srvPort}",
       "tcp:127.0.0.1"},
      {"an unusable Synchronet line", "", "cmd=./door32.sh fd:%H",
       "cmd=./door32.sh fd:H"},
      {"an unusable wrapper line", "envy.sh", "DOORMAN_COM1=stdio",
       "DOORMAN_COM1=fd:1"},
      {"a Windows line with a comma, unquoted", "",
       "door32.cmd fd:%H %n", "door32.cmd fd:%H,telnet %n"},
      {"an unusable Windows line", "", "door32.cmd fd:%H %n",
       "door32.cmd fd:%H\"\" %n"},
      {"door32.cmd by a relative path", "",
       "cmd=C:\\BBS\\DOORS\\DOORMAN\\door32.cmd", "cmd=door32.cmd"},
      {"the Linux wrapper on Windows", "",
       "cmd: C:\\BBS\\DOORS\\DOORMAN\\door32.cmd",
       "cmd: C:\\BBS\\DOORS\\DOORMAN\\door32.sh"},
      {"ENiGMA on Windows with io: stdio", "",
       "\"C:\\\\BBS\\\\DISPLAY\" ]\n        io: socket",
       "\"C:\\\\BBS\\\\DISPLAY\" ]\n        io: stdio"},
      {"a Windows installer that says other than the README",
       "windows/hosts/synchronet/install-xtrn.ini",
       "XTRN_NATIVE | XTRN_MULTIUSER", "XTRN_NATIVE"},
      {"a Windows host that does not say how it was tried", "",
       "From the host's documentation, not tried: no Synchronet",
       "No Synchronet"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    Entries entries = shipped();
    const std::string file = fault.file;
    std::string& text =
        file.empty()                  ? entries.readme
        : file.starts_with("windows/") ? entries.windowsFiles.at(file.substr(8))
                                      : entries.files.at(file);
    const auto at = text.find(fault.from);
    ASSERT_NE(at, std::string::npos) << fault.from;
    text.replace(at, std::string(fault.from).size(), fault.to);
    EXPECT_FALSE(problemsOf(entries).empty());
  }
}

// The install rule, not the checkout, gives a wrapper its mode.
TEST(HostEntriesTest, AWrapperThatIsNotInstalledRunnableIsFound) {
  for (const char* wrapper : {"envy.sh", "magicka.sh", "door32.sh"}) {
    SCOPED_TRACE(wrapper);
    Entries entries = shipped();
    entries.installed.at(wrapper) &= ~fs::perms::others_exec;
    EXPECT_FALSE(problemsOf(entries).empty());
  }
}

}  // namespace
}  // namespace doorman::test

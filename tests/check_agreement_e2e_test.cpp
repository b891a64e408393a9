// doorman-check against the real door: on each setup of a table drawn from
// the door's own end-to-end cases, the check's exit status, verdict, line
// where the display ends, display file chosen and port must agree with what
// the door itself showed, sent and logged.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "support/door_fixture.h"
#include "support/entry_kinds.h"
#include "support/logfmt.h"

namespace doorman::test {
namespace {

using nlohmann::json;
using namespace std::string_literals;

// runTheDoor counts these on the local screen, since each prompt there brings a CR LF that belongs
// to no display line.
const std::string kPrompt = "Press any key to continue!";

// Where a row's caller is. kLocal sets no DOORMAN_COM1, kPty gets the path of a pseudo-terminal
// opened for the run, and the others take their value from linkSetting. With kNoDevice and
// kUnusable the drop file or DOORMAN_COM1 makes the caller remote, but nothing can reach it.
enum class Line { kLocal, kPty, kNoDevice, kStdio, kUnusable, kPacedStdio };

// DOORMAN_COM1 for the run, other than a pseudo-terminal's.
std::optional<std::string> linkSetting(const DoorFixture& door, Line line) {
  switch (line) {
    case Line::kNoDevice: return door.root.path() + "/no-such-port";
    case Line::kStdio: return "stdio";
    case Line::kUnusable: return "fd:abc";
    case Line::kPacedStdio: return "stdio,pace";
    // Both kLocal and kPty end here. A pseudo-terminal's path is known only while its pair is
    // open, so runTheDoor and runCheck each add it themselves.
    default: return std::nullopt;
  }
}

// One row of the table: how to change the standard setup, and the outcome to expect. The defaults
// describe a local run that shows all of 25.ans, so a row gives only what differs. Rows are mostly
// filled by position, which makes the order of these fields part of the table; a new field belongs
// at the end.
struct Case {
  std::string name;
  // A row that passes {} here replaces this default with an empty function, so the test must check
  // it before the call.
  std::function<void(DoorFixture&)> change = [](DoorFixture&) {};
  Line line = Line::kLocal;
  std::string verdict = "whole";
  // Empty when the run picks no display file. A file can be chosen and still show nothing, as the
  // rows with an empty file or an overlong first line expect.
  std::optional<std::string> chosen = "25.ans";
  std::vector<std::string> args = {};  // empty: the fixture's
  // DOOR32.SYS says local, but DOORMAN_COM1 makes the caller remote.
  bool localTakenAsRemote = false;
  // Sets up what this machine may not allow (false: the case is skipped,
  // with the reason in `why`).
  std::function<bool(DoorFixture&, std::string& why)> make = {};
};

// Counts `needle` in `text`.
long occurrences(const std::string& text, const std::string& needle) {
  long n = 0;
  // The search resumes after the whole match, so overlapping matches are not counted twice. The
  // needle must not be empty, or the position would never advance.
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

void remoteDrop(DoorFixture& d, const std::string& baud = kFastSpeed) {
  // The third field, the port number, is 1 here and 0 in the test's standard drop file; that is
  // what makes the caller remote.
  d.drop(dropFile("25", "Y", "1", baud, "0"));
}

// Each kind of entry in place of the user file, the drop file (either
// kind) and the display file, under the name the door asks for.
std::vector<Case> entryCases() {
  std::vector<Case> rows;
  struct File {
    const char* what;
    const char* written;  // the fixture's file, removed first
    const char* name;     // the name the entry takes
  };
  // The two names of a row differ only in case. The fixture's file has to go before the entry is
  // made, or on a case-sensitive file system both would stand side by side and the door could find
  // the wrong one.
  const File files[] = {
      {"user file", "c/bbs/mwork/users.dat", "c/bbs/mwork/USERS.DAT"},
      {"drop file", "c/bbs/zarnex.sys", "c/bbs/ZARNEX.SYS"},
      {"DOOR32.SYS", "c/bbs/door32.sys", "c/bbs/DOOR32.SYS"},
      {"display file", "d/disp/25.ans", "d/disp/25.ANS"},
  };
  for (const File& file : files) {
    const std::string what = file.what;
    const bool display = what == "display file";
    const bool door32 = what == "DOOR32.SYS";
    for (const EntryKind& kind : entryKinds()) {
      Case row;
      row.name = what + ": " + kind.name;
      // The qualified name is needed because the bool being declared already hides the function
      // within its own initialiser.
      const bool readable = doorman::test::readable(kind.entry);
      row.verdict = readable ? "whole" : "nothing";
      // A user file row falls through both branches and keeps 25.ans as its choice even when its
      // verdict is nothing, because the display file is chosen whether or not the user file can be
      // read.
      if (display) {
        // The choice takes a name only where a regular file stands behind
        // it, readable or not.
        row.chosen = readable || kind.entry == Entry::kUnreadable
                         ? std::optional<std::string>("25.ANS")
                         : std::nullopt;
      } else if (what != "user file" && !readable) {
        row.chosen = std::nullopt;  // the run ends before the choice
      }
      // The lambda runs long after entryCases has returned, so `file` and `kind` are captured as
      // copies. The copied File still holds pointers, but they point to string literals, which
      // last as long as the program.
      row.make = [file, kind, display, door32](DoorFixture& d,
                                               std::string& why) {
        // The file must exist before its bytes are read below. Comm type 0 keeps the caller local,
        // in line with the row's default kLocal.
        if (door32) d.door32(Door32Lines{.commType = "0"}.file());
        const std::string root = d.root.path() + "/";
        const std::string written = root + file.written;
        std::string bytes = readFileBytes(written);
        // The display's first line must name the file chosen, because the test compares the two.
        // Everything through the first LF is replaced, so "file 25.ans" becomes "file 25.ANS" and
        // the remaining lines stay as they were.
        if (display) bytes = "file 25.ANS\r\n" + bytes.substr(bytes.find('\n') + 1);
        ::unlink(written.c_str());
        return makeEntry(root + file.name, kind.entry, bytes, why);
      };
      rows.push_back(row);
    }
  }
  Case otherCase;
  otherCase.name = "user file missing, a directory of its name in another case";
  otherCase.change = [](DoorFixture& d) {
    ::unlink((d.systemDir() + "/mwork/users.dat").c_str());
    // The row keeps the default verdict, whole: a directory whose name matches USERS.DAT only when
    // case is ignored must not stop the display.
    d.root.mkdir("c/bbs/mwork/Users.Dat");
  };
  rows.push_back(otherCase);
  return rows;
}

const std::vector<Case>& cases() {
  // Built once, on the first call, by a lambda called on the spot; later calls return the same
  // table.
  static const std::vector<Case> table = [] {
    std::vector<Case> rows = {
      {"tokens and colours"},
      {"pauses, each answered",
       [](DoorFixture& d) {
         // The check's count of pauses decides how many keys the door is given, so this row also
         // tests that count.
         d.display("25.ans", "file 25.ans\r\none@MORE@\r\ntwo@PAUSE@\r\nend\r\n");
       }},
      {"plain caller: colour codes vanish",
       [](DoorFixture& d) {
         // The N in second place makes the caller plain. The standard 25.ans is still there, so
         // the row also shows that 25 is preferred to it for such a caller.
         d.drop(dropFile("25", "N", "0", "2400", "0"));
         d.display("25", "file 25\r\n@X1Fplain @X0E\r\n");
       },
       Line::kLocal, "whole", "25"},
      {"RIP caller", [](DoorFixture& d) {
         d.drop(dropFile("25", "Y", "0", "2400", "0", "N", "Y"));
         d.display("25.rip", "file 25.rip\r\n");
       }, Line::kLocal, "whole", "25.rip"},
      {".BBS fallback",
       [](DoorFixture& d) {
         ::unlink((d.displayDir() + "/25.ans").c_str());
         d.display("25.Bbs", "file 25.Bbs\r\n");
       },
       Line::kLocal, "whole", "25.Bbs"},
      {"one argument", {}, Line::kLocal, "nothing", std::nullopt, {"c:\\bbs"}},
      {"unset drive", {}, Line::kLocal, "nothing", std::nullopt,
       {"x:\\bbs", "d:\\disp"}},
      {"missing drop file",
       [](DoorFixture& d) { ::unlink((d.systemDir() + "/zarnex.sys").c_str()); },
       Line::kLocal, "nothing", std::nullopt},
      {"drop file is a directory",
       [](DoorFixture& d) {
         ::unlink((d.systemDir() + "/zarnex.sys").c_str());
         d.root.mkdir("c/bbs/ZARNEX.SYS");
       },
       Line::kLocal, "nothing", std::nullopt},
      {"truncated drop file",
       [](DoorFixture& d) {
         d.drop(dropFile("25", "Y", "0", "2400", "0").substr(0, 40));
       },
       Line::kLocal, "nothing", std::nullopt},
      {"drop file of garbage",
       [](DoorFixture& d) {
         std::string junk;
         // Because 7919 is odd, each run of 256 steps gives every byte value once, and the junk is
         // the same in each test run. The largest product, 4999 * 7919 = 39587081, fits an int.
         for (int i = 0; i < 5000; ++i) junk += static_cast<char>(i * 7919 % 256);
         d.drop(junk);
       },
       Line::kLocal, "nothing", std::nullopt},
      {"record number too large",
       [](DoorFixture& d) { d.drop(dropFile("40000", "Y", "0", "2400", "0")); },
       Line::kLocal, "nothing", std::nullopt},
      {"COM1 where the port number goes: read as 0, a local caller",
       [](DoorFixture& d) { d.drop(dropFile("25", "Y", "COM1", "2400", "0")); }},
      {"no display file",
       [](DoorFixture& d) { ::unlink((d.displayDir() + "/25.ans").c_str()); },
       Line::kLocal, "nothing", std::nullopt},
      {"display file is a directory",
       [](DoorFixture& d) {
         ::unlink((d.displayDir() + "/25.ans").c_str());
         d.root.mkdir("d/disp/25.ANS");
       },
       Line::kLocal, "nothing", std::nullopt},
      {"display file is a FIFO",
       [](DoorFixture& d) {
         ::unlink((d.displayDir() + "/25.ans").c_str());
         ::mkfifo((d.displayDir() + "/25.ANS").c_str(), 0644);
       },
       Line::kLocal, "nothing", std::nullopt},
      {"display file empty",
       [](DoorFixture& d) { d.display("25.ans", ""); },
       Line::kLocal, "nothing"},
      {"first display line over 32767 bytes",
       [](DoorFixture& d) { d.display("25.ans", std::string(40000, 'x')); },
       Line::kLocal, "nothing"},
      {"third display line over 32767 bytes",
       [](DoorFixture& d) {
         // Two lines are shown before the overlong one, so linesShown must be 2 and endsAtLine 3.
         d.display("25.ans", "file 25.ans\r\ntwo\r\n" + std::string(40000, 'x'));
       },
       Line::kLocal, "partial"},
      {"an e-mail address ends the display",
       [](DoorFixture& d) {
         // The @ in the third line has no partner, so the display stops before that line: two
         // lines shown, endsAtLine 3, and the last line is never reached.
         d.display("25.ans", "file 25.ans\r\nok\r\nmail sysop@example.com\r\nx\r\n");
       },
       Line::kLocal, "partial"},
      {"a lone @ on the first line",
       [](DoorFixture& d) { d.display("25.ans", "a lone @ here\r\n"); },
       Line::kLocal, "nothing"},
      {"an unclosed @ at a line's start is kept",
       [](DoorFixture& d) {
         // Here the unpaired @ is the line's first character, and unlike in the two rows before,
         // the whole file is expected.
         d.display("25.ans", "file 25.ans\r\n@ kept as it stands\r\n");
       }},
      {"an unknown token vanishes with its text",
       [](DoorFixture& d) {
         d.display("25.ans", "file 25.ans\r\nhi @BOGUS@ and @ALIAS@\r\n");
       }},
      {"user record without an alias end",
       [](DoorFixture& d) {
         d.users(userFile(25, "JOHN SMITH", std::string(56, 'A')));
       },
       Line::kLocal, "nothing"},
      {"user record past the end of the user file",
       [](DoorFixture& d) { d.users(userFile(3, "ANN LEE")); }},
      {"missing user file (the door creates it)",
       [](DoorFixture& d) {
         ::unlink((d.systemDir() + "/mwork/users.dat").c_str());
       }},
      {"missing user directory",
       [](DoorFixture& d) {
         ::unlink((d.systemDir() + "/mwork/users.dat").c_str());
         ::rmdir((d.systemDir() + "/mwork").c_str());
       },
       Line::kLocal, "nothing"},
      {"local caller without speeds",
       [](DoorFixture& d) { d.drop(dropFile("25", "Y", "0", "0", "0")); }},
      {"remote caller", [](DoorFixture& d) { remoteDrop(d); }, Line::kPty},
      {"remote caller, LF-only line ends: one line",
       [](DoorFixture& d) {
         remoteDrop(d);
         // The file has three LFs but no CR. Since linesInFile must equal the line ends the door
         // sent, a check that split at a bare LF would disagree here.
         d.display("25.ans", "file 25.ans\none\ntwo\n");
       },
       Line::kPty},
      {"remote caller without speeds: no drain time",
       [](DoorFixture& d) { remoteDrop(d, "0"); }, Line::kPty, "nothing"},
      {"remote caller, no such device",
       [](DoorFixture& d) { remoteDrop(d); }, Line::kNoDevice, "nothing"},
      {"remote caller on standard input and output",
       [](DoorFixture& d) { remoteDrop(d); }, Line::kStdio},
      {"remote caller, a link value that cannot be used",
       [](DoorFixture& d) { remoteDrop(d); }, Line::kUnusable, "nothing"},
      {"DOOR32.SYS, a local caller",
       [](DoorFixture& d) {
         d.door32(Door32Lines{.commType = "0"}.file());
         ::unlink((d.systemDir() + "/mwork/users.dat").c_str());
       }},
      {"DOOR32.SYS with LF line ends, remote on DOORMAN_COM1",
       [](DoorFixture& d) { d.door32(Door32Lines{}.file("\n")); }, Line::kPty},
      {"DOOR32.SYS, a speed of 0: no drain wait",
       [](DoorFixture& d) { d.door32(Door32Lines{.baud = "0"}.file()); },
       Line::kPty},
      // As hosts that relay the caller write it: comm type 0, no handle.
      {"DOOR32.SYS comm type 0, remote on DOORMAN_COM1",
       [](DoorFixture& d) {
         d.door32(Door32Lines{.commType = "0", .handle = "-1"}.file("\n"));
       },
       Line::kPty, "whole", "25.ans", {}, true},
      {"DOOR32.SYS comm type 0, a speed of 0, remote on DOORMAN_COM1",
       [](DoorFixture& d) {
         // With the default drop file a remote caller without speeds gets nothing, as a row above
         // expects; with DOOR32.SYS a speed of 0 still gives the whole display.
         d.door32(Door32Lines{.commType = "0", .baud = "0"}.file());
       },
       Line::kPty, "whole", "25.ans", {}, true},
      {"DOOR32.SYS comm type 0, remote on standard input and output",
       [](DoorFixture& d) {
         d.door32(Door32Lines{.commType = "0", .handle = "-1"}.file());
       },
       Line::kStdio, "whole", "25.ans", {}, true},
      {"DOOR32.SYS comm type 0, a link value that cannot be used",
       [](DoorFixture& d) { d.door32(Door32Lines{.commType = "0"}.file()); },
       Line::kUnusable, "nothing", "25.ans", {}, true},
      {"DOOR32.SYS, ASCII emulation: the plain file",
       [](DoorFixture& d) {
         d.door32(Door32Lines{.commType = "0", .emulation = "0"}.file());
         d.display("25", "file 25\r\n@X1Fplain\r\n");
       },
       Line::kLocal, "whole", "25"},
      {"DOOR32.SYS, not a number on line 3",
       [](DoorFixture& d) { d.door32(Door32Lines{.baud = "fast"}.file()); },
       Line::kPty, "nothing", std::nullopt},
      {"DOOR32.SYS missing",
       [](DoorFixture& d) { d.dropFileSetting = "DOOR32.SYS"; },
       Line::kLocal, "nothing", std::nullopt},
      {"a drop file the door does not read",
       [](DoorFixture& d) { d.dropFileSetting = "CHAIN.TXT"; },
       Line::kLocal, "nothing", std::nullopt},
      {"stdio,pace with a speed of 0 on DOOR32.SYS line 3",
       [](DoorFixture& d) {
         // A pace without a number of its own takes its speed from this line, so 0 leaves it
         // nothing to work with and no line is shown.
         d.door32(Door32Lines{.baud = "0"}.file());
         d.display("25.ans", "file 25.ans\r\n");
       },
       Line::kPacedStdio, "nothing"},
      {"stdio,pace on DOOR32.SYS line 3",
       [](DoorFixture& d) {
         // So high a speed keeps the paced run short: by the formula at the end of the test, 1000
         // bytes would take 1000 * 10 / 4000000 = 0.0025 seconds.
         d.door32(Door32Lines{.baud = "4000000"}.file());
         d.display("25.ans", "file 25.ans\r\nand more\r\n");
       },
       Line::kPacedStdio, "whole"},
      {"remote caller, no display file",
       [](DoorFixture& d) {
         remoteDrop(d);
         ::unlink((d.displayDir() + "/25.ans").c_str());
       },
       Line::kPty, "nothing", std::nullopt},
      {"remote caller, the user file fails",
       [](DoorFixture& d) {
         remoteDrop(d);
         d.users(userFile(25, "JOHN SMITH", std::string(56, 'A')));
       },
       Line::kPty, "nothing"},
      {"DOOR32.SYS comm type 0, no display file, remote on DOORMAN_COM1",
       [](DoorFixture& d) {
         d.door32(Door32Lines{.commType = "0", .handle = "-1"}.file());
         ::unlink((d.displayDir() + "/25.ans").c_str());
       },
       Line::kStdio, "nothing", std::nullopt, {}, true},
      {"a blank and no display directory after it", {}, Line::kLocal,
       "nothing", std::nullopt, {"c:\\bbs", " "}},
      {"remote caller, an e-mail address ends the display",
       [](DoorFixture& d) {
         remoteDrop(d);
         d.display("25.ans", "file 25.ans\r\nmail sysop@example.com\r\n");
       },
       Line::kPty, "partial"},
    };
    // The returned vector lives until the loop ends, so its rows can be moved out instead of
    // copied.
    for (Case& row : entryCases()) rows.push_back(std::move(row));
    return rows;
  }();
  return table;
}

// What the door was seen to do, held against the check's report. It stays empty and zero for a
// remote run whose line cannot be used.
struct DoorSaw {
  std::string sent;  // to the caller, or the local screen for a local run
  long linesShown = 0;
};

// The fields of the run log's one line.
std::map<std::string, std::string> logFields(const std::string& path) {
  std::string line = readFileBytes(path);
  EXPECT_TRUE(line.ends_with('\n') && line.find('\n') == line.size() - 1)
      << "one line: " << line;
  // A failed EXPECT does not stop the function, so an empty log still gets this far, and pop_back
  // on an empty string is undefined.
  if (!line.empty()) line.pop_back();
  const auto fields = parseLogfmt(line);
  EXPECT_TRUE(fields) << line;
  // An unreadable line gives an empty map, so the test goes on and its comparisons report what is
  // absent.
  return fields.value_or(std::map<std::string, std::string>{});
}

// The check's port as the run log writes it.
std::string logPort(const json& port) {
  // The report's port has three forms: null becomes "none", a string such as "local" passes
  // unchanged, and a number is written in decimal, 1 as "1".
  if (port.is_null()) return "none";
  if (port.is_string()) return port.get<std::string>();
  return std::to_string(port.get<int>());
}

// The door on the same setup, with its run log at `log`.
DoorSaw runTheDoor(const DoorFixture& door, const Case& s, int pauses,
                   const std::string& log) {
  RunOptions options;
  options.args = door.args;
  options.env = door.env();
  options.env.push_back("DOORMAN_LOG=" + log);
  // One key for each pause the check counted, ready before the door asks. If the check counted too
  // few, the door would run short of keys.
  options.input = std::string(pauses, 'k');
  options.timeoutMs = 20000;
  DoorSaw saw;
  if (s.line == Line::kPty) {
    PtyPair pty;
    options.env.push_back("DOORMAN_COM1=" + pty.slavePath());
    options.inputOpen = true;
    DoorProcess process(options);
    // Read before waiting for the exit: output nobody takes could fill the pseudo-terminal and
    // block the door.
    saw.sent = pty.read(1 << 20, 1500);
    const RunResult r = process.wait(20000);
    EXPECT_EQ(r.status, 0);
    // Lines sent to a caller are counted by LF CR, those on the local screen by CR LF, so the two
    // needles are not interchangeable.
    saw.linesShown = occurrences(saw.sent, "\n\r");
    return saw;
  }
  if (auto value = linkSetting(door, s.line)) {
    options.env.push_back("DOORMAN_COM1=" + *value);
  }
  // The caller on standard input and output stays connected.
  const bool stdio = s.line == Line::kStdio || s.line == Line::kPacedStdio;
  if (stdio) options.inputOpen = true;
  const RunResult r = runDoorman(options);
  // The door exits with 0 in every row, even where nothing is shown; its log and output tell how
  // the run went.
  EXPECT_EQ(r.status, 0);
  if (stdio) {
    saw.sent = r.out;
    saw.linesShown = occurrences(r.out, "\n\r");
    return saw;
  }
  // A remote run without a line reaches no caller, whatever the screen
  // showed.
  if (s.line != Line::kLocal) return saw;
  saw.sent = r.out;
  // Each prompt adds a CR LF of its own. Four display lines with two prompts make six line ends,
  // and 6 - 2 = 4.
  saw.linesShown = occurrences(r.out, "\r\n") - occurrences(r.out, kPrompt);
  return saw;
}

// Runs the check with the same arguments, environment and kind of line as the door will get, and
// hands its exit status back through `status`. Output that is not JSON makes the parse throw,
// which ends the whole test and not just the row.
json runCheck(const DoorFixture& door, const Case& s, int& status) {
  RunOptions options;
  options.program = checkProgram();
  options.args = {"--json"};
  options.args.insert(options.args.end(), door.args.begin(), door.args.end());
  options.env = door.env();
  if (auto value = linkSetting(door, s.line)) {
    options.env.push_back("DOORMAN_COM1=" + *value);
  }
  // Declared outside the branch so that the pseudo-terminal stays open until the check has ended;
  // otherwise the path in DOORMAN_COM1 would name a closed device.
  std::optional<PtyPair> pty;
  if (s.line == Line::kPty) {
    pty.emplace();
    options.env.push_back("DOORMAN_COM1=" + pty->slavePath());
  }
  const RunResult r = runDoorman(options);
  status = r.status;
  EXPECT_EQ(r.err, "") << s.name;
  return json::parse(r.out);
}

// Each row gets a fresh fixture with a standard setup, then its own changes, then a run of the
// check and one of the door. The check must go first: its pause count supplies the door's keys,
// and the door may create a user file, which would change the setup the check is meant to judge.
TEST(CheckAgreementTest, TheCheckSaysWhatTheDoorDoes) {
  for (const Case& s : cases()) {
    SCOPED_TRACE(s.name);
    DoorFixture door;
    door.drop(dropFile("25", "Y", "0", "2400", "0"));
    door.users(userFile(25, "JOHN SMITH", "JS"));
    // A display file that shows at least one line has to open with "file " and its own name, so
    // that the output tells which file was used.
    door.display("25.ans", "file 25.ans\r\nHello @USER@ @X1Fcolour\r\nend\r\n");
    if (!s.args.empty()) door.args = s.args;
    // Comes after the standard files are written, so that a row can replace or remove them.
    if (s.change) s.change(door);
    // Only this row is passed over. GTEST_SKIP would leave the test function and drop every row
    // after it.
    if (std::string why; s.make && !s.make(door, why)) {
      std::cout << "[ SKIPPED  ] " << s.name << ": " << why << "\n";
      continue;
    }

    // Taken after the row's changes and compared before the door runs, so a difference can only
    // come from the check.
    const auto before = door.snapshot();
    int status = -1;
    const json report = runCheck(door, s, status);
    EXPECT_EQ(door.snapshot(), before) << "the check writes nothing";

    const int pauses = report["pauses"].get<int>();
    const TempDir logDir;
    const DoorSaw saw = runTheDoor(door, s, pauses, logDir.path() + "/log");

    EXPECT_EQ(report["verdict"], s.verdict);
    auto logged = logFields(logDir.path() + "/log");
    EXPECT_EQ(logged["reason"], report["runReason"].get<std::string>())
        << "the run log says why in the check's words";
    EXPECT_EQ(logged["port"], logPort(report["port"]))
        << "the run log and the check name the same port";
    // The port is known once the drop file has been read, however early
    // the run ends after that.
    const json& dropFile = report["dropFile"];
    // is_object comes first because a key looked up in a const JSON value that is not an object
    // throws.
    const bool dropRead = dropFile.is_object() && dropFile["failed"].is_null();
    // A drop file cut short gives "none", while comm type 0 with DOORMAN_COM1 set gives "1" and
    // not "local", since what counts is the line the run used.
    EXPECT_EQ(logged["port"], !dropRead              ? "none"
                              : s.line == Line::kLocal ? "local"
                                                       : "1");
    const json& link = report["link"];
    const bool noCarrier = link.is_object() && link.contains("usable") &&
                           link["usable"] == false;
    if (s.line != Line::kNoDevice && s.line != Line::kUnusable && !noCarrier) {
      // Only for a line without carrier does the check know more than the
      // door: why there is none.
      EXPECT_EQ(report["runReason"], report["reason"]);
    }
    // A partial display counts as a failure too, so both "partial" and "nothing" must exit with 1.
    EXPECT_EQ(status, s.verdict == "whole" ? 0 : 1);
    EXPECT_EQ(report["linesShown"].get<long>(), saw.linesShown);
    // A run that showed a line was set up, and entered the sandbox as the
    // check's child did.
    if (saw.linesShown > 0) {
      EXPECT_EQ(logged.count("sandbox"), 1u);
    }
    // A run that ended early may have logged no sandbox, so the fields are compared only when
    // present. count() asks without adding the key, which [] would do.
    if (logged.count("sandbox")) {
      EXPECT_EQ(logged["sandbox"],
                report["sandbox"]["on"].get<bool>() ? "on" : "off");
      EXPECT_EQ(logged["sandbox_reason"],
                report["sandbox"]["reason"].get<std::string>());
    }
    const json& chosen = report["displayFile"]["chosen"];
    // A null choice becomes an empty optional, so that "no file" compares equal to a row whose
    // `chosen` is std::nullopt.
    EXPECT_EQ(chosen.is_null() ? std::optional<std::string>()
                               : chosen.get<std::string>(),
              s.chosen);
    if (saw.linesShown > 0 && chosen.is_string()) {
      // With a start position of 0, rfind can match only at the beginning, so this tests a prefix
      // without searching the rest of the output.
      EXPECT_EQ(saw.sent.rfind("file " + chosen.get<std::string>(), 0), 0u)
          << "the door showed the file the check chose";
    }
    if (report["verdict"] == "whole") {
      EXPECT_TRUE(report["endsAtLine"].is_null());
      EXPECT_EQ(report["linesInFile"], saw.linesShown);
      EXPECT_EQ(report["reason"], "");
    } else {
      EXPECT_NE(report["reason"], "");
      // A run that fails before the display has no such line, so a null is accepted here; only a
      // partial verdict must give a number, which is tested below.
      if (report["endsAtLine"].is_number()) {
        EXPECT_EQ(report["endsAtLine"].get<long>(), saw.linesShown + 1)
            << "the display ends at the first line the door did not show";
      }
    }
    if (!report["link"].is_null()) {
      // Comparing two truth values catches both mistakes: a remote row reported as local, and a
      // local row reported as anything else.
      EXPECT_EQ(report["link"]["kind"] == "local", s.line == Line::kLocal);
    }
    if (report["dropFile"].is_object()) {
      EXPECT_EQ(report["dropFile"]["localTakenAsRemote"], s.localTakenAsRemote);
    }
    if (s.verdict == "partial") {
      EXPECT_TRUE(report["endsAtLine"].is_number());
    }
    if (s.line == Line::kPacedStdio && report["link"]["usable"] == true) {
      // The pace's bytes are the door's: plain, so as many as it sent.
      const json& pace = report["link"]["pace"];
      EXPECT_EQ(pace["source"], "connection speed");
      EXPECT_EQ(pace["where"], "DOOR32.SYS line 3");
      EXPECT_EQ(pace["bytes"].get<std::size_t>(), saw.sent.size());
      // Multiplying by 10.0 keeps the sum in floating point, and EXPECT_DOUBLE_EQ leaves room for
      // rounding in the last places.
      EXPECT_DOUBLE_EQ(pace["seconds"].get<double>(),
                       saw.sent.size() * 10.0 / pace["speed"].get<double>());
    }
  }
}

}  // namespace
}  // namespace doorman::test

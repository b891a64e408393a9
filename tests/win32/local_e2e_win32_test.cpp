// The real doorman.exe in local runs, started as a Windows host starts a
// program: standard input a pipe, standard output a file (no console), so
// the screen is the raw bytes with every LF and CR written as CR LF, as on
// Linux; and with no standard handles or console at all.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/drop_files.h"
#include "win32/support/door_start.h"

namespace doorman::test {
namespace {

namespace fs = std::filesystem;

const std::string kPrompt = "Press any key to continue!";

// The bundled example, as scripts/example runs it, with a key for each of
// its pauses, gives the bytes that the Linux door gives
// (tests/local_e2e_test.cpp checks the Linux door against the same file).
TEST(WindowsLocalRun, TheBundledExampleShowsWhatTheLinuxDoorShows) {
  TempDir copy;
  fs::copy(fs::path(systemPath(DOORMAN_EXAMPLES_DIR)), fs::path(copy.path()),
           fs::copy_options::recursive);
  WinStart start;
  start.run.program = doormanExe();
  start.run.args = {"C:\\BBS", "C:\\DISPLAY"};
  start.run.env = {"DOORMAN_DRIVE_C=" + copy.path()};
  const WinRun r = runToEnd(start, "xy");
  EXPECT_EQ(r.status, 0u);
  const std::string golden = readFileBytes(
      systemPath(DOORMAN_GOLDEN_DIR) + "\\example-local-screen.bin");
  ASSERT_FALSE(golden.empty());
  EXPECT_TRUE(r.out == golden) << r.out.size() << " bytes, " << golden.size()
                               << " expected";
}

TEST(WindowsLocalRun, ShowsTheDisplayFileAsOnLinux) {
  const struct {
    const char* name;
    std::function<void(DoorTree&)> setUp;
    std::string input;
    std::string out;
  } cases[] = {
      {"tokens and colours",
       [](DoorTree& d) {
         d.display("25.ans",
                   "Hello @USER@ (@ALIAS@)\r\n@X1Fcolour\r\n\r\nplain\r\n"
                   "\x1A" "SAUCE00 trailer never shown");
       },
       "", "Hello JOHN SMITH (JS) \r\n\x1b[0;41;37mcolour \r\n\r\nplain\r\n"},
      {"line feeds and carriage returns inside a line",
       [](DoorTree& d) { d.display("25.ans", "a\nb\n\rc\r\n"); }, "",
       "a\r\nb\r\n\r\nc\r\n"},
      {"the .BBS fallback, found whatever its case",
       [](DoorTree& d) { d.display("25.Bbs", "fallback\r\n"); }, "",
       "fallback\r\n"},
      {"pauses take one key each from standard input",
       [](DoorTree& d) {
         d.display("25.ans", "one@MORE@\r\ntwo@PAUSE@\r\nthree\r\n");
       },
       "xy",
       "one \r\n" + kPrompt + "\r\ntwo \r\n" + kPrompt + "\r\nthree\r\n"},
      {"the end of input in a pause ends the run",
       [](DoorTree& d) { d.display("25.ans", "one@MORE@\r\ntwo\r\n"); },
       "", "one \r\n" + kPrompt},
      {"a hidden display file is none",
       [](DoorTree& d) {
         d.display("25.ans", "hidden\r\n");
         d.display("25.bbs", "shown\r\n");
         ::SetFileAttributesW(fs::path(d.displayDir() + "/25.ans").c_str(),
                              FILE_ATTRIBUTE_HIDDEN);
       },
       "", "shown\r\n"},
      {"no display file", [](DoorTree&) {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorTree door;
    localBoard(door);
    c.setUp(door);
    const WinRun r = runToEnd(doorStart(door), c.input);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(WindowsLocalRun, CreatesAMissingUserFileAndNeverChangesOne) {
  DoorTree door;
  localBoard(door);
  door.display("25.ans", "[@USER@]\r\n");
  const std::string mwork = door.systemDir() + "/mwork";
  fs::remove(fs::path(mwork + "/users.dat"));
  EXPECT_EQ(runToEnd(doorStart(door)).out, "[] \r\n");
  // Created under the name as the door gives it, and empty.
  EXPECT_EQ(fs::path(fs::directory_iterator(mwork)->path()).filename(),
            "USERS.DAT");
  EXPECT_EQ(readFileBytes(mwork + "/USERS.DAT"), "");
  fs::remove(fs::path(mwork + "/USERS.DAT"));
  door.users(userFile(25, "JOHN SMITH", "JS"));
  const auto before = door.snapshot();
  EXPECT_EQ(runToEnd(doorStart(door)).out, "[JOHN SMITH] \r\n");
  EXPECT_EQ(door.snapshot(), before);
}

TEST(WindowsLocalRun, BadSetupsEndQuietly) {
  const struct {
    const char* name;
    std::function<void(DoorTree&)> setUp;
  } cases[] = {
      {"no arguments", [](DoorTree& d) { d.args.clear(); }},
      {"one argument", [](DoorTree& d) { d.args = {"c:\\bbs"}; }},
      {"missing drop file",
       [](DoorTree& d) {
         fs::remove(fs::path(d.systemDir() + "/zarnex.sys"));
       }},
      {"an unmapped drive that is not there",
       [](DoorTree& d) { d.args = {"Q:\\BBS", "Q:\\DISP"}; }},
      {"a display line that cannot be expanded",
       [](DoorTree& d) { d.display("25.ans", "a lone @ here\r\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorTree door;
    localBoard(door);
    door.display("25.ans", "shown only when all is well\r\n");
    c.setUp(door);
    const auto before = door.snapshot();
    const WinRun r = runToEnd(doorStart(door));
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(door.snapshot(), before);
  }
}

TEST(WindowsLocalRun, TheRunLogGetsOneLineAndSyslogNone) {
  DoorTree door;
  localBoard(door);
  door.display("25.ans", "one\r\ntwo\r\n");
  WinStart start = doorStart(door);
  const std::string log = door.root.path() + "\\doors.log";
  start.run.env.push_back("DOORMAN_LOG=" + log);
  ASSERT_EQ(runToEnd(start).status, 0u);
  const std::string line = readFileBytes(log);
  EXPECT_EQ(line.rfind("time=", 0), 0u) << line;
  EXPECT_NE(line.find(" record=25 port=local file=25.ans result=end lines=2 "
                      "bytes=0 seconds="),
            std::string::npos)
      << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1);

  start.run.env.back() = "DOORMAN_LOG=syslog";
  start.run.cwd = door.root.path();
  EXPECT_EQ(runToEnd(start).out, "one\r\ntwo\r\n");
  EXPECT_FALSE(fs::exists(fs::path(door.root.path() + "\\syslog")));
}

TEST(WindowsLocalRun, HelpAndVersionAreTheLinuxDoorsBytes) {
  WinRunOptions run;
  run.program = doormanExe();
  run.args = {"--version"};
  EXPECT_EQ(runProgram(run).out,
            std::string("doorman ") + DOORMAN_VERSION + "\n");
  run.args = {"--help"};
  const std::string help = runProgram(run).out;
  EXPECT_EQ(help.rfind("usage: doorman SYSTEMDIR DISPLAYDIR\n", 0), 0u) << help;
  EXPECT_EQ(help.find('\r'), std::string::npos);
}

// A host that starts the door with no standard handles (a detached
// process), or in a console that nobody sees (CREATE_NO_WINDOW, whose
// console stands in for the handles not given): the run goes on as
// usual, to exit status 0 and its log line. With no keyboard at all a
// pause ends the run; in a console that nobody sees it would wait for a
// key (a remote run never reads the console).
TEST(WindowsLocalRun, NoConsoleAndNoHandlesCostTheRunNothing) {
  const struct {
    const char* name;
    DWORD flags;
    std::string display;
    const char* logged;
  } cases[] = {
      {"detached, no handles", DETACHED_PROCESS, "one@MORE@\r\ntwo\r\n",
       " lines=1 "},
      {"no window", CREATE_NO_WINDOW, "one\r\ntwo\r\n", " lines=2 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorTree door;
    localBoard(door);
    door.display("25.ans", c.display);
    WinStart start = doorStart(door);
    start.creationFlags = c.flags;
    start.input = WinStart::Input::kNone;
    start.output = WinStart::Output::kNone;
    start.run.timeoutMs = 30000;
    const std::string log = door.root.path() + "\\doors.log";
    start.run.env.push_back("DOORMAN_LOG=" + log);
    EXPECT_EQ(runToEnd(start).status, 0u);
    const std::string line = readFileBytes(log);
    EXPECT_NE(line.find(" record=25 port=local "), std::string::npos) << line;
    EXPECT_NE(line.find(c.logged), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace doorman::test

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
#include "support/win_door.h"

namespace doorman::test {
namespace {

namespace fs = std::filesystem;

const std::string kPrompt = "Press any key to continue!";

// The bundled example, as scripts/example runs it, with a key for each of
// its pauses, gives the bytes that the Linux door gives
// (tests/local_e2e_test.cpp checks the Linux door against the same file).
TEST(WindowsLocalRun, TheBundledExampleShowsWhatTheLinuxDoorShows) {
  WinTempDir copy;
  fs::copy(fs::path(windowsPath(DOORMAN_EXAMPLES_DIR)), fs::path(copy.path()),
           fs::copy_options::recursive);
  WinRun run;
  run.program = doormanExe();
  run.args = {"C:\\BBS", "C:\\DISPLAY"};
  run.env = {"DOORMAN_DRIVE_C=" + copy.path()};
  const WinResult r = runToEnd(run, "xy");
  EXPECT_EQ(r.status, 0);
  const std::string golden = readWholeFile(
      windowsPath(DOORMAN_GOLDEN_DIR) + "\\example-local-screen.bin");
  ASSERT_FALSE(golden.empty());
  EXPECT_TRUE(r.out == golden) << r.out.size() << " bytes, " << golden.size()
                               << " expected";
}

TEST(WindowsLocalRun, ShowsTheDisplayFileAsOnLinux) {
  const struct {
    const char* name;
    std::function<void(WinDoorTree&)> setUp;
    std::string input;
    std::string out;
  } cases[] = {
      {"tokens and colours",
       [](WinDoorTree& d) {
         d.display("25.ans",
                   "Hello @USER@ (@ALIAS@)\r\n@X1Fcolour\r\n\r\nplain\r\n"
                   "\x1A" "SAUCE00 trailer never shown");
       },
       "", "Hello JOHN SMITH (JS) \r\n\x1b[0;41;37mcolour \r\n\r\nplain\r\n"},
      {"line feeds and carriage returns inside a line",
       [](WinDoorTree& d) { d.display("25.ans", "a\nb\n\rc\r\n"); }, "",
       "a\r\nb\r\n\r\nc\r\n"},
      {"the .BBS fallback, found whatever its case",
       [](WinDoorTree& d) { d.display("25.Bbs", "fallback\r\n"); }, "",
       "fallback\r\n"},
      {"pauses take one key each from standard input",
       [](WinDoorTree& d) {
         d.display("25.ans", "one@MORE@\r\ntwo@PAUSE@\r\nthree\r\n");
       },
       "xy",
       "one \r\n" + kPrompt + "\r\ntwo \r\n" + kPrompt + "\r\nthree\r\n"},
      {"the end of input in a pause ends the run",
       [](WinDoorTree& d) { d.display("25.ans", "one@MORE@\r\ntwo\r\n"); },
       "", "one \r\n" + kPrompt},
      {"a hidden display file is none",
       [](WinDoorTree& d) {
         d.display("25.ans", "hidden\r\n");
         d.display("25.bbs", "shown\r\n");
         ::SetFileAttributesW(
             fs::path(d.root.at("DISP\\25.ans")).c_str(),
             FILE_ATTRIBUTE_HIDDEN);
       },
       "", "shown\r\n"},
      {"no display file", [](WinDoorTree&) {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WinDoorTree door;
    c.setUp(door);
    const WinResult r = runToEnd(door.run(), c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(WindowsLocalRun, CreatesAMissingUserFileAndNeverChangesOne) {
  WinDoorTree door;
  door.display("25.ans", "[@USER@]\r\n");
  fs::remove(fs::path(door.root.at("BBS\\MWORK\\USERS.DAT")));
  EXPECT_EQ(runToEnd(door.run()).out, "[] \r\n");
  EXPECT_EQ(readWholeFile(door.root.at("BBS\\MWORK\\USERS.DAT")), "");
  const std::string users = userFile(25, "JOHN SMITH", "JS");
  door.users(users);
  EXPECT_EQ(runToEnd(door.run()).out, "[JOHN SMITH] \r\n");
  EXPECT_TRUE(readWholeFile(door.root.at("BBS\\MWORK\\USERS.DAT")) == users);
}

TEST(WindowsLocalRun, BadSetupsEndQuietly) {
  const struct {
    const char* name;
    std::function<void(WinDoorTree&, WinRun&)> setUp;
  } cases[] = {
      {"no arguments", [](WinDoorTree&, WinRun& run) { run.args.clear(); }},
      {"one argument",
       [](WinDoorTree&, WinRun& run) { run.args = {"C:\\BBS"}; }},
      {"missing drop file",
       [](WinDoorTree& d, WinRun&) {
         fs::remove(fs::path(d.root.at("BBS\\ZARNEX.SYS")));
       }},
      {"an unmapped drive that is not there",
       [](WinDoorTree&, WinRun& run) { run.args = {"Q:\\BBS", "Q:\\DISP"}; }},
      {"a display line that cannot be expanded",
       [](WinDoorTree& d, WinRun&) {
         d.display("25.ans", "a lone @ here\r\n");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WinDoorTree door;
    door.display("25.ans", "shown only when all is well\r\n");
    WinRun run = door.run();
    c.setUp(door, run);
    const WinResult r = runToEnd(run);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
  }
}

TEST(WindowsLocalRun, TheRunLogGetsOneLineAndSyslogNone) {
  WinDoorTree door;
  door.display("25.ans", "one\r\ntwo\r\n");
  WinRun run = door.run();
  const std::string log = door.root.at("doors.log");
  run.env.push_back("DOORMAN_LOG=" + log);
  ASSERT_EQ(runToEnd(run).status, 0);
  const std::string line = readWholeFile(log);
  EXPECT_EQ(line.rfind("time=", 0), 0u) << line;
  EXPECT_NE(line.find(" record=25 port=local file=25.ans result=end lines=2 "
                      "bytes=0 seconds="),
            std::string::npos)
      << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1);

  run.env.back() = "DOORMAN_LOG=syslog";
  run.cwd = door.root.path();
  EXPECT_EQ(runToEnd(run).out, "one\r\ntwo\r\n");
  EXPECT_FALSE(fs::exists(fs::path(door.root.at("syslog"))));
}

TEST(WindowsLocalRun, HelpAndVersionAreTheLinuxDoorsBytes) {
  WinRun run;
  run.program = doormanExe();
  run.args = {"--version"};
  EXPECT_EQ(runToEnd(run).out, std::string("doorman ") + DOORMAN_VERSION + "\n");
  run.args = {"--help"};
  const std::string help = runToEnd(run).out;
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
    WinDoorTree door;
    door.display("25.ans", c.display);
    WinRun run = door.run();
    run.creationFlags = c.flags;
    run.input = WinRun::Input::kNone;
    run.output = WinRun::Output::kNone;
    const std::string log = door.root.at("doors.log");
    run.env.push_back("DOORMAN_LOG=" + log);
    EXPECT_EQ(runToEnd(run, "", 30000).status, 0);
    const std::string line = readWholeFile(log);
    EXPECT_NE(line.find(" record=25 port=local "), std::string::npos) << line;
    EXPECT_NE(line.find(c.logged), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace doorman::test

// doorman-check's human report on a few setups, against golden files in
// tests/golden (the temporary tree's path shows as ROOT). Run with
// DOORMAN_UPDATE_GOLDEN=1 to write them afresh after a deliberate change.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/door_fixture.h"
#include "support/loopback.h"

namespace doorman::test {
namespace {

std::string replaceAll(std::string text, const std::string& from,
                       const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

RunResult runCheck(const DoorFixture& door, std::vector<std::string> env = {},
                   std::vector<std::string> options = {}) {
  RunOptions o;
  o.program = checkProgram();
  o.args = options;
  o.args.insert(o.args.end(), door.args.begin(), door.args.end());
  o.env = door.env();
  o.env.insert(o.env.end(), env.begin(), env.end());
  return runDoorman(o);
}

const std::string kSandboxOn =
    "   on: once the run is set up, the door can no longer open a file, "
    "start a program or make a connection\n";

void expectGolden(const std::string& name, const std::string& got) {
  const std::string path = std::string(DOORMAN_GOLDEN_DIR) + "/" + name;
  if (std::getenv("DOORMAN_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << got;
    return;
  }
  std::string expected = readFileBytes(path);
#ifdef DOORMAN_SANDBOX_OFF
  // The golden files hold the sandbox as a native build has it; where this
  // build runs the door without it (qemu-user, the sanitizer build) the
  // check says so.
  expected = replaceAll(expected, kSandboxOn,
                        "   off: " DOORMAN_SANDBOX_OFF "; the door runs without it\n");
#endif
  EXPECT_EQ(got, expected) << "golden file " << path;
}

TEST(CheckReportTest, HumanReportsMatchTheirGoldenFiles) {
  struct Case {
    const char* golden;
    int status;
    std::function<void(DoorFixture&)> setUp;
    std::vector<std::string> env = {};
    std::vector<std::string> args = {};  // empty: the fixture's
  };
  const Case cases[] = {
      {"whole.txt", 0,
       [](DoorFixture& d) {
         d.drop(dropFile("25", "Y", "0", "2400", "0"));
         d.users(userFile(25, "JOHN SMITH", "JS"));
         d.display("25.ans",
                   "Hello @USER@ @X1Fin colour\r\n@BOGUS@gone\r\n"
                   "@MORE@\r\nend\r\n\x1aSAUCE00" +
                       std::string(121, ' '));
       }},
      {"lf-and-at.txt", 1,
       [](DoorFixture& d) {
         d.drop(dropFile("25", "N", "COM1", "2400", "0"));
         d.users(userFile(3, "ANN LEE"));
         d.display("25.BBS", "Welcome @FIRST@\nmail sysop@bbs.example\n");
       }},
      {"partial-remote.txt", 1,
       [](DoorFixture& d) {
         d.drop(dropFile("25", "N", "1", "2400", "0", "Y"));
         d.root.mkdir("c/bbs/mwork");
         d.display("25", "@X0Ehi @ALIAS@\r\nwrite to me@example.com\r\n");
       },
       {"DOORMAN_COM1=/dev/null"}},
      {"door32-telnet.txt", 0,
       [](DoorFixture& d) {
         d.door32(Door32Lines{.realName = "ANN LEE"}.file("\n"));
         d.display("25.ans", "Hi @FIRST@@LAST@ (@ALIAS@)\r\n");
       },
       {"DOORMAN_COM1=fd:5,telnet"}},
      // As a host that relays the caller writes it: comm type 0, no handle.
      {"door32-local-remote.txt", 0,
       [](DoorFixture& d) {
         d.door32(
             Door32Lines{.commType = "0", .handle = "-1", .baud = "38400"}
                 .file("\n"));
         d.display("25.ans", "Hi @FIRST@@LAST@\r\n");
       },
       {"DOORMAN_COM1=stdio,telnet"}},
      // The pace's time counts the bytes as UTF-8 puts them on the line.
      {"paced.txt", 0,
       [](DoorFixture& d) {
         d.drop(dropFile("25", "Y", "1", "2400", "19200"));
         d.users(userFile(25, "JOHN SMITH", "JS"));
         d.display("25.ans", "\xc9\xcd\xbb @USER@\r\n\xb0\xb1\xb2\r\n");
       },
       {"DOORMAN_COM1=fd:5,utf8,pace"}},
      {"paced-no-speed.txt", 1,
       [](DoorFixture& d) {
         d.door32(Door32Lines{.baud = "0"}.file());
         d.display("25.ans", "Hi @FIRST@\r\n");
       },
       {"DOORMAN_COM1=fd:5,pace,telnet"}},
      // The reason names the missing display file, not the drop file.
      {"door32-no-display.txt", 1,
       [](DoorFixture& d) { d.door32(Door32Lines{.commType = "0"}.file()); }},
      {"drop-file-short.txt", 1,
       [](DoorFixture& d) {
         d.drop(dropFile("25", "Y", "1", "2400", "0").substr(0, 40));
       }},
      // A blank, but nothing after it.
      {"no-display-dir.txt", 1, [](DoorFixture&) {}, {}, {"C:\\BBS "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    DoorFixture door;
    c.setUp(door);
    if (!c.args.empty()) door.args = c.args;
    const RunResult r = runCheck(door, c.env);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    expectGolden(c.golden, replaceAll(r.out, door.root.path(), "ROOT"));
  }
}

// The check tries the sandbox in a child of its own, and DOORMAN_SANDBOX
// turns it off there as in the door.
TEST(CheckReportTest, SaysWhetherTheDoorWouldRunSandboxed) {
  DoorFixture door;
  const struct {
    std::vector<std::string> env;
    bool on;
    std::string reason;
  } cases[] = {
#ifdef DOORMAN_SANDBOX_OFF
      {{}, false, DOORMAN_SANDBOX_OFF},
#else
      {{}, true, ""},
#endif
      {{"DOORMAN_SANDBOX=off"}, false, "DOORMAN_SANDBOX=off"},
      {{"DOORMAN_SANDBOX=OFF"}, false, "DOORMAN_SANDBOX=OFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const RunResult r = runCheck(door, c.env, {"--json"});
    EXPECT_EQ(r.err, "");
    const nlohmann::json report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["sandbox"]["on"], c.on);
    EXPECT_EQ(report["sandbox"]["reason"], c.reason);
    const std::string text = runCheck(door, c.env).out;
    const std::string section = text.substr(text.find("9. Sandbox\n"));
    EXPECT_EQ(section, "9. Sandbox\n" +
                           (c.on ? kSandboxOn
                                 : "   off: " + c.reason +
                                       "; the door runs without it\n"));
  }
}

// A line the door would connect to is described: the listener sees no
// connection from the check.
TEST(CheckReportTest, ConnectedLinesAreDescribedNotTried) {
  DoorFixture door;
  door.drop(dropFile("25", "Y", "1", "2400", "0"));
  door.users(userFile(25, "JOHN SMITH"));
  door.display("25.ans", "hi\r\n");
  int port = 0;
  const int tcpListener = bindLoopback(false, port);
  const std::string path = door.root.path() + "/node1.sock";
  const int unixListener = bindUnix(path);
  ASSERT_GE(tcpListener, 0);
  ASSERT_GE(unixListener, 0);
  ASSERT_EQ(::listen(tcpListener, 1), 0);
  ASSERT_EQ(::listen(unixListener, 1), 0);
  const struct {
    int listener;
    std::string value;
    const char* kind;
    std::string description;
  } cases[] = {
      {tcpListener, "tcp:127.0.0.1:" + std::to_string(port), "tcp",
       "a TCP connection to 127.0.0.1 port " + std::to_string(port)},
      {unixListener, "unix:" + path + ",telnet", "unix",
       "a connection to the Unix socket " + path + ", telnet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const RunResult text = runCheck(door, {"DOORMAN_COM1=" + c.value});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("serial port 1: " + c.description +
                            " (DOORMAN_COM1: " + c.value + ")\n   "
                            "(described, not tried: the check opens no line)"),
              std::string::npos)
        << text.out;
    const RunResult json =
        runCheck(door, {"DOORMAN_COM1=" + c.value}, {"--json"});
    const nlohmann::json link = nlohmann::json::parse(json.out)["link"];
    EXPECT_EQ(link["kind"], c.kind);
    EXPECT_EQ(link["description"], c.description);
    EXPECT_EQ(link["usable"], true);
    EXPECT_EQ(link["checked"], false);
    pollfd p{c.listener, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the check connected";
  }
  ::close(tcpListener);
  ::close(unixListener);
}

TEST(CheckReportTest, ColourOnlyOnATerminalWithoutNoColor) {
  DoorFixture door;
  door.drop(dropFile("25", "Y", "0", "2400", "0"));
  door.users(userFile(25, "JOHN SMITH"));
  door.display("25.ans", "hi\r\n");
  EXPECT_EQ(runCheck(door).out.find('\x1b'), std::string::npos);
  for (const bool noColor : {false, true}) {
    PtyPair pty;
    RunOptions o;
    o.program = checkProgram();
    o.args = door.args;
    o.env = door.env();
    if (noColor) o.env.push_back("NO_COLOR=1");
    o.terminal = pty.slavePath();
    DoorProcess process(o);
    const std::string shown = pty.read(1 << 16, 500);
    EXPECT_EQ(process.wait().status, 0);
    EXPECT_NE(shown.find("the whole screen is shown"), std::string::npos);
    EXPECT_EQ(shown.find('\x1b') != std::string::npos, !noColor) << noColor;
  }
}

TEST(CheckReportTest, UsageHelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // a part of standard output
    const char* err;  // a part of standard error
  };
  const Case cases[] = {
      {{}, 2, "", "usage: doorman-check"},
      {{"--bogus", "a", "b"}, 2, "", "usage: doorman-check"},
      {{"--help"}, 0, "usage: doorman-check", ""},
      {{"--version"}, 0, "doorman-check " DOORMAN_VERSION "\n", ""},
  };
  for (const Case& c : cases) {
    RunOptions o;
    o.program = checkProgram();
    o.args = c.args;
    const RunResult r = runDoorman(o);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (!*c.err) {
      EXPECT_EQ(r.err, "");
    }
  }
}

}  // namespace
}  // namespace doorman::test

// doorman-check's reports, text and JSON, on the setups of
// support/check_cases.h, against golden files in tests/golden (the
// temporary tree's path shows as ROOT). Run with DOORMAN_UPDATE_GOLDEN=1 to
// write them afresh after a deliberate change.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/check_cases.h"
#include "support/door_fixture.h"
#include "support/loopback.h"

namespace doorman::test {
namespace {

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
  expected = withSandboxOff(expected, name.ends_with(".json"),
                            DOORMAN_SANDBOX_OFF);
#endif
  EXPECT_EQ(got, expected) << "golden file " << path;
}

// The same setups' reports from the check on Windows are held to these
// files too (tests/win32/).
TEST(CheckReportTest, ReportsMatchTheirGoldenFiles) {
  for (const CheckCase& c : checkCases()) {
    SCOPED_TRACE(c.golden);
    DoorFixture door;
    c.setUp(door);
    if (!c.args.empty()) door.args = c.args;
    const std::string golden = c.golden;
    const RunResult text = runCheck(door, c.env);
    EXPECT_EQ(text.status, c.status);
    EXPECT_EQ(text.err, "");
    expectGolden(golden + ".txt", replaceAll(text.out, door.root.path(), "ROOT"));
    const RunResult json = runCheck(door, c.env, {"--json"});
    EXPECT_EQ(json.status, c.status);
    EXPECT_EQ(json.err, "");
    expectGolden(golden + ".json", replaceAll(json.out, door.root.path(), "ROOT"));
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
  // Both sockets must listen before the check runs. The kernel then completes a connect by itself,
  // without an accept() here, and the connection waits in the queue where poll() can see it;
  // without listen() a connect would be refused and leave no trace.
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
    // The line counts as usable on its description alone, which is why `checked` is false beside
    // it.
    EXPECT_EQ(link["usable"], true);
    EXPECT_EQ(link["checked"], false);
    // Looks at the listener only after the text run and the JSON run, so a connection from either
    // would show. The timeout of 0 makes poll() return at once: 0 means that nothing is waiting, 1
    // that a connection is queued.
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
    // Reads before wait(), because a terminal buffers only a limited amount and a process that
    // fills it blocks until someone reads. The size asked for, 65536 bytes, is meant to exceed the
    // report.
    const std::string shown = pty.read(1 << 16, 500);
    EXPECT_EQ(process.wait().status, 0);
    // Proves that the report did arrive. Without this, an empty read would pass the NO_COLOR
    // round, which looks for the absence of escape bytes.
    EXPECT_NE(shown.find("the whole screen is shown"), std::string::npos);
    // Compares two truth values, so it fails both when colour is missing and when it is there in
    // spite of NO_COLOR.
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
    // An empty string is found at position 0 of any text, so an empty `out` or `err` passes these
    // two lines whatever was printed. For `err` the test below then demands silence; an empty
    // `out` demands nothing.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (!*c.err) {
      EXPECT_EQ(r.err, "");
    }
  }
}

}  // namespace
}  // namespace doorman::test

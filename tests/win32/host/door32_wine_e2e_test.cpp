// The real doorman.exe as a Windows BBS starts it: test_host.exe writes
// DOOR32.SYS and hands the door its caller's line by handle inheritance,
// all under wine, and the test is the caller. On comm type 2 the line is
// the socket the host accepted from the test's TCP connection; on comm
// type 1, the host's handle of a COM port that is a pseudo-terminal of the
// test's (mapped_port.h); with DOORMAN_COM1=COMn the door opens the port
// itself. The screen must arrive byte for byte as the Linux door sends it
// (support/example_caller.h), both pauses take a key, a hang-up in a pause
// ends the run, and the door's exit status (the host's) is 0.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "mapped_port.h"
#include "support/caller.h"
#include "support/descriptor_io.h"
#include "support/door_tree.h"
#include "support/example_caller.h"
#include "wine_run.h"

namespace doorman::test {
namespace {

constexpr int kStarts = 3;  // a start under wine fails now and then

// The example's tree, and test_host.exe started on it.
class WineDoor32 : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    tree_.display("1.ans", exampleDisplay());
    const std::vector<std::string> lines = exampleCaller("", "").lines();
    std::string rest;
    for (std::size_t i = 2; i < lines.size(); ++i) rest += lines[i] + "\r\n";
    tree_.root.write("c/bbs/DOOR32.IN", rest);
  }

  // test_host.exe MODE... SYSTEMDIR doorman.exe c:\bbs d:\disp, with the
  // door's drives, DOOR32.SYS asked for, and `env`.
  std::unique_ptr<DoorProcess> startHost(std::vector<std::string> mode,
                                         std::vector<std::string> env = {}) {
    std::vector<std::string> args = std::move(mode);
    args.push_back(winePath(tree_.systemDir()));
    args.push_back(winePath(doorExe()));
    args.insert(args.end(), tree_.args.begin(), tree_.args.end());
    env.push_back("DOORMAN_DRIVE_C=" + winePath(tree_.root.path() + "/c"));
    env.push_back("DOORMAN_DRIVE_D=" + winePath(tree_.root.path() + "/d"));
    env.push_back("DOORMAN_DROPFILE=DOOR32.SYS");
    RunOptions options = wineRun(testHostExe(), args, env);
    options.inputOpen = true;
    return std::make_unique<DoorProcess>(options);
  }

  // The host's first line, once it has written it; empty when it ended
  // without (a start that never happened).
  static std::string firstLine(DoorProcess& host) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      const std::string out = host.output();
      if (const std::size_t end = out.find('\n'); end != std::string::npos) {
        return out.substr(0, end - (end > 0 && out[end - 1] == '\r'));
      }
      if (host.ended()) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

  // A host on comm type 2, and the test's connection to it as the caller.
  struct SocketCall {
    std::unique_ptr<DoorProcess> host;
    int caller = -1;
    ~SocketCall() {
      if (caller >= 0) ::close(caller);
    }
  };
  void callTheHost(SocketCall& call) {
    for (int start = 1; start <= kStarts; ++start) {
      call.host = startHost({"socket"});
      const std::string line = firstLine(*call.host);
      if (line.rfind("listening ", 0) == 0) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(line.substr(10))));
        call.caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(call.caller, reinterpret_cast<sockaddr*>(&a),
                            sizeof a),
                  0);
        return;
      }
      std::cerr << "test_host ended before it listened (start " << start
                << "): started again\n";
      call.host->wait(10000);
    }
    ADD_FAILURE() << "test_host never listened";
  }

  // A host on comm type 1 (the port's handle), or "none" with
  // DOORMAN_COM1 naming the port; started again if it never got going.
  std::unique_ptr<DoorProcess> startOnPort(const MappedPort& port,
                                           bool byName,
                                           std::vector<std::string> env = {}) {
    if (byName) env.push_back("DOORMAN_COM1=" + port.name());
    const std::vector<std::string> mode =
        byName ? std::vector<std::string>{"none"}
               : std::vector<std::string>{"com", port.name()};
    for (int start = 1; start < kStarts; ++start) {
      auto host = startHost(mode, env);
      if (byName || firstLine(*host) == "opened") return host;
      std::cerr << "test_host ended before it opened " << port.name()
                << " (start " << start << "): started again\n";
      host->wait(10000);
    }
    return startHost(mode, env);
  }

  DoorTree tree_;
};

TEST_F(WineDoor32, TheSocketOfCommType2GetsTheScreenWithTelnet) {
  SocketCall call;
  callTheHost(call);
  ASSERT_GE(call.caller, 0);
  EXPECT_EQ(answerEveryPause(*call.host, call.caller, 60000),
            withTelnet(exampleScreen()));
  EXPECT_EQ(call.host->wait(20000).status, 0);
}

TEST_F(WineDoor32, AHangUpInAPauseEndsTheRunOnTheSocket) {
  SocketCall call;
  callTheHost(call);
  ASSERT_GE(call.caller, 0);
  const std::string screen = withTelnet(exampleScreen());
  const std::string first =
      screen.substr(0, screen.find(kPausePrompt) + kPausePrompt.size());
  EXPECT_EQ(readSome(call.caller, first.size(), 10000), first);
  const auto hungUp = std::chrono::steady_clock::now();
  ::close(call.caller);
  call.caller = -1;
  const RunResult r = call.host->wait(20000);
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - hungUp, std::chrono::seconds(5))
      << "not the pause's 30 seconds";
}

TEST_F(WineDoor32, TheComHandleOfCommType1GetsTheScreen) {
  MappedPort port;
  auto host = startOnPort(port, false);
  EXPECT_EQ(answerEveryPause(*host, port.pty().master(), 60000),
            exampleScreen());
  EXPECT_EQ(host->wait(20000).status, 0);
}

TEST_F(WineDoor32, AComPortThatDoormanCom1NamesGetsTheScreen) {
  MappedPort port;
  auto host = startOnPort(port, true);
  EXPECT_EQ(answerEveryPause(*host, port.pty().master(), 60000),
            exampleScreen());
  EXPECT_EQ(host->wait(20000).status, 0);
}

// With the modem-line shim the port has carrier (DCD) and paces the
// screen line by line; the hang-up drops it.
TEST_F(WineDoor32, AHangUpInAPauseEndsTheRunOnAPortWithModemLines) {
  MappedPort port;
  auto host = startOnPort(port, false, {"LD_PRELOAD=" + modemShim()});
  const std::string screen = exampleScreen();
  const std::string first =
      screen.substr(0, screen.find(kPausePrompt) + kPausePrompt.size());
  EXPECT_EQ(port.pty().read(first.size(), 10000), first);
  const auto hungUp = std::chrono::steady_clock::now();
  port.pty().hangUp();
  const RunResult r = host->wait(20000);
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - hungUp, std::chrono::seconds(5))
      << "not the pause's 30 seconds";
}

// A host that relays the caller itself on the door's standard input and
// output, pipes here (DOORMAN_COM1=stdio,telnet): the same screen.
TEST_F(WineDoor32, StandardInputAndOutputOnPipesGetTheScreen) {
  tree_.door32(exampleCaller("0", "-1").file());
  RunOptions options = wineRun(
      doorExe(), tree_.args,
      {"DOORMAN_DRIVE_C=" + winePath(tree_.root.path() + "/c"),
       "DOORMAN_DRIVE_D=" + winePath(tree_.root.path() + "/d"),
       "DOORMAN_DROPFILE=DOOR32.SYS", "DOORMAN_COM1=stdio,telnet"});
  options.inputOpen = true;
  DoorProcess door(options);
  const std::string screen = withTelnet(exampleScreen());
  std::size_t answered = 0;
  for (int waited = 0; !door.ended() && waited < 60000; waited += 10) {
    const std::string out = door.output();
    const std::size_t prompt = out.find(kPausePrompt, answered);
    if (prompt != std::string::npos) {
      door.writeInput("k");
      answered = prompt + kPausePrompt.size();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const RunResult r = door.wait(20000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, screen) << "the line alone: the local screen is quiet";
}

}  // namespace
}  // namespace doorman::test

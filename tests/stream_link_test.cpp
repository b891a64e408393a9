// CallerLink on a socket pair made here: the link takes one end as an
// inherited descriptor, the test plays the caller on the other.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "door/failure.h"
#include "serial/caller_link.h"
#include "support/fake_environment.h"

namespace doorman {
namespace {

using namespace std::string_literals;
using test::fakeEnvironment;

constexpr int kGuardMs = 10000;  // only so a broken link fails, not hangs

struct SocketPair {
  SocketPair() {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    caller = sv[0];
    door = sv[1];
  }
  ~SocketPair() {
    if (caller >= 0) ::close(caller);
    ::close(door);
  }
  Environment environment(const std::string& options = "") const {
    return fakeEnvironment(
        {{"DOORMAN_COM1", "fd:" + std::to_string(door) + options}});
  }
  int caller = -1;
  int door = -1;
};

TEST(StreamLink, ANegotiationIsNoKeyAndADataByteIs) {
  SocketPair pair;
  StopSignal stop;
  CallerLink link(pair.environment(",telnet"), stop);
  link.open({1, 9600, false, ""});
  link.setCarrierWatch(1);
  ASSERT_EQ(::write(pair.caller, "\xff\xfd\x01\xff\xfa\x18", 6), 6);
  EXPECT_FALSE(link.poll(50));
  ASSERT_EQ(::write(pair.caller, "x\xff\xf0\xff\xff", 5), 5);  // SB data, SE
  ASSERT_TRUE(link.poll(kGuardMs));
  EXPECT_EQ(link.readByte(), 0xFF);
  EXPECT_FALSE(link.poll(0));
}

TEST(StreamLink, TakesRunsOfLinesAndSendsThemInOrder) {
  SocketPair pair;
  StopSignal stop;
  CallerLink link(pair.environment(",telnet"), stop);
  link.open({1, 9600, false, ""});
  link.setCarrierWatch(1);
  EXPECT_TRUE(link.takesRuns());
  link.send("first\n\r");
  link.sendLines("a\xff\r\n\r\nb\r\n");
  link.send("last");
  link.flush();
  const std::string expected = "first\n\ra\xff\xff\n\r\n\rb\n\rlast";
  std::string got(64, '\0');
  ASSERT_EQ(::read(pair.caller, got.data(), got.size()),
            static_cast<ssize_t>(expected.size()));
  got.resize(expected.size());
  EXPECT_EQ(got, expected);
  link.close();
  // A line that could not be opened takes no runs: the display then goes
  // line by line and the sysop sees the first line only.
  CallerLink unusable(fakeEnvironment({{"DOORMAN_COM1", "fd:abc"}}), stop);
  unusable.open({1, 9600, false, ""});
  EXPECT_FALSE(unusable.takesRuns());
}

TEST(StreamLink, FlagsStayTheHostsAndTheEndOfInputIsCarrierLoss) {
  SocketPair pair;
  const int flags = ::fcntl(pair.door, F_GETFL);
  StopSignal stop;
  CallerLink link(pair.environment(), stop);
  link.open({1, 9600, false, ""});
  link.setCarrierWatch(1);
  link.send("hello\xff");
  link.flush();
  char got[8] = {};
  ASSERT_EQ(::read(pair.caller, got, sizeof got), 6);
  EXPECT_EQ(std::string(got, 6), "hello\xff");
  EXPECT_EQ(::fcntl(pair.door, F_GETFL), flags);
  ::shutdown(pair.caller, SHUT_WR);  // the caller will send no more
  EXPECT_THROW(link.poll(kGuardMs), CarrierLost);
  link.close();
  EXPECT_EQ(::fcntl(pair.door, F_GETFL), flags);
  EXPECT_NE(::fcntl(pair.door, F_GETFD), -1) << "the host's descriptor stays";
}

TEST(StreamLink, ACallerWhoReadsNothingDoesNotHoldThePause) {
  SocketPair pair;
  // The socket's buffers are full before the door sends anything.
  const std::string block(65536, 'z');
  while (::send(pair.door, block.data(), block.size(), MSG_DONTWAIT) > 0) {
  }
  StopSignal stop;
  CallerLink link(pair.environment(), stop);
  link.open({1, 9600, false, ""});
  link.setCarrierWatch(1);
  link.send("Press any key to continue!");
  std::atomic<bool> done{false};
  std::thread guard([&] {
    for (int waited = 0; !done && waited < kGuardMs; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop.raise();
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(EXPECT_FALSE(link.poll(200)));
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(5))
      << "the write-out held the pause past its time";
  done = true;
  guard.join();
}

// ",pace" on a socket: no runs, each send back only once its bytes are on
// the line at the drop file's connection speed, and no carrier when that
// speed is 0.
TEST(StreamLink, APacedLineSendsAtTheConnectionSpeed) {
  SocketPair pair;
  StopSignal stop;
  CallerLink link(pair.environment(",pace,telnet"), stop);
  link.open({1, 9600, false, "", 96000});
  link.setCarrierWatch(1);
  EXPECT_FALSE(link.takesRuns());
  const auto started = std::chrono::steady_clock::now();
  link.send(std::string(960, '\xff'));  // 1920 bytes on the wire: 200 ms
  EXPECT_GE(std::chrono::steady_clock::now() - started,
            std::chrono::milliseconds(200));
  std::string got(4096, '\0');
  ASSERT_EQ(::recv(pair.caller, got.data(), got.size(), MSG_DONTWAIT), 1920)
      << "all of it is on the line when send returns";
  ::close(pair.caller);
  pair.caller = -1;
  EXPECT_THROW(link.send(std::string(960, 'x')), CarrierLost);
  link.close();

  SocketPair other;
  CallerLink unknown(other.environment(",pace"), stop);
  unknown.open({1, 0, false, "", 0});
  unknown.setCarrierWatch(1);
  EXPECT_THROW(unknown.send("x"), CarrierLost);
}

}  // namespace
}  // namespace doorman

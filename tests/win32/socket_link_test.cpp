// The Windows link on a loopback TCP connection made here: the link takes
// the door's end as an inherited handle ("fd:N"), the test plays the
// caller on the other end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "door/failure.h"
#include "serial/caller_link-win32.h"
#include "support/fake_environment.h"
#include "support/loopback-win32.h"

namespace doorman {
namespace {

using test::fakeEnvironment;
using test::LoopbackPair;
using test::readSome;
using test::writeAll;

constexpr int kGuardMs = 10000;  // only so a broken link fails, not hangs

Environment lineOf(const LoopbackPair& pair, const std::string& options = "") {
  return fakeEnvironment(
      {{"DOORMAN_COM1",
        "fd:" + std::to_string(static_cast<unsigned long long>(pair.door)) +
            options}});
}

struct Opened {
  Opened(const LoopbackPair& pair, const std::string& options,
         const LineRequest& request = {1, 9600, false, ""})
      : link(lineOf(pair, options), stop) {
    link.open(request);
    link.setCarrierWatch(1);
  }
  StopSignal stop;
  CallerLink link;
};

TEST(SocketLink, ANegotiationIsNoKeyAndADataByteIs) {
  LoopbackPair pair;
  Opened door(pair, ",telnet");
  ASSERT_TRUE(writeAll(pair.caller, "\xff\xfd\x01\xff\xfa\x18"));
  EXPECT_FALSE(door.link.poll(50));
  ASSERT_TRUE(writeAll(pair.caller, "x\xff\xf0\xff\xff"));  // SB data, SE
  ASSERT_TRUE(door.link.poll(kGuardMs));
  EXPECT_EQ(door.link.readByte(), 0xFF);
  EXPECT_FALSE(door.link.poll(0));
}

// The caller's keys, as typed; on telnet IAC IAC is 0xFF and CR LF is CR.
TEST(SocketLink, KeysArriveExactly) {
  const std::string typed = "\x48\x69\xff\x0d\x0a\x1b\x5b\x41";
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "telnet" : "plain");
    LoopbackPair pair;
    Opened door(pair, telnet ? ",telnet" : "");
    ASSERT_TRUE(writeAll(pair.caller, telnet ? "\x48\x69\xff\xff\x0d\x0a\x1b\x5b\x41"
                                             : typed));
    std::string got;
    while (got.size() < (telnet ? typed.size() - 1 : typed.size()) &&
           door.link.poll(kGuardMs)) {
      got += static_cast<char>(door.link.readByte());
    }
    EXPECT_EQ(got, telnet ? "\x48\x69\xff\x0d\x1b\x5b\x41" : typed);
  }
}

TEST(SocketLink, TakesRunsOfLinesAndSendsThemInOrder) {
  LoopbackPair pair;
  Opened door(pair, ",telnet");
  EXPECT_TRUE(door.link.takesRuns());
  door.link.send("first\n\r");
  door.link.sendLines("a\xff\r\n\r\nb\r\n");
  door.link.send("last");
  door.link.flush();
  const std::string expected = "first\n\ra\xff\xff\n\r\n\rb\n\rlast";
  EXPECT_EQ(readSome(pair.caller, expected.size(), 3000), expected);
  EXPECT_EQ(readSome(pair.caller, 1, 100), "") << "nothing more";
}

// Every byte value, a megabyte of them, both ways of coding.
TEST(SocketLink, EveryByteArrivesAsTheLineCodesIt) {
  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  }
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "telnet" : "plain");
    LoopbackPair pair;
    Opened door(pair, telnet ? ",telnet" : "");
    std::string expected;
    for (const char c : bytes) {
      expected += c;
      if (telnet && c == '\xff') expected += c;
    }
    std::string got;
    std::jthread reader([&] { got = readSome(pair.caller, expected.size(), 3000); });
    door.link.send(bytes);
    door.link.flush();
    reader.join();
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
  }
}

TEST(SocketLink, AHangUpIsCarrierLossInAPauseAndInASend) {
  LoopbackPair pair;
  Opened door(pair, ",telnet");
  door.link.send("Press any key to continue!");
  door.link.flush();
  pair.hangUp();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(door.link.poll(kGuardMs), CarrierLost);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
      << "not the pause's time";
  EXPECT_THROW(door.link.send("more"), CarrierLost);
  door.link.close();
  int type = 0;
  int size = sizeof type;
  EXPECT_EQ(::getsockopt(pair.door, SOL_SOCKET, SO_TYPE,
                         reinterpret_cast<char*>(&type), &size),
            0)
      << "the host's socket is still open: the door closes only its own";
}

// The caller reads nothing and the socket's buffers are full: the pause's
// write-out gives up when the pause's time is over.
TEST(SocketLink, ACallerWhoReadsNothingDoesNotHoldThePause) {
  LoopbackPair pair;
  u_long on = 1;
  ::ioctlsocket(pair.door, FIONBIO, &on);
  const std::string block(65536, 'z');
  while (::send(pair.door, block.data(), static_cast<int>(block.size()), 0) > 0) {
  }
  on = 0;
  ::ioctlsocket(pair.door, FIONBIO, &on);
  Opened door(pair, "");
  door.link.send("Press any key to continue!");
  std::atomic<bool> done{false};
  std::jthread guard([&] {
    for (int waited = 0; !done && waited < kGuardMs; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    door.stop.raise();
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(EXPECT_FALSE(door.link.poll(200)));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
      << "the write-out held the pause past its time";
  done = true;
}

// ",pace": no runs, each send back only once its bytes are on the line at
// the drop file's connection speed, and no carrier when that speed is 0.
TEST(SocketLink, APacedLineSendsAtTheConnectionSpeed) {
  LoopbackPair pair;
  Opened door(pair, ",pace,telnet", {1, 9600, false, "", 96000});
  EXPECT_FALSE(door.link.takesRuns());
  const auto started = std::chrono::steady_clock::now();
  door.link.send(std::string(960, '\xff'));  // 1920 bytes on the wire: 200 ms
  EXPECT_GE(std::chrono::steady_clock::now() - started,
            std::chrono::milliseconds(200));
  EXPECT_EQ(readSome(pair.caller, 4096, 200).size(), 1920u)
      << "all of it is on the line when send returns";
  pair.hangUp();
  EXPECT_THROW(door.link.send(std::string(960, 'x')), CarrierLost);

  LoopbackPair other;
  Opened unknown(other, ",pace", {1, 0, false, "", 0});
  EXPECT_THROW(unknown.link.send("x"), CarrierLost);
}

TEST(SocketLink, AStopEndsAPausedWait) {
  LoopbackPair pair;
  Opened door(pair, ",telnet");
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    door.stop.raise();
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(door.link.poll(kGuardMs), HostStop);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

// Values that cannot be used are a line with no carrier: a watched send
// throws, and nothing is left open.
TEST(SocketLink, AValueThatIsNoLineHasNoCarrier) {
  LoopbackPair pair;
  const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const std::string values[] = {
      "fd:abc", "fd:2", "fd:99",
      "fd:" + std::to_string(reinterpret_cast<std::uintptr_t>(event)),
      "COM199", "\\\\.\\NUL", "tcp:127.0.0.1"};
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    StopSignal stop;
    CallerLink link(fakeEnvironment({{"DOORMAN_COM1", value}}), stop);
    link.open({1, 9600, false, ""});
    link.setCarrierWatch(1);
    EXPECT_FALSE(link.takesRuns());
    EXPECT_THROW(link.send("x"), CarrierLost);
  }
  ::CloseHandle(event);
}

}  // namespace
}  // namespace doorman

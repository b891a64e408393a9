// The lines the door connects to on Windows: tcp: to loopback listeners
// made here (by address and by name), a refused connection, a listener
// that never answers and the host's stop; unix: where the system has
// AF_UNIX.
#include <winsock2.h>
#include <afunix.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "door/failure.h"
#include "serial/caller_link-win32.h"
#include "support/fake_environment.h"
#include "support/link_checks.h"
#include "support/loopback-win32.h"

namespace doorman {
namespace {

using test::fakeEnvironment;
using test::hasCarrier;
using test::listenLoopback;
using test::readSome;

// The link opens and the listener accepts on one thread: the system completes a connection into
// the listener's queue, so open can return before accept is called.
TEST(TcpLine, ConnectsToALoopbackListener) {
  struct Case {
    bool v6;
    const char* host;  // empty: the address
  };
  for (const Case c : {Case{false, ""}, Case{true, ""}, Case{false, "localhost"}}) {
    SCOPED_TRACE(std::string(c.v6 ? "::1 " : "127.0.0.1 ") + c.host);
    int port = 0;
    const SOCKET listener = listenLoopback(c.v6, port);
    // A machine without this loopback address records a failure and moves to the next case,
    // whereas the ASSERT checks further down leave the whole test.
    if (listener == INVALID_SOCKET) {
      ADD_FAILURE() << "no loopback address " << (c.v6 ? "::1" : "127.0.0.1");
      continue;
    }
    // An IPv6 address goes in brackets so that its own colons stay apart from the one before the
    // port: port 5000 gives tcp:[::1]:5000.
    const std::string host = *c.host ? c.host : c.v6 ? "[::1]" : "127.0.0.1";
    StopSignal stop;
    CallerLink link(fakeEnvironment({{"DOORMAN_COM1", "tcp:" + host + ":" +
                                                          std::to_string(port)}}),
                    stop);
    link.open({1, 9600, false, ""});
    link.setCarrierWatch(1);
    const SOCKET caller = ::accept(listener, nullptr, nullptr);
    ASSERT_NE(caller, INVALID_SOCKET);
    // Eight bytes, counting 0xFF as one. Telnet would double that byte as its escape, so getting
    // exactly these eight back shows that the line is raw.
    link.send("hello\xff\n\r");
    link.flush();
    EXPECT_EQ(readSome(caller, 8, 3000), "hello\xff\n\r");
    ::send(caller, "k", 1, 0);
    ASSERT_TRUE(link.poll(3000));
    EXPECT_EQ(link.readByte(), 'k');
    link.close();
    EXPECT_EQ(readSome(caller, 1, 1000), "") << "closed without a reset";
    ::closesocket(caller);
    ::closesocket(listener);
  }
}

// Listening briefly yields a port number that the system has just handed out, and closing the
// listener leaves nobody there. The refusal must not escape from open as an exception; it shows
// only as a missing carrier.
TEST(TcpLine, ARefusedConnectionHasNoCarrier) {
  int port = 0;
  const SOCKET probe = listenLoopback(false, port);
  ASSERT_NE(probe, INVALID_SOCKET);
  ::closesocket(probe);  // free a moment ago: refused now
  StopSignal stop;
  CallerLink link(
      fakeEnvironment({{"DOORMAN_COM1", "tcp:127.0.0.1:" + std::to_string(port)}}),
      stop);
  const auto started = std::chrono::steady_clock::now();
  link.open({1, 9600, false, ""});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(hasCarrier(link));
}

// A listener whose queue is full neither takes nor refuses the door's
// connection: the stop ends the wait for it at once.
TEST(TcpLine, AStopEndsTheConnectWait) {
  int port = 0;
  const SOCKET listener = listenLoopback(false, port, 0);
  ASSERT_NE(listener, INVALID_SOCKET);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(port));
  std::vector<SOCKET> waiting;
  // These connections use up the listener's queue, since nothing here accepts them. They are
  // non-blocking because a connect that finds no room would otherwise stall the test itself, and
  // their results are ignored because some may stay pending.
  for (int i = 0; i < 4; ++i) {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
    ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Kept open until the end, as closing them early could make room for the door's connection.
    waiting.push_back(s);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  StopSignal stop;
  CallerLink link(
      fakeEnvironment({{"DOORMAN_COM1", "tcp:127.0.0.1:" + std::to_string(port)}}),
      stop);
  // Declared after stop, which it captures by reference, so the thread is joined before stop is
  // destroyed.
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.raise();
  });
  const auto started = std::chrono::steady_clock::now();
  // Unlike a refusal, which open absorbs, a stop leaves it as an exception.
  EXPECT_THROW(link.open({1, 9600, false, ""}), HostStop);
  // The stop comes after about 300 ms, so two seconds leaves room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
      << "not the connect's time-out";
  for (const SOCKET s : waiting) ::closesocket(s);
  ::closesocket(listener);
}

// Tries to create a socket; whatever the error, failure counts as no support.
bool systemHasAfUnix() {
  const SOCKET s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return false;
  ::closesocket(s);
  return true;
}

// Needs no AF_UNIX check: the carrier must be missing whether the path or the whole socket family
// is absent.
TEST(UnixLine, NoSuchSocketHasNoCarrier) {
  StopSignal stop;
  CallerLink link(
      fakeEnvironment({{"DOORMAN_COM1", "unix:C:\\no\\such\\node1.sock"}}), stop);
  link.open({1, 9600, false, ""});
  EXPECT_FALSE(hasCarrier(link));
}

TEST(UnixLine, ConnectsToAListener) {
  if (!systemHasAfUnix()) {
    GTEST_SKIP() << "this system has no AF_UNIX sockets (wine 8.0: "
                    "socket(AF_UNIX) answers WSAEAFNOSUPPORT, 10047)";
  }
  char dir[MAX_PATH];
  ::GetTempPathA(sizeof dir, dir);
  // GetTempPathA ends its result with a backslash, so none is added. The process id keeps
  // simultaneous runs apart, and a leftover file of that name must go first because bind fails on
  // an existing path.
  const std::string path =
      std::string(dir) + "doorman-" + std::to_string(::GetCurrentProcessId()) +
      ".sock";
  ::DeleteFileA(path.c_str());
  const SOCKET listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most one byte less than the array keeps the final zero from the initialisation, so
  // the path has to fit in that length.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address),
                   sizeof address),
            0);
  ASSERT_EQ(::listen(listener, 1), 0);
  StopSignal stop;
  CallerLink link(fakeEnvironment({{"DOORMAN_COM1", "unix:" + path}}), stop);
  link.open({1, 9600, false, ""});
  const SOCKET caller = ::accept(listener, nullptr, nullptr);
  ASSERT_NE(caller, INVALID_SOCKET);
  link.setCarrierWatch(1);
  link.send("one\n\r");
  link.flush();
  EXPECT_EQ(readSome(caller, 5, 3000), "one\n\r");
  // Closing a socket leaves its file on disk, hence the delete after both ends are closed.
  link.close();
  ::closesocket(caller);
  ::closesocket(listener);
  ::DeleteFileA(path.c_str());
}

}  // namespace
}  // namespace doorman

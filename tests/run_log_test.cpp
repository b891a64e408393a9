// The run log's way to syslog, on a socket the test binds.
#include "platform/run_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/syslog_socket.h"
#include "support/temp_dir.h"

namespace doorman {
namespace {

// A datagram socket bound where syslog would listen.
class FakeSyslog {
 public:
  explicit FakeSyslog(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and the copy stops one byte short, so the path stays terminated; a
    // longer one would be cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address),
                    sizeof address) == 0;
  }
  // Closing leaves the socket's file in place, so binding the same path again needs an unlink
  // first.
  ~FakeSyslog() { ::close(fd_); }
  bool bound() const { return bound_; }
  std::string receive() {
    char buffer[4096];
    // Does not wait: a Unix datagram is already queued when its send returns, so an empty result
    // means that none was sent.
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, n) : std::string();
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST(SyslogTest, TheRunLogSendsOneUserInfoMessage) {
  test::TempDir dir;
  const std::string path = dir.path() + "/log";
  FakeSyslog syslog(path);
  ASSERT_TRUE(syslog.bound());
  RunLog log("syslog", path);
  log.localCaller();
  log.runEnded(RunSummary{});
  const std::string got = syslog.receive();
  const std::string ident = "doorman[" + std::to_string(::getpid()) + "]: ";
  // The priority is facility times 8 plus severity: user (1) and info (6) give 14.
  ASSERT_EQ(got.rfind("<14>", 0), 0u) << got;
  const std::size_t at = got.find(ident);
  ASSERT_NE(at, std::string::npos) << got;
  // The date has a fixed width, with the day padded by a space, so any date puts the ident at
  // offset 20.
  EXPECT_EQ(at, std::string("<14>Jan  1 00:00:00 ").size());
  EXPECT_EQ(got.substr(at + ident.size()).rfind("time=", 0), 0u);
  EXPECT_EQ(got.find("port=local"), got.rfind("port=local"));
  EXPECT_NE(got.find(" result=end "), std::string::npos);
  // The line in a log file ends with LF; the syslog message must not.
  EXPECT_NE(got.back(), '\n');
  EXPECT_EQ(syslog.receive(), "") << "one message";
}

// The socket is connected when the log is made, before the sandbox takes
// the right to: a daemon that only starts listening later misses the line.
TEST(SyslogTest, TheRunLogConnectsWhenItIsMade) {
  test::TempDir dir;
  const std::string path = dir.path() + "/log";
  {
    RunLog early("syslog", path);
    FakeSyslog late(path);
    ASSERT_TRUE(late.bound());
    early.runEnded(RunSummary{});
    EXPECT_EQ(late.receive(), "");
  }
  ::unlink(path.c_str());
  FakeSyslog syslog(path);
  ASSERT_TRUE(syslog.bound());
  RunLog log("syslog", path);
  log.runEnded(RunSummary{});
  EXPECT_NE(syslog.receive(), "");
}

TEST(SyslogTest, NoDaemonLosesTheMessageQuietly) {
  test::TempDir dir;
  RunLog log("syslog", dir.path() + "/nobody-listens");
  log.runEnded(RunSummary{});
  // 200 characters do not fit a Unix socket address. The test has no expectations: it passes when
  // these calls return without crashing or throwing.
  sendToSyslog(std::string(200, 'x'), "doorman", 1, "too long a path");
}

}  // namespace
}  // namespace doorman

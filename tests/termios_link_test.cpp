// CallerLink on pseudo-terminal pairs made here: the link opens the slave,
// the test plays the caller on the master and examines the slave's settings
// through a descriptor of its own.
#include "serial/caller_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "door/failure.h"
#include "serial/port_rate.h"

namespace doorman {
namespace {

constexpr int kGuardMs = 10000;  // only so a broken link fails, not hangs

Environment fakeEnvironment(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Every byte value, then again reversed.
std::string everyByte() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  for (int i = 255; i >= 0; --i) s += static_cast<char>(i);
  return s;
}

std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  }
  return s;
}

class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(::grantpt(master_), 0);
    EXPECT_EQ(::unlockpt(master_), 0);
    char name[128] = {};
    EXPECT_EQ(::ptsname_r(master_, name, sizeof name), 0);
    path_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(slave_, 0);
  }
  ~Pty() {
    closeMaster();
    if (slave_ >= 0) ::close(slave_);
  }

  const std::string& path() const { return path_; }
  int slave() const { return slave_; }
  Environment environment(int port = 1) const {
    return fakeEnvironment({{"DOORMAN_COM" + std::to_string(port), path_}});
  }

  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  void writeMaster(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      ASSERT_GT(n, 0);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // The next `size` bytes the link sent, or fewer when none come.
  std::string readMaster(std::size_t size) {
    std::string got;
    char chunk[65536];
    while (got.size() < size) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, kGuardMs) <= 0) break;
      const ssize_t n =
          ::read(master_, chunk, std::min(sizeof chunk, size - got.size()));
      if (n <= 0) break;
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }

  termios attributes() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(slave_, &t), 0);
    return t;
  }
  void setAttributes(const termios& t) {
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &t), 0);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

void expectSameTermios(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(a.c_line, b.c_line);
  EXPECT_EQ(std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc), 0);
  EXPECT_EQ(cfgetispeed(&a), cfgetispeed(&b));
  EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
}

void expectRaw(const termios& t) {
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY |
                         BRKINT | PARMRK),
            0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

// Starting states for the slave: the kernel's cooked default, and one with
// a rate no Bxxx names, two stop bits and flow control already on.
enum class Start { kCooked, kOdd };

void prepare(Pty& pty, Start start) {
  if (start == Start::kCooked) return;
  termios t = pty.attributes();
  t.c_cflag |= CSTOPB | CRTSCTS;
  t.c_cflag &= ~CLOCAL;
  t.c_iflag |= IXOFF | IXANY;
  t.c_cc[VMIN] = 5;
  t.c_cc[VTIME] = 3;
  pty.setAttributes(t);
  ASSERT_TRUE(setPortRate(pty.slave(), 31250));
}

TEST(TermiosLinkSend, BytesArriveUnchangedOverACookedSlave) {
  const std::string cases[] = {"\n", "line\r\nnext\n\r", everyByte(),
                               pattern(3 * 1024 * 1024 + 17)};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    Pty pty;
    StopSignal stop;
    CallerLink link(pty.environment(), stop);
    link.open({1, 115200, false, ""});
    link.setCarrierWatch(1);
    std::string got;
    std::thread reader([&] { got = pty.readMaster(bytes.size()); });
    link.send(bytes);
    link.flush();
    reader.join();
    EXPECT_TRUE(got == bytes) << got.size() << " bytes arrived";
    link.close();
  }
}

TEST(TermiosLinkSend, EmptySendWritesNothing) {
  Pty pty;
  StopSignal stop;
  CallerLink link(pty.environment(), stop);
  link.open({1, 9600, false, ""});
  link.send("");
  link.send("x");
  link.flush();
  EXPECT_EQ(pty.readMaster(1), "x");
}

struct RateCase {
  std::int32_t portSpeed;
  bool ctsFlow;
  Start start;
  PortRate rate;
};

TEST(TermiosLinkOpen, MakesTheLineRaw8N1AtTheRate) {
  const RateCase cases[] = {
      {115200, 0, Start::kCooked, {115200, 115200}},
      {115200, 0, Start::kOdd, {115200, 115200}},
      {31250, 1, Start::kCooked, {31250, 31250}},
      {2400, 1, Start::kOdd, {2400, 2400}},
      {250000, 0, Start::kOdd, {250000, 250000}},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.portSpeed);
    Pty pty;
    prepare(pty, c.start);
    StopSignal stop;
    CallerLink link(pty.environment(), stop);
    link.open({1, c.portSpeed, c.ctsFlow, ""});
    const termios t = pty.attributes();
    expectRaw(t);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.ctsFlow);
    EXPECT_EQ(portRate(pty.slave()), c.rate);
    link.close();
  }
}

TEST(TermiosLinkOpen, SpeedZeroKeepsRateAndFormat) {
  for (const Start start : {Start::kCooked, Start::kOdd}) {
    Pty pty;
    prepare(pty, start);
    const termios before = pty.attributes();
    const PortRate rate = portRate(pty.slave());
    StopSignal stop;
    CallerLink link(pty.environment(), stop);
    link.open({1, 0, false, ""});
    const termios t = pty.attributes();
    expectRaw(t);
    const tcflag_t format = CSIZE | PARENB | CSTOPB;
    EXPECT_EQ(t.c_cflag & format, before.c_cflag & format);
    EXPECT_EQ(portRate(pty.slave()), rate);
    link.close();
  }
}

TEST(TermiosLinkClose, RestoresEverySettingExactly) {
  for (const Start start : {Start::kCooked, Start::kOdd}) {
    for (const std::int32_t speed : {115200, 31250, 0}) {
      SCOPED_TRACE(speed);
      Pty pty;
      prepare(pty, start);
      const termios before = pty.attributes();
      PortSettings settings;
      ASSERT_TRUE(readPortSettings(pty.slave(), settings));
      StopSignal stop;
      CallerLink link(pty.environment(), stop);
      link.open({1, speed, true, ""});
      link.send("abc");
      link.close();
      expectSameTermios(pty.attributes(), before);
      PortSettings after;
      ASSERT_TRUE(readPortSettings(pty.slave(), after));
      EXPECT_TRUE(after == settings);
    }
  }
}

TEST(TermiosLinkClose, DestructorRestoresAndCloseTwiceIsHarmless) {
  Pty pty;
  PortSettings settings;
  ASSERT_TRUE(readPortSettings(pty.slave(), settings));
  StopSignal stop;
  {
    CallerLink link(pty.environment(), stop);
    link.open({1, 57600, false, ""});
  }
  PortSettings after;
  ASSERT_TRUE(readPortSettings(pty.slave(), after));
  EXPECT_TRUE(after == settings);
  CallerLink link(pty.environment(), stop);
  link.close();  // never opened
  link.open({1, 57600, false, ""});
  link.close();
  link.close();
  ASSERT_TRUE(readPortSettings(pty.slave(), after));
  EXPECT_TRUE(after == settings);
}

TEST(TermiosLinkReceive, BytesWaitInOrderFromBeforeAndAfterOpen) {
  Pty pty;
  pty.writeMaster("before");  // still cooked: plain letters only
  StopSignal stop;
  CallerLink link(pty.environment(), stop);
  link.open({1, 19200, false, ""});
  link.setCarrierWatch(1);
  const std::string after = everyByte() + pattern(3000);
  pty.writeMaster(after);
  const std::string expected = "before" + after;
  std::string got;
  while (got.size() < expected.size() && link.poll(kGuardMs)) {
    got += static_cast<char>(link.readByte());
  }
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
  EXPECT_FALSE(link.poll(0));
  EXPECT_EQ(link.readByte(), 0);
}

TEST(TermiosLinkReceive, NothingWaiting) {
  Pty pty;
  StopSignal stop;
  CallerLink link(pty.environment(), stop);
  link.open({1, 9600, false, ""});
  EXPECT_FALSE(link.poll(0));
  EXPECT_EQ(link.readByte(), 0);
  link.setCarrierWatch(1);
  EXPECT_FALSE(link.poll(0));
  EXPECT_FALSE(link.poll(1));
}

TEST(TermiosLinkCarrier, HangUpThrowsOnceWatched) {
  Pty pty;
  StopSignal stop;
  CallerLink link(pty.environment(), stop);
  link.open({1, 38400, false, ""});
  link.setCarrierWatch(1);
  link.send("hello");
  link.flush();
  EXPECT_EQ(pty.readMaster(5), "hello");
  pty.writeMaster("k");
  ASSERT_TRUE(link.poll(kGuardMs));  // a byte waits...
  pty.closeMaster();
  EXPECT_THROW(link.poll(0), CarrierLost);  // ...and still the carrier wins
  EXPECT_THROW(link.poll(kGuardMs), CarrierLost);
  EXPECT_THROW(link.send("lost"), CarrierLost);
  EXPECT_THROW(link.send(pattern(200000)), CarrierLost);
  EXPECT_NO_THROW(link.close());
}

TEST(TermiosLinkCarrier, HangUpDuringASendDropsTheRest) {
  Pty pty;
  StopSignal stop;
  CallerLink link(pty.environment(), stop);
  link.open({1, 38400, false, ""});
  link.setCarrierWatch(1);
  // The caller reads nothing, so the send is held until the hang-up.
  std::thread hangUp([&pty] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.closeMaster();
  });
  EXPECT_THROW(link.send(pattern(4 * 1024 * 1024)), CarrierLost);
  hangUp.join();
  EXPECT_NO_THROW(link.close());
}

TEST(TermiosLinkCarrier, HangUpIsQuietUntilWatched) {
  Pty pty;
  StopSignal stop;
  CallerLink link(pty.environment(), stop);
  link.open({1, 38400, false, ""});
  pty.closeMaster();
  EXPECT_NO_THROW(link.send("dropped"));
  EXPECT_FALSE(link.poll(0));
  EXPECT_FALSE(link.poll(1));
  link.setCarrierWatch(1);
  EXPECT_THROW(link.send("x"), CarrierLost);
  EXPECT_THROW(link.poll(0), CarrierLost);
  EXPECT_NO_THROW(link.close());
}

TEST(TermiosLinkCarrier, NoUsableDeviceHasNoCarrier) {
  struct Case {
    int port;
    Environment env;
  };
  const Case cases[] = {
      {1, fakeEnvironment({{"DOORMAN_COM1", "/nonexistent/doorman-tty"}})},
      {1, fakeEnvironment({{"DOORMAN_COM1", "/dev/null"}})},  // not a tty
      {2, fakeEnvironment({{"DOORMAN_COM2", ""}})},
      {0, fakeEnvironment({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    StopSignal stop;
    CallerLink link(c.env, stop);
    link.open({static_cast<std::int16_t>(c.port), 9600, false, ""});
    EXPECT_NO_THROW(link.send("before the watch"));
    EXPECT_FALSE(link.poll(0));
    EXPECT_EQ(link.readByte(), 0);
    link.setCarrierWatch(1);
    EXPECT_THROW(link.send("x"), CarrierLost);
    EXPECT_THROW(link.poll(0), CarrierLost);
    EXPECT_NO_THROW(link.close());
  }
}

TEST(TermiosLinkPort, DeviceComesFromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> vars;
    int port;
    std::string device;
  };
  const Case cases[] = {
      {{{"DOORMAN_COM3", "/dev/pts/9"}}, 3, "/dev/pts/9"},
      {{{"DOORMAN_COM3", "/dev/pts/9"}}, 1, "/dev/ttyS0"},
      {{}, 4, "/dev/ttyS3"},
      {{{"DOORMAN_COM12", "/dev/ttyUSB1"}}, 12, "/dev/ttyUSB1"},
      {{}, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(portDevice(fakeEnvironment(c.vars), c.port), c.device);
  }
}

TEST(TermiosLinkPort, OpensThePortNamedForItsNumber) {
  Pty pty;
  StopSignal stop;
  CallerLink link(pty.environment(3), stop);
  link.open({3, 9600, false, ""});
  link.setCarrierWatch(1);
  link.send("port 3");
  link.flush();
  EXPECT_EQ(pty.readMaster(6), "port 3");
}

// Raises the stop from another thread once the link is (most likely)
// asleep; the result does not depend on when it lands.
class LateStop {
 public:
  explicit LateStop(const StopSignal& stop)
      : thread_([&stop] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          stop.raise();
        }) {}
  ~LateStop() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST(TermiosLinkStop, StopEndsAWaitingPoll) {
  Pty pty;
  StopSignal stop;
  CallerLink link(pty.environment(), stop);
  link.open({1, 9600, false, ""});
  link.setCarrierWatch(1);
  LateStop late(stop);
  EXPECT_THROW(link.poll(kGuardMs), HostStop);
}

TEST(TermiosLinkStop, StopEndsASendTheCallerDoesNotRead) {
  Pty pty;
  StopSignal stop;
  CallerLink link(pty.environment(), stop);
  link.open({1, 9600, false, ""});
  link.setCarrierWatch(1);
  LateStop late(stop);
  EXPECT_THROW(link.send(pattern(4 * 1024 * 1024)), HostStop);
}

}  // namespace
}  // namespace doorman

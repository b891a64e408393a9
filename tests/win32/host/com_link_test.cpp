// The Windows link on COM ports that are pseudo-terminals made here and
// mapped by wine (mapped_port.h): link_runner.exe drives the link a command
// at a time under wine, while the test plays the caller on the master and
// reads the port's settings in the pseudo-terminal's termios. With the
// modem-line shim preloaded into wine the port reports DCD; without it the
// port has no modem lines, and the hang-up shows in a failed read or write.
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mapped_port.h"
#include "support/descriptor_io.h"
#include "wine_run.h"

namespace doorman::test {
namespace {

// link_runner.exe under wine, asked one command at a time.
class LinkRunner {
 public:
  explicit LinkRunner(std::vector<std::string> env = {}) {
    RunOptions options = wineRun(linkRunnerExe(), {}, std::move(env));
    options.inputOpen = true;
    process_ = std::make_unique<DoorProcess>(options);
  }
  ~LinkRunner() {
    process_->writeInput("exit\n");
    process_->wait(10000);
  }
  // The runner's answer, or "no answer" after `timeoutMs`.
  std::string ask(const std::string& command, int timeoutMs = 30000) {
    process_->writeInput(command + "\n");
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      const std::string out = process_->output();
      const std::size_t end = out.find('\n', seen_);
      if (end != std::string::npos) {
        std::string line = out.substr(seen_, end - seen_);
        seen_ = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      if (process_->ended()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "no answer to " + command;
  }

 private:
  std::unique_ptr<DoorProcess> process_;
  std::size_t seen_ = 0;  // output already answered
};

std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  }
  return s;
}

std::string openCommand(const std::string& value, int speed, bool cts = false) {
  return "open " + value + " " + std::to_string(speed) + " " +
         (cts ? "1" : "0") + " 0";
}

void expectRaw8N1(const termios& t, bool cts) {
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, cts);
}

constexpr tcflag_t kFormat = CSIZE | PARENB | CSTOPB | CRTSCTS;

TEST(ComLink, OpensThePortRaw8N1AtTheRateAndPutsItBack) {
  struct Case {
    int speed;
    bool cts;
    speed_t rate;
  };
  for (const Case c : {Case{115200, false, B115200}, Case{2400, true, B2400},
                       Case{1000000, false, B1000000}}) {
    SCOPED_TRACE(c.speed);
    MappedPort port;
    const termios before = port.pty().settings();
    LinkRunner runner;
    EXPECT_EQ(runner.ask(openCommand(port.name(), c.speed, c.cts)),
              "ok runs=1")
        << "no modem lines: the port takes runs";
    const termios during = port.pty().settings();
    expectRaw8N1(during, c.cts);
    EXPECT_EQ(cfgetospeed(&during), c.rate);
    EXPECT_EQ(cfgetispeed(&during), c.rate);
    EXPECT_EQ(runner.ask("close"), "ok");
    const termios after = port.pty().settings();
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before)) << "the rate goes back";
    EXPECT_EQ(after.c_cflag & kFormat, before.c_cflag & kFormat);
  }
}

TEST(ComLink, SpeedZeroLeavesTheRateAndFormatAsTheyAre) {
  MappedPort port;
  const termios before = port.pty().settings();
  LinkRunner runner;
  EXPECT_EQ(runner.ask(openCommand(port.name(), 0)), "ok runs=1");
  const termios during = port.pty().settings();
  EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&before));
  EXPECT_EQ(during.c_cflag & (CSIZE | PARENB | CSTOPB),
            before.c_cflag & (CSIZE | PARENB | CSTOPB));
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << "raw all the same";
}

// Wine says yes to a rate it cannot set and runs at 38400: the door reads
// the rate back and takes the port for no line, as it does on Linux where
// the rate cannot be set.
TEST(ComLink, ARateThePortDoesNotTakeIsNoLine) {
  MappedPort port;
  const termios before = port.pty().settings();
  LinkRunner runner;
  const std::string opened = runner.ask(openCommand(port.name(), 31250));
  if (opened == "ok runs=1") {
    GTEST_SKIP() << "this wine sets 31250 bit/s on a pseudo-terminal "
                    "(wine 8.0 reads back 38400)";
  }
  EXPECT_EQ(opened, "ok runs=0");
  EXPECT_EQ(runner.ask("watch"), "ok");
  EXPECT_EQ(runner.ask("send 78"), "lost") << "no carrier";
  const termios after = port.pty().settings();
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(port.pty().read(1, 200), "") << "nothing was sent";
}

// All 256 byte values, 64 KiB of them, each way, and the caller's keys
// exactly as typed.
TEST(ComLink, EveryByteValueGoesBothWays) {
  MappedPort port;
  LinkRunner runner;
  ASSERT_EQ(runner.ask(openCommand(port.name(), 115200)), "ok runs=1");
  ASSERT_EQ(runner.ask("watch"), "ok");
  const std::string bytes = pattern(64 * 1024);
  std::string got;
  {
    std::jthread reader([&] { got = port.pty().read(bytes.size(), 5000); });
    EXPECT_EQ(runner.ask("pattern " + std::to_string(bytes.size())), "ok");
    EXPECT_EQ(runner.ask("flush"), "ok");
  }
  EXPECT_TRUE(got == bytes) << got.size() << " bytes arrived";
  {
    std::jthread writer([&] { port.pty().write(bytes); });
    EXPECT_EQ(runner.ask("expect " + std::to_string(bytes.size()) + " 20000"),
              "match");
  }
  port.pty().write("\x48\x69\xff\x0d\x0a\x1b\x5b\x41");
  EXPECT_EQ(runner.ask("read 8 5000"), "bytes 4869FF0D0A1B5B41");
}

// ZARNEX.SYS's port n with no DOORMAN_COM<n>: the system's own COMn.
TEST(ComLink, PortNWithoutASettingIsComN) {
  MappedPort port;
  LinkRunner runner;
  EXPECT_EQ(runner.ask("openport " + port.name().substr(3) + " 115200 0 0"),
            "ok runs=1");
  EXPECT_EQ(runner.ask("watch"), "ok");
  EXPECT_EQ(runner.ask("send 6F6E65"), "ok");
  EXPECT_EQ(runner.ask("flush"), "ok");
  EXPECT_EQ(port.pty().read(3, 3000), "one");
}

// A host's own handle ("fd:N"): the link sets it up and puts its state
// and time-outs back as they were; the handle stays the host's.
TEST(ComLink, AnInheritedHandleIsPutBackAsItWas) {
  MappedPort port;
  LinkRunner runner;
  const std::string handle = runner.ask("port " + port.name());
  ASSERT_EQ(handle.rfind("handle ", 0), 0u) << handle;
  const std::string value = "fd:" + handle.substr(7);
  // A state other than the link's: 9600 bit/s, RTS/CTS, time-outs of the
  // host's own (wine keeps 8N1 on a pseudo-terminal whatever it is asked).
  ASSERT_EQ(runner.ask("set 9600 8 0 0 1 10 20 30 40 50"), "ok");
  const std::string before = runner.ask("state");
  ASSERT_EQ(before.rfind("dcb 9600 8 0 0 1", 0), 0u) << before;
  EXPECT_EQ(runner.ask(openCommand(value, 115200)), "ok runs=1");
  const termios during = port.pty().settings();
  expectRaw8N1(during, false);
  EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B115200));
  EXPECT_EQ(runner.ask("watch"), "ok");
  EXPECT_EQ(runner.ask("send 6F6B"), "ok");
  EXPECT_EQ(runner.ask("flush"), "ok");
  EXPECT_EQ(port.pty().read(2, 3000), "ok");
  EXPECT_EQ(runner.ask("close"), "ok");
  EXPECT_EQ(runner.ask("state"), before) << "state and time-outs put back";
}

// Without modem lines the hang-up is the read that fails; with the shim
// the port reports DCD, which drops with it. Either way a pause ends at
// once, and a send after it finds no carrier.
TEST(ComLink, AHangUpIsCarrierLoss) {
  for (const bool modemLines : {false, true}) {
    SCOPED_TRACE(modemLines ? "modem lines (the shim)" : "no modem lines");
    MappedPort port;
    std::vector<std::string> env;
    if (modemLines) env.push_back("LD_PRELOAD=" + modemShim());
    LinkRunner runner(env);
    EXPECT_EQ(runner.ask(openCommand(port.name(), 115200)),
              modemLines ? "ok runs=0" : "ok runs=1")
        << "modem lines pace the port: no runs";
    ASSERT_EQ(runner.ask("watch"), "ok");
    EXPECT_EQ(runner.ask("send 507265737321"), "ok");
    EXPECT_EQ(runner.ask("flush"), "ok");
    EXPECT_EQ(port.pty().read(6, 3000), "Press!");
    EXPECT_EQ(runner.ask("poll 200").rfind("no ", 0), 0u) << "the pause waits";
    port.pty().hangUp();
    const std::string polled = runner.ask("poll 30000");
    ASSERT_EQ(polled.rfind("lost ", 0), 0u) << polled;
    EXPECT_LT(std::stoi(polled.substr(5)), 2000) << "not the pause's time";
    EXPECT_EQ(runner.ask("send 78"), "lost");
  }
}

}  // namespace
}  // namespace doorman::test

// CallerLink on pseudo-terminal pairs made here: the link opens the slave,
// the test plays the caller on the master and examines the slave's settings
// through a descriptor of its own.
#include "serial/caller_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "door/failure.h"
#include "serial/terminal.h"
#include "support/fake_environment.h"
#include "support/link_checks.h"
#include "support/pty_pair.h"
#include "support/termios2_error.h"

namespace doorman {
namespace {

using test::fakeEnvironment;
using test::hasCarrier;
using test::PtyPair;
using test::sameSettings;
using test::Termios2Error;

constexpr int kGuardMs = 10000;  // only so a broken link fails, not hangs

// Every byte value, then again reversed.
std::string everyByte() {
  // The result is 512 bytes long. It holds the bytes a cooked terminal would treat specially, such
  // as CR, LF, 0x03, 0x11 and 0x13, each met once on the way up and once on the way down.
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  for (int i = 255; i >= 0; --i) s += static_cast<char>(i);
  return s;
}

std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // The i / 251 term shifts the sequence by one every 251 bytes, so it does not simply repeat
    // every 256. Byte 250 is 1750 & 0xff = 214, and byte 251 is (1757 + 1) & 0xff = 222 where the
    // plain step would give 221. Two bytes 256 apart always differ, so a block lost or moved by
    // that distance shows up in the comparison.
    s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  }
  return s;
}

// The link's environment names the pair's slave as port `port`; the slave
// is open here too, as a host holds its line open.
Environment lineTo(PtyPair& pty, int port = 1) {
  pty.openSlave();
  // The variable name is built from the number, so port 3 gives DOORMAN_COM3. The link gets the
  // path only through this environment.
  return fakeEnvironment(
      {{"DOORMAN_COM" + std::to_string(port), pty.slavePath()}});
}

// Each group of flags is masked and compared with zero, so one flag left on is enough to fail.
// ICRNL or OPOST would rewrite line ends, and IXON would swallow 0x11 and 0x13 from the caller.
void expectRaw(const termios& t) {
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY |
                         BRKINT | PARMRK),
            0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  // With VMIN 1 and VTIME 0 a blocking read returns as soon as one byte is there and runs no
  // timer.
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

// Starting states for the slave: the kernel's cooked default, and one with
// a rate no Bxxx names (where the system sets one; else 1800), two stop
// bits and flow control already on.
enum class Start { kCooked, kOdd };

std::uint32_t oddRate() { return setsAnyRate(kernelCalls()) ? 31250 : 1800; }

void prepare(PtyPair& pty, Start start, std::uint32_t rate = oddRate()) {
  if (start == Start::kCooked) return;
  termios t = pty.settings();
  t.c_cflag |= CSTOPB | CRTSCTS;
  t.c_cflag &= ~CLOCAL;
  t.c_iflag |= IXOFF | IXANY;
  t.c_cc[VMIN] = 5;
  t.c_cc[VTIME] = 3;
  pty.setSettings(t);
  ASSERT_TRUE(setRate(kernelCalls(), pty.openSlave(), rate));
}

TEST(TermiosLinkSend, BytesArriveUnchangedOverACookedSlave) {
  // The last case is 3145745 bytes, far more than a pseudo-terminal buffers, so the send must cope
  // with a full line and partial writes.
  const std::string cases[] = {"\n", "line\r\nnext\n\r", everyByte(),
                               pattern(3 * 1024 * 1024 + 17)};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    PtyPair pty;
    StopSignal stop;
    CallerLink link(lineTo(pty), stop);
    link.open({1, 115200, false, ""});
    link.setCarrierWatch(1);
    std::string got;
    // The reader has to run beside the send: with nobody emptying the master, the large case would
    // fill the buffer and send() would wait forever.
    std::thread reader([&] { got = pty.read(bytes.size(), kGuardMs); });
    link.send(bytes);
    link.flush();
    // got is written by the reader thread, so it may be looked at only after the join.
    reader.join();
    // Comparing to a bool keeps a failure message down to a byte count; EXPECT_EQ would print both
    // strings, megabytes of them.
    EXPECT_TRUE(got == bytes) << got.size() << " bytes arrived";
    link.close();
  }
}

TEST(TermiosLinkSend, EmptySendWritesNothing) {
  PtyPair pty;
  StopSignal stop;
  CallerLink link(lineTo(pty), stop);
  link.open({1, 9600, false, ""});
  link.send("");
  // The "x" acts as a marker: had the empty send put a byte on the line, that byte would be read
  // first.
  link.send("x");
  link.flush();
  EXPECT_EQ(pty.read(1, kGuardMs), "x");
}

// One way to open the line. start is what the link finds on the slave and rate what must be read
// back afterwards, input and output speed both.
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
    PtyPair pty;
    prepare(pty, c.start);
    StopSignal stop;
    CallerLink link(lineTo(pty), stop);
    if (!isStandardRate(c.portSpeed) && !setsAnyRate(kernelCalls())) {
      // The rate cannot be set here (termios2 refused): no line.
      const termios before = pty.settings();
      link.open({1, c.portSpeed, c.ctsFlow, ""});
      EXPECT_FALSE(hasCarrier(link));
      EXPECT_TRUE(sameSettings(pty.settings(), before));
      continue;
    }
    link.open({1, c.portSpeed, c.ctsFlow, ""});
    const termios t = pty.settings();
    expectRaw(t);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.ctsFlow);
    EXPECT_EQ(portRate(kernelCalls(), pty.openSlave()), c.rate);
    link.close();
  }
}

TEST(TermiosLinkOpen, SpeedZeroKeepsRateAndFormat) {
  for (const Start start : {Start::kCooked, Start::kOdd}) {
    PtyPair pty;
    prepare(pty, start);
    const termios before = pty.settings();
    const PortRate rate = portRate(kernelCalls(), pty.openSlave());
    StopSignal stop;
    CallerLink link(lineTo(pty), stop);
    link.open({1, 0, false, ""});
    const termios t = pty.settings();
    expectRaw(t);
    const tcflag_t format = CSIZE | PARENB | CSTOPB;
    EXPECT_EQ(t.c_cflag & format, before.c_cflag & format);
    EXPECT_EQ(portRate(kernelCalls(), pty.openSlave()), rate);
    link.close();
  }
}

// Where the system refuses termios2, a standard rate is set through the
// plain calls and the line works; any other rate leaves no line, and the
// terminal as it was.
TEST(TermiosLinkOpen, WithoutTermios2OnlyAStandardRateHasALine) {
  struct Case {
    std::int32_t portSpeed;
    bool line;
  };
  for (const Case c : {Case{115200, true}, Case{0, true}, Case{31250, false}}) {
    SCOPED_TRACE(c.portSpeed);
    const Termios2Error calls(ENOSYS);
    PtyPair pty;
    prepare(pty, Start::kOdd, 1800);  // a rate such a system can hold
    const termios before = pty.settings();
    StopSignal stop;
    CallerLink link(lineTo(pty), stop, nullptr, calls);
    link.open({1, c.portSpeed, false, ""});
    if (c.line) {
      expectRaw(pty.settings());
      if (c.portSpeed > 0) {
        EXPECT_EQ(portRate(kernelCalls(), pty.openSlave()),
                  (PortRate{115200, 115200}));
      }
    }
    EXPECT_EQ(hasCarrier(link), c.line);
    EXPECT_EQ(pty.read(1, c.line ? kGuardMs : 0), c.line ? "x" : "");
    link.close();
    EXPECT_TRUE(sameSettings(pty.settings(), before));
    EXPECT_EQ(portRate(kernelCalls(), pty.openSlave()), (PortRate{1800, 1800}));
    EXPECT_GT(calls.plainCalls, 0);
  }
}

TEST(TermiosLinkClose, RestoresEverySettingExactly) {
  for (const Start start : {Start::kCooked, Start::kOdd}) {
    for (const std::int32_t speed : {115200, 31250, 0}) {
      SCOPED_TRACE(speed);
      PtyPair pty;
      prepare(pty, start);
      const termios before = pty.settings();
      TerminalSettings settings;
      ASSERT_TRUE(readSettings(kernelCalls(), pty.openSlave(), settings));
      StopSignal stop;
      CallerLink link(lineTo(pty), stop);
      link.open({1, speed, true, ""});
      link.send("abc");
      link.close();
      EXPECT_TRUE(sameSettings(pty.settings(), before));
      TerminalSettings after;
      ASSERT_TRUE(readSettings(kernelCalls(), pty.openSlave(), after));
      EXPECT_TRUE(after == settings);
    }
  }
}

TEST(TermiosLinkClose, DestructorRestoresAndCloseTwiceIsHarmless) {
  PtyPair pty;
  TerminalSettings settings;
  ASSERT_TRUE(readSettings(kernelCalls(), pty.openSlave(), settings));
  StopSignal stop;
  {
    CallerLink link(lineTo(pty), stop);
    link.open({1, 57600, false, ""});
  }
  TerminalSettings after;
  ASSERT_TRUE(readSettings(kernelCalls(), pty.openSlave(), after));
  EXPECT_TRUE(after == settings);
  CallerLink link(lineTo(pty), stop);
  link.close();  // never opened
  link.open({1, 57600, false, ""});
  link.close();
  link.close();
  ASSERT_TRUE(readSettings(kernelCalls(), pty.openSlave(), after));
  EXPECT_TRUE(after == settings);
}

TEST(TermiosLinkReceive, BytesWaitInOrderFromBeforeAndAfterOpen) {
  PtyPair pty;
  pty.write("before");  // still cooked: plain letters only
  StopSignal stop;
  CallerLink link(lineTo(pty), stop);
  // These settings must go in without flushing input. A change that discarded pending bytes, as
  // TCSAFLUSH does, would lose the "before" already waiting in the terminal.
  link.open({1, 19200, false, ""});
  link.setCarrierWatch(1);
  const std::string after = everyByte() + pattern(3000);
  pty.write(after);
  const std::string expected = "before" + after;
  std::string got;
  // readByte() is called only after poll() has reported a byte. If bytes go missing, poll()
  // returns false after the guard time, the loop ends and the comparison below fails.
  while (got.size() < expected.size() && link.poll(kGuardMs)) {
    got += static_cast<char>(link.readByte());
  }
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
  EXPECT_FALSE(link.poll(0));
  // With nothing waiting readByte() gives 0, the same value as a received NUL, so only poll() can
  // tell the two apart.
  EXPECT_EQ(link.readByte(), 0);
}

TEST(TermiosLinkReceive, NothingWaiting) {
  PtyPair pty;
  StopSignal stop;
  CallerLink link(lineTo(pty), stop);
  link.open({1, 9600, false, ""});
  EXPECT_FALSE(link.poll(0));
  EXPECT_EQ(link.readByte(), 0);
  // Watching a line whose caller is still there changes nothing: an idle poll returns false and
  // must not throw.
  link.setCarrierWatch(1);
  EXPECT_FALSE(link.poll(0));
  EXPECT_FALSE(link.poll(1));
}

TEST(TermiosLinkCarrier, HangUpThrowsOnceWatched) {
  PtyPair pty;
  StopSignal stop;
  CallerLink link(lineTo(pty), stop);
  link.open({1, 38400, false, ""});
  link.setCarrierWatch(1);
  link.send("hello");
  link.flush();
  EXPECT_EQ(pty.read(5, kGuardMs), "hello");
  pty.write("k");
  ASSERT_TRUE(link.poll(kGuardMs));  // a byte waits...
  pty.hangUp();
  EXPECT_THROW(link.poll(0), CarrierLost);  // ...and still the carrier wins
  EXPECT_THROW(link.poll(kGuardMs), CarrierLost);
  EXPECT_THROW(link.send("lost"), CarrierLost);
  // A small send and one far over the terminal's buffer must both end in the exception, with no
  // wait for room that will never come.
  EXPECT_THROW(link.send(pattern(200000)), CarrierLost);
  // The terminal may no longer accept settings after a hang-up, so close() must not let a failed
  // restore escape.
  EXPECT_NO_THROW(link.close());
}

TEST(TermiosLinkCarrier, HangUpDuringASendDropsTheRest) {
  PtyPair pty;
  StopSignal stop;
  CallerLink link(lineTo(pty), stop);
  link.open({1, 38400, false, ""});
  link.setCarrierWatch(1);
  // The caller reads nothing, so the send is held until the hang-up.
  std::thread hangUp([&pty] {
    // The delay lets the send fill the buffer first. Should the hang-up come earlier, the send
    // still throws, so the outcome does not hang on the timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.hangUp();
  });
  EXPECT_THROW(link.send(pattern(4 * 1024 * 1024)), CarrierLost);
  // EXPECT_THROW catches the exception, so the join is reached; destroying a thread that is still
  // joinable would end the whole program.
  hangUp.join();
  EXPECT_NO_THROW(link.close());
}

TEST(TermiosLinkCarrier, HangUpIsQuietUntilWatched) {
  PtyPair pty;
  StopSignal stop;
  CallerLink link(lineTo(pty), stop);
  link.open({1, 38400, false, ""});
  pty.hangUp();
  // Before the watch a lost line looks like a silent one: output is dropped and poll() reports
  // nothing.
  EXPECT_NO_THROW(link.send("dropped"));
  EXPECT_FALSE(link.poll(0));
  EXPECT_FALSE(link.poll(1));
  link.setCarrierWatch(1);
  // The hang-up happened before the watch began, yet it counts from the first call made under it.
  EXPECT_THROW(link.send("x"), CarrierLost);
  EXPECT_THROW(link.poll(0), CarrierLost);
  EXPECT_NO_THROW(link.close());
}

// A port that cannot be used does not make open() fail. The link behaves like a line whose caller
// has gone, quiet at first and throwing CarrierLost once the carrier is watched.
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

// A terminal that refuses the raw settings: the door in an orphaned
// background process group of the terminal's session, where the kernel
// answers every change of settings with EIO. Runs in a child of a child,
// whose exit code says what held.
int refusedSettingsChild(const std::string& slavePath) {
  // A new session has no controlling terminal, so the first terminal its leader opens without
  // O_NOCTTY becomes one. setsid() would fail for a group leader, which a freshly forked child is
  // not.
  if (::setsid() < 0) return 10;
  const int ctty = ::open(slavePath.c_str(), O_RDWR);  // becomes the ctty
  if (ctty < 0) return 11;
  termios before{};
  if (::tcgetattr(ctty, &before) != 0) return 12;
  // The result comes from a grandchild, which this process cannot wait for, so it travels through
  // a pipe.
  int done[2];
  if (::pipe(done) != 0) return 13;
  const pid_t middle = ::fork();
  if (middle == 0) {
    // The middle child moves into a group of its own, which is a background group because the
    // session leader's group keeps the foreground. When it exits, the grandchild's new parent lies
    // outside the session and the group is orphaned. In a group that is not orphaned, the kernel
    // would send SIGTTOU and stop the process, with no EIO to test.
    if (::setpgid(0, 0) != 0) _exit(14);
    if (::fork() != 0) _exit(0);  // the group loses its last tie here
    ::close(done[0]);
    ::usleep(100 * 1000);  // until the middle child is gone
    int code = 0;
    termios t = before;
    // This probe writes back the settings just read, so it changes nothing even if the kernel
    // accepts it. Only EIO shows that the refusal is in force.
    if (::tcsetattr(ctty, TCSANOW, &t) == 0 || errno != EIO) {
      code = 20;  // the kernel took the settings: nothing to show here
    } else {
      StopSignal stop;
      CallerLink link(fakeEnvironment({{"DOORMAN_COM1", slavePath}}), stop);
      link.open({1, 9600, false, ""});
      link.setCarrierWatch(1);
      termios after{};
      ::tcgetattr(ctty, &after);
      if (!sameSettings(after, before)) code = 1;
      try {
        link.send("x");
        code = 2;  // a line with no carrier refuses every send
      } catch (const CarrierLost&) {
      }
      link.close();
      ::tcgetattr(ctty, &after);
      if (!sameSettings(after, before)) code = 3;
    }
    // One byte carries the code. A later failed check overwrites an earlier one, so 3 can hide 1
    // or 2.
    const char c = static_cast<char>(code);
    [[maybe_unused]] ssize_t n = ::write(done[1], &c, 1);
    // _exit leaves without running the test program's exit handlers or flushing stdio buffers
    // copied by the fork.
    _exit(0);
  }
  ::close(done[1]);
  ::waitpid(middle, nullptr, 0);
  // The 15 stays if no byte arrives. This process has closed its own write end, so the read sees
  // end of file when the writers are gone and does not block.
  char code = 15;
  [[maybe_unused]] ssize_t n = ::read(done[0], &code, 1);
  return code;
}

TEST(TermiosLinkOpen, ALineThatRefusesTheSettingsHasNoCarrier) {
  PtyPair pty;
  const termios before = pty.settings();
  // Assertions in a forked child would not reach this process's test results, so the child reports
  // by exit status alone.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(refusedSettingsChild(pty.slavePath()));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 20) GTEST_SKIP() << "the kernel took the settings";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: settings changed, 2: a send went out, 3: not restored at close";
  // The last look is taken from outside the session, through the master, after the processes that
  // tried to change the line have finished.
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST(TermiosLinkPort, DeviceComesFromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> vars;
    int port;
    std::string device;
  };
  // A variable counts for its own port number only. Without one, port N falls back to
  // /dev/ttyS(N-1), so port 4 gives /dev/ttyS3.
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
  PtyPair pty;
  StopSignal stop;
  // Only DOORMAN_COM3 leads to this terminal, so the text can arrive only if open() looks up the
  // number it was given.
  CallerLink link(lineTo(pty, 3), stop);
  link.open({3, 9600, false, ""});
  link.setCarrierWatch(1);
  link.send("port 3");
  link.flush();
  EXPECT_EQ(pty.read(6, kGuardMs), "port 3");
}

// Raises the stop from another thread once the link is (most likely)
// asleep; the result does not depend on when it lands.
class LateStop {
 public:
  // The thread keeps a reference to the signal, so a LateStop must be declared after its
  // StopSignal: it is then destroyed first, and its destructor joins the thread while the signal
  // still exists.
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
  PtyPair pty;
  StopSignal stop;
  CallerLink link(lineTo(pty), stop);
  link.open({1, 9600, false, ""});
  link.setCarrierWatch(1);
  LateStop late(stop);
  // No byte ever comes, so without the stop this poll would return false after the guard time and
  // the test would fail.
  EXPECT_THROW(link.poll(kGuardMs), HostStop);
}

TEST(TermiosLinkStop, StopEndsASendTheCallerDoesNotRead) {
  PtyPair pty;
  StopSignal stop;
  CallerLink link(lineTo(pty), stop);
  link.open({1, 9600, false, ""});
  link.setCarrierWatch(1);
  LateStop late(stop);
  // Nobody reads the master, so the send cannot finish by itself; only the stop can end its wait
  // for room.
  EXPECT_THROW(link.send(pattern(4 * 1024 * 1024)), HostStop);
}

}  // namespace
}  // namespace doorman

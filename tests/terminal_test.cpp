// The terminal layer on pseudo-terminal pairs made here, through the
// kernel's calls and through calls whose termios2 fails, as on a system
// that refuses it.
#include "serial/terminal.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "support/pty_pair.h"
#include "support/termios2_error.h"

namespace doorman {
namespace {

using test::PtyPair;
using test::sameSettings;
using test::Termios2Error;

// Input 1200 and output 2400 bit/s, two stop bits, flow control and a
// cooked line: a state a system without termios2 can hold too.
void prepare(PtyPair& pty) {
  termios t = pty.settings();
  t.c_cflag |= CSTOPB | CRTSCTS;
  t.c_cflag &= ~CLOCAL;
  t.c_iflag |= IXOFF;
  t.c_cc[VMIN] = 5;
  ::cfsetspeed(&t, B2400);
  // The input rate in CIBAUD, which the C library does not set apart.
  t.c_cflag = (t.c_cflag & ~CIBAUD) | B1200 * (CIBAUD / CBAUD);
  pty.setSettings(t);
}

void expectRaw8N1(const termios& t, bool ctsFlow) {
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, ctsFlow);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

// Where termios2 works, any rate is set; where it is refused, the plain
// calls set the standard rates and no other, and either way the settings
// go back bit for bit.
TEST(Terminal, FallsBackToTheStandardRatesWhereTermios2IsRefused) {
  // 0: the kernel's own calls, which refuse termios2 only under such an
  // emulator.
  for (const int refusal : {0, ENOSYS, EINVAL, ENOTTY}) {
    SCOPED_TRACE(std::strerror(refusal));
    const auto fake =
        refusal ? std::make_unique<Termios2Error>(refusal) : nullptr;
    const TerminalCalls& calls = fake ? *fake : kernelCalls();
    const bool whole = !fake && setsAnyRate(kernelCalls());
    EXPECT_EQ(setsAnyRate(calls), whole);
    PtyPair pty;
    prepare(pty);
    const int fd = pty.openSlave();
    const termios before = pty.settings();
    TerminalSettings exact;
    ASSERT_TRUE(readSettings(kernelCalls(), fd, exact));

    TerminalSettings saved;
    ASSERT_TRUE(readSettings(calls, fd, saved));
    EXPECT_EQ(saved.termios2, whole);
    // An emulator may drop CIBAUD on its way to the kernel: input follows.
    const bool split = (before.c_cflag & CIBAUD) != 0;
    EXPECT_EQ(portRate(calls, fd), (PortRate{split ? 1200u : 2400u, 2400}));

    ASSERT_TRUE(makeRaw(calls, fd, 115200, true));
    const termios raw = pty.settings();
    expectRaw8N1(raw, true);
    EXPECT_EQ(portRate(calls, fd), (PortRate{115200, 115200}));
    EXPECT_EQ(portRate(kernelCalls(), fd), (PortRate{115200, 115200}));

    // A rate outside the table: set, or refused with nothing changed.
    EXPECT_EQ(makeRaw(calls, fd, 31250, false), whole);
    EXPECT_EQ(setRate(calls, fd, 250000), whole);
    if (whole) {
      EXPECT_EQ(portRate(calls, fd), (PortRate{250000, 250000}));
    } else {
      EXPECT_TRUE(sameSettings(pty.settings(), raw));
      if (fake) {
        EXPECT_GT(fake->plainCalls, 0);
      }
    }

    ASSERT_TRUE(writeSettings(calls, fd, saved));
    EXPECT_TRUE(sameSettings(pty.settings(), before));
    TerminalSettings after;
    ASSERT_TRUE(readSettings(kernelCalls(), fd, after));
    EXPECT_TRUE(after == exact);
  }
}

// Any other failure of TCGETS2 is the device's: no fallback, nothing set.
TEST(Terminal, OtherTermios2FailuresAreTheDevicesOwn) {
  for (const int error : {EIO, EBADF, EPERM}) {
    SCOPED_TRACE(std::strerror(error));
    const Termios2Error calls(error);
    PtyPair pty;
    prepare(pty);
    const int fd = pty.openSlave();
    const termios before = pty.settings();
    TerminalSettings saved;
    EXPECT_FALSE(readSettings(calls, fd, saved));
    EXPECT_FALSE(makeRaw(calls, fd, 9600, false));
    EXPECT_FALSE(setRate(calls, fd, 9600));
    EXPECT_EQ(portRate(calls, fd), PortRate{});
    EXPECT_EQ(calls.plainCalls, 0);
    EXPECT_TRUE(sameSettings(pty.settings(), before));
    EXPECT_TRUE(setsAnyRate(calls));  // no refusal seen
  }
}

TEST(Terminal, StandardRatesAreTheTable) {
  for (const std::int64_t rate : {50, 134, 9600, 38400, 57600, 4000000}) {
    EXPECT_TRUE(isStandardRate(rate)) << rate;
  }
  for (const std::int64_t rate : {0, -9600, 49, 31250, 250000, 4000001}) {
    EXPECT_FALSE(isStandardRate(rate)) << rate;
  }
}

}  // namespace
}  // namespace doorman

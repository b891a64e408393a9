/*
 * Reads, edits and writes back a terminal's settings, and asks a device for its modem lines,
 * output queue and hang-up state. Settings travel in termios2's layout with a flag for the ioctl
 * pair that read them, and the same pair must write them. Each change to a device's settings is
 * one read, an edit in memory and one write, so what the edit leaves alone survives. The ioctls go
 * through the TerminalCalls passed in, while open, poll and close go straight to the system.
 */
#include "serial/terminal.h"

// The kernel's own structs and requests: <termios.h> cannot be included
// beside them, and the layer needs termios2.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace doorman {

namespace {

int call(int fd, unsigned long request, const void* arg) {
  return ::ioctl(fd, request, arg) == 0 ? 0 : errno;
}

// Searched both ways: rate to code when setting, code to rate when reading without termios2. B0,
// the hang-up code, is left out and so reads as rate 0.
constexpr std::pair<std::uint32_t, tcflag_t> kRates[] = {
    {50, B50},           {75, B75},           {110, B110},
    {134, B134},         {150, B150},         {200, B200},
    {300, B300},         {600, B600},         {1200, B1200},
    {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},
    {460800, B460800},   {500000, B500000},   {576000, B576000},
    {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000},
    {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

std::optional<tcflag_t> rateCode(std::int64_t rate) {
  for (const auto& [bps, code] : kRates) {
    if (bps == rate) return code;
  }
  return std::nullopt;
}

// Gives 0 for a code outside the table, such as BOTHER, whose number plain termios does not carry.
std::uint32_t rateOf(tcflag_t code) {
  for (const auto& [bps, c] : kRates) {
    if (c == code) return bps;
  }
  return 0;
}

// How the kernel interface says it has no termios2 (an emulator that does
// not know the request, or a kernel without it); any other failure is the
// device's own.
bool refusesTermios2(int error) {
  return error == ENOSYS || error == EINVAL || error == ENOTTY;
}

// The settings in termios2's layout either way: termios is its prefix, all
// but the two speeds, which stay 0 when read without termios2.
struct Settings {
  termios2 t{};
  bool whole = true;  // read through termios2
};

// Saved settings are copied whole into the opaque bytes and must fit there; the equal c_cc sizes
// let get and set copy that array in one piece.
static_assert(sizeof(termios2) <= sizeof(TerminalSettings::bytes));
static_assert(sizeof(termios::c_cc) == sizeof(termios2::c_cc));

// Falls back to plain termios only when the interface refuses termios2; a device error such as EIO
// is returned at once. s.whole records the way taken, and set follows it.
int get(const TerminalCalls& calls, int fd, Settings& s) {
  s = {};
  const int error = calls.getWhole(fd, &s.t);
  if (error == 0 || !refusesTermios2(error)) return error;
  termios plain{};
  if (const int e = calls.getPlain(fd, &plain); e != 0) return e;
  s.whole = false;
  s.t.c_iflag = plain.c_iflag;
  s.t.c_oflag = plain.c_oflag;
  s.t.c_cflag = plain.c_cflag;
  s.t.c_lflag = plain.c_lflag;
  s.t.c_line = plain.c_line;
  std::memcpy(s.t.c_cc, plain.c_cc, sizeof plain.c_cc);
  return 0;
}

bool set(const TerminalCalls& calls, int fd, const Settings& s) {
  if (s.whole) return calls.setWhole(fd, &s.t) == 0;
  // The two speed fields are dropped on this path, so the rate goes out only as the code bits in
  // c_cflag.
  termios plain{};
  plain.c_iflag = s.t.c_iflag;
  plain.c_oflag = s.t.c_oflag;
  plain.c_cflag = s.t.c_cflag;
  plain.c_lflag = s.t.c_lflag;
  plain.c_line = s.t.c_line;
  std::memcpy(plain.c_cc, s.t.c_cc, sizeof plain.c_cc);
  return calls.setPlain(fd, &plain) == 0;
}

// Both directions at `rate`: its code where the table has one, else
// BOTHER and the number, which only termios2 carries.
bool putRate(Settings& s, std::uint32_t rate) {
  const std::optional<tcflag_t> code = rateCode(rate);
  // Refused before anything in s changes.
  if (!code && !s.whole) return false;
  s.t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CIBAUD);
  // For 9600 the output bits get B9600 and the input bits stay 0, which makes input follow output.
  // For 12345 both hold BOTHER, and the kernel takes the number from c_ispeed and c_ospeed.
  s.t.c_cflag |= code ? *code : BOTHER | (BOTHER << IBSHIFT);
  s.t.c_ispeed = rate;
  s.t.c_ospeed = rate;
  return true;
}

}  // namespace

int TerminalCalls::getWhole(int fd, void* t) const {
  return call(fd, TCGETS2, t);
}

int TerminalCalls::setWhole(int fd, const void* t) const {
  return call(fd, TCSETS2, t);
}

int TerminalCalls::getPlain(int fd, void* t) const {
  return call(fd, TCGETS, t);
}

int TerminalCalls::setPlain(int fd, const void* t) const {
  return call(fd, TCSETS, t);
}

int TerminalCalls::control(int fd, unsigned long request, int* value) const {
  return call(fd, request, value);
}

const TerminalCalls& kernelCalls() {
  static const TerminalCalls kernel;
  return kernel;
}

int openPath(const std::string& path) {
  if (path.empty()) return -1;
  // O_NONBLOCK also keeps the open itself from waiting for carrier on a modem line; O_CLOEXEC
  // keeps the descriptor from programs started by exec.
  return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

bool readSettings(const TerminalCalls& calls, int fd, TerminalSettings& saved) {
  Settings s;
  if (get(calls, fd, s) != 0) return false;
  // Zeroes the bytes behind the termios2 part too, so that two copies of the same settings compare
  // equal.
  saved = TerminalSettings{};
  std::memcpy(saved.bytes.data(), &s.t, sizeof s.t);
  saved.termios2 = s.whole;
  return true;
}

// saved must have been filled by readSettings: a default one would send all-zero flags through
// plain termios, and their rate code B0 drops the modem lines.
bool writeSettings(const TerminalCalls& calls, int fd,
                   const TerminalSettings& saved) {
  Settings s;
  std::memcpy(&s.t, saved.bytes.data(), sizeof s.t);
  s.whole = saved.termios2;
  return set(calls, fd, s);
}

// Changes only the saved copy; the device sees it when writeSettings puts that copy back.
void keepLinesOnClose(TerminalSettings& saved) {
  termios2 t;
  std::memcpy(&t, saved.bytes.data(), sizeof t);
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  std::memcpy(saved.bytes.data(), &t, sizeof t);
}

// The device is written once, at the very end, so a rate that putRate refuses leaves it as it was.
bool makeRaw(const TerminalCalls& calls, int fd, std::int32_t rate,
             bool ctsFlow) {
  Settings s;
  if (get(calls, fd, s) != 0) return false;
  termios2& t = s.t;
  // With these off, input bytes arrive unchanged: no CR turned into LF, no XON or XOFF taken out,
  // no eighth bit stripped.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK |
                                      INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IUCLC | IXON | IXANY | IXOFF | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON |
                                      ISIG | IEXTEN | XCASE | TOSTOP);
  t.c_cflag |= CREAD | CLOCAL;
  if (ctsFlow) {
    t.c_cflag |= CRTSCTS;
  } else {
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (rate > 0) {
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR |
                                        CSTOPB);
    t.c_cflag |= CS8;
    if (!putRate(s, static_cast<std::uint32_t>(rate))) return false;
  }
  return set(calls, fd, s);
}

bool setRate(const TerminalCalls& calls, int fd, std::uint32_t rate) {
  Settings s;
  // The order matters: nothing is written when the read fails or the rate cannot be expressed.
  return get(calls, fd, s) == 0 && putRate(s, rate) && set(calls, fd, s);
}

PortRate portRate(const TerminalCalls& calls, int fd) {
  Settings s;
  if (get(calls, fd, s) != 0) return {};
  if (s.whole) {
    return {static_cast<std::uint32_t>(s.t.c_ispeed),
            static_cast<std::uint32_t>(s.t.c_ospeed)};
  }
  // Input at code 0 follows the output rate.
  const std::uint32_t output = rateOf(s.t.c_cflag & CBAUD);
  // The input code sits IBSHIFT bits above the output code. With B9600 below and 0 here, both
  // rates come out as 9600.
  const tcflag_t input = (s.t.c_cflag >> IBSHIFT) & CBAUD;
  return {input == 0 ? output : rateOf(input), output};
}

bool setsAnyRate(const TerminalCalls& calls) {
  const int fd = ::open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;
  termios2 t{};
  const int error = calls.getWhole(fd, &t);
  ::close(fd);
  // Success gives error 0, which is no refusal, so it answers true just as an unrelated device
  // error does.
  return !refusesTermios2(error);
}

bool isStandardRate(std::int64_t rate) { return rateCode(rate).has_value(); }

bool readModemLines(const TerminalCalls& calls, int fd, int& lines) {
  return calls.control(fd, TIOCMGET, &lines) == 0;
}

// Replaces the settable lines as a whole: DTR or RTS missing from lines is dropped, whereas
// raiseDtrRts only adds its two.
void writeModemLines(const TerminalCalls& calls, int fd, int lines) {
  calls.control(fd, TIOCMSET, &lines);
}

void raiseDtrRts(const TerminalCalls& calls, int fd) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  calls.control(fd, TIOCMBIS, &lines);
}

// A device that cannot report its lines gives false as well, so false means lost carrier only
// where readModemLines succeeds.
bool dcdUp(const TerminalCalls& calls, int fd) {
  int lines = 0;
  return readModemLines(calls, fd, lines) && (lines & TIOCM_CD) != 0;
}

int outputQueued(const TerminalCalls& calls, int fd) {
  int queued = 0;
  if (calls.control(fd, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

bool hungUp(int fd, bool socket) {
  const short also = socket ? POLLRDHUP : 0;
  // POLLHUP, POLLERR and POLLNVAL are reported unasked; only POLLRDHUP has to be requested. For a
  // device also is 0 and adds nothing to the mask below.
  pollfd p{fd, also, 0};
  // A failed poll says nothing about the line, so it does not count as a hang-up.
  if (::poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL | also)) != 0;
}

}  // namespace doorman

// The terminal layer: the caller's line as a terminal device. Each function
// is a call or two on the device and reports only whether it took them.
//
// Settings go through termios2, which carries the rate as a number, so any
// rate can be set and the whole settings put back bit for bit. Where the
// kernel interface refuses termios2 (TCGETS2 answered with ENOSYS, EINVAL
// or ENOTTY, as some emulators do), the plain termios calls stand in: the
// settings still go back bit for bit, but only a rate of the standard
// table (50 to 4,000,000 bit/s, B50...B4000000) can be set there.
//
// Every device call goes through TerminalCalls, the kernel's by default,
// so that a test can stand in for any of them (termios2 refused, say).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace doorman {

class TerminalCalls {
 public:
  virtual ~TerminalCalls() = default;
  // Each is one ioctl: 0 when the device took it, else the errno it gave.
  // The settings are the kernel's own structs (asm/termbits.h), which
  // <termios.h> does not name: termios2 for TCGETS2 and TCSETS2, termios
  // for TCGETS and TCSETS.
  virtual int getWhole(int fd, void* termios2) const;
  virtual int setWhole(int fd, const void* termios2) const;
  virtual int getPlain(int fd, void* termios) const;
  virtual int setPlain(int fd, const void* termios) const;
  // The modem lines and the output queue: TIOCMGET, TIOCMSET, TIOCMBIS,
  // TIOCOUTQ.
  virtual int control(int fd, unsigned long request, int* value) const;
};

// The kernel's calls.
const TerminalCalls& kernelCalls();

// A terminal's complete settings, rates included, as opaque bytes.
struct TerminalSettings {
  std::array<unsigned char, 64> bytes{};
  bool termios2 = false;  // read through termios2, and so written back
  bool operator==(const TerminalSettings&) const = default;
};

struct PortRate {
  std::uint32_t input = 0;  // bits per second
  std::uint32_t output = 0;
  bool operator==(const PortRate&) const = default;
};

// A device by path, read and write, non-blocking, never the controlling
// terminal; -1 when it cannot be opened (or the path is empty).
int openPath(const std::string& path);

bool readSettings(const TerminalCalls& calls, int fd, TerminalSettings& saved);
// Applies at once: waits for no output and flushes nothing.
bool writeSettings(const TerminalCalls& calls, int fd,
                   const TerminalSettings& saved);
// Clears HUPCL, so the last close of the device keeps DTR up.
void keepLinesOnClose(TerminalSettings& saved);

// Raw bytes both ways, VMIN 1 / VTIME 0, CLOCAL on (the door watches DCD
// itself), RTS/CTS on or off. A rate above 0 also sets 8N1 and both
// directions to it; 0 or less keeps the rate and the character format.
// False when the device refuses, or the rate cannot be set there.
bool makeRaw(const TerminalCalls& calls, int fd, std::int32_t rate,
             bool ctsFlow);
// Sets both directions to `rate` bits per second and nothing else.
bool setRate(const TerminalCalls& calls, int fd, std::uint32_t rate);
// The rates in effect; zeros when the device does not say.
PortRate portRate(const TerminalCalls& calls, int fd);
// Whether this system sets a rate outside the standard table: false only
// where the kernel interface refuses termios2. Asked of a pseudo-terminal
// of its own, so no line is touched; true when it cannot tell.
bool setsAnyRate(const TerminalCalls& calls);
bool isStandardRate(std::int64_t rate);

// The modem lines (TIOCM_* bits); false where the device has none.
bool readModemLines(const TerminalCalls& calls, int fd, int& lines);
void writeModemLines(const TerminalCalls& calls, int fd, int lines);
void raiseDtrRts(const TerminalCalls& calls, int fd);
// Carrier detect on a device with modem lines.
bool dcdUp(const TerminalCalls& calls, int fd);
// Bytes still in the device's output queue; 0 when it keeps none.
int outputQueued(const TerminalCalls& calls, int fd);

// A pseudo-terminal whose other side closed (or a device gone) says so; a
// socket also when the other side will send no more (`socket` true).
bool hungUp(int fd, bool socket = false);

}  // namespace doorman

// The kernel's own view of a terminal's settings (termios2), which carries
// the line rate as a number: it sets any rate, standard or not, and copies
// the whole settings so they can be put back bit for bit. Kept apart from
// the termios code because <asm/termbits.h> and <termios.h> cannot be
// included together; every call is one ioctl on `fd` and reports only
// whether the device took it.
#pragma once

#include <array>
#include <cstdint>

namespace doorman {

// A terminal's complete settings, speeds included, as opaque bytes.
struct PortSettings {
  std::array<unsigned char, 64> bytes{};
  bool operator==(const PortSettings&) const = default;
};

struct PortRate {
  std::uint32_t input = 0;  // bits per second
  std::uint32_t output = 0;
  bool operator==(const PortRate&) const = default;
};

bool readPortSettings(int fd, PortSettings& settings);
// Applies at once: waits for no output and flushes nothing.
bool writePortSettings(int fd, const PortSettings& settings);
// Clears HUPCL, so the last close of the device keeps DTR up.
void keepLinesOnClose(PortSettings& settings);
// Sets both directions to `rate` bits per second and nothing else.
bool setPortRate(int fd, std::uint32_t rate);
// The rates in effect; zeros when the device does not say.
PortRate portRate(int fd);

}  // namespace doorman

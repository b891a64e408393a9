/*
 * Reads, changes and writes a terminal's settings through the kernel's own structure.
 * readPortSettings packs it into PortSettings, keepLinesOnClose edits such a copy without touching
 * the device, and writePortSettings puts the copy back; setPortRate and portRate work on the
 * device directly.
 */
#include "serial/port_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

namespace doorman {

namespace {

// termios2 where the architecture has it; elsewhere the kernel's termios
// already holds the speeds.
#ifdef TCGETS2
using KernelTermios = termios2;
constexpr unsigned long kGet = TCGETS2;
constexpr unsigned long kSet = TCSETS2;
#else
using KernelTermios = termios;
constexpr unsigned long kGet = TCGETS;
constexpr unsigned long kSet = TCSETS;
#endif

// A larger structure would overrun the bytes in the memcpy calls below.
static_assert(sizeof(KernelTermios) <= sizeof(PortSettings::bytes));

KernelTermios unpack(const PortSettings& settings) {
  KernelTermios t;
  std::memcpy(&t, settings.bytes.data(), sizeof t);
  return t;
}

void pack(const KernelTermios& t, PortSettings& settings) {
  // Zeroed first, so the bytes past the structure match in any two copies and cannot upset
  // operator==.
  settings = PortSettings{};
  std::memcpy(settings.bytes.data(), &t, sizeof t);
}

bool get(int fd, KernelTermios& t) { return ::ioctl(fd, kGet, &t) == 0; }

}  // namespace

bool readPortSettings(int fd, PortSettings& settings) {
  KernelTermios t;
  if (!get(fd, t)) return false;
  pack(t, settings);
  return true;
}

bool writePortSettings(int fd, const PortSettings& settings) {
  const KernelTermios t = unpack(settings);
  return ::ioctl(fd, kSet, &t) == 0;
}

void keepLinesOnClose(PortSettings& settings) {
  KernelTermios t = unpack(settings);
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  pack(t, settings);
}

bool setPortRate(int fd, std::uint32_t rate) {
#if defined(BOTHER) && defined(TCGETS2)
  KernelTermios t;
  if (!get(fd, t)) return false;
  // The output rate sits in the CBAUD bits, the input rate in the same bits IBSHIFT higher. BOTHER
  // in both makes the kernel read c_ospeed and c_ispeed as plain numbers, so 12345 can be asked
  // for just like 9600.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = rate;
  t.c_ospeed = rate;
  return ::ioctl(fd, kSet, &t) == 0;
#else
  (void)fd;
  (void)rate;
  return false;
#endif
}

PortRate portRate(int fd) {
  KernelTermios t;
  if (!get(fd, t)) return {};
  return {static_cast<std::uint32_t>(t.c_ispeed),
          static_cast<std::uint32_t>(t.c_ospeed)};
}

}  // namespace doorman

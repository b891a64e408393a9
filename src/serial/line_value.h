// What the value of DOORMAN_COM<n> (or the line a drop file names) says the
// caller's line is. Pure text work, no system call: a companion tool can
// describe a value without opening anything.
//
//   a path           the terminal device at that path
//   stdio            receive on descriptor 0, send on descriptor 1
//   fd:N             the inherited descriptor N (3 or more), both ways
//   tcp:HOST:PORT    a TCP connection the door opens; HOST is an IPv4
//                    address, an IPv6 address in brackets or a name
//
// Each may end in ",telnet", ",utf8" and ",pace" or ",pace=N"
// (pace_option.h), in any order. A value that
// cannot be used parses as kUnusable with the reason in plain words; the
// link treats it as a line with no carrier.
#pragma once

#include <string>
#include <string_view>

#include "serial/pace_option.h"

namespace doorman {

enum class LineKind { kDevice, kStdio, kDescriptor, kTcp, kUnusable };

struct LineValue {
  LineKind kind = LineKind::kUnusable;
  std::string device;   // kDevice: the path
  int descriptor = -1;  // kDescriptor: N
  std::string host;     // kTcp: without brackets
  int port = 0;         // kTcp: 1 to 65535
  bool telnet = false;  // the bytes on the line are telnet
  bool utf8 = false;    // high bytes go out as UTF-8 of their PC glyph
  PaceOption pace;      // sent no faster than a modem line at a speed
  std::string problem;  // kUnusable: why
  bool operator==(const LineValue&) const = default;
};

LineValue parseLineValue(std::string_view value);

// One line of plain words: the kind, what it reaches and the options, or
// why the value cannot be used.
std::string describeLineValue(const LineValue& line);

}  // namespace doorman

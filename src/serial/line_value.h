// What the value of DOORMAN_COM<n> (or the line a drop file names) says the
// caller's line is. Pure text work, no system call: a companion tool can
// describe a value without opening anything.
//
//   a path           the terminal device at that path
//   stdio            receive on descriptor 0, send on descriptor 1
//   fd:N             the inherited descriptor N (3 or more), both ways
//   tcp:HOST:PORT    a TCP connection the door opens; HOST is an IPv4
//                    address, an IPv6 address in brackets or a name
//   unix:PATH        a connection the door opens to a Unix stream socket
//
// The kinds the door connects to (tcp:, unix:) are listed in
// connect_kind.h, each with a file pair of its own.
//
// Each may end in ",telnet", ",utf8" and ",pace" or ",pace=N"
// (pace_option.h), in any order. A value that cannot be used parses as
// kUnusable with the reason in plain words; the link treats it as a line
// with no carrier.
#pragma once

#include <string>
#include <string_view>

#include "serial/pace_option.h"

namespace doorman {

struct ConnectKind;

enum class LineKind { kDevice, kStdio, kDescriptor, kConnection, kUnusable };

struct LineValue {
  LineKind kind = LineKind::kUnusable;
  std::string device;   // kDevice: the path
  int descriptor = -1;  // kDescriptor: N
  const ConnectKind* connect = nullptr;  // kConnection: which kind
  std::string address;  // kConnection: a host without brackets, or a path
  int port = 0;         // kConnection: a TCP port, 1 to 65535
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

// For the kinds' parsers: `text` in double quotes, and whether `text` is
// decimal digits only, within [low, high].
std::string inQuotes(std::string_view text);
bool wholeNumber(std::string_view text, long long low, long long high,
                 long long& value);

}  // namespace doorman

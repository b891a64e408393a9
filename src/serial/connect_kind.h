// A line the door opens itself by connecting to what the value names:
// "tcp:HOST:PORT", "unix:PATH". Each such kind has a file pair of its own
// that defines one ConnectKind, with its connection in a file of each
// system's (tcp_line-posix.cpp, tcp_line-win32.cpp), and connect_kind.cpp
// lists them: the value's parser, its description, the link and the check
// find them there.
#pragma once

#include <string>
#include <string_view>

namespace doorman {

struct LineValue;
// This system's open line and the host's stop (line_channel.h and
// stop_signal.h of the system's own adapters): the grammar of the kinds
// is shared, their connections are per system.
struct Channel;
class StopSignal;

struct ConnectKind {
  std::string_view name;    // the check's word for it, e.g. "tcp"
  std::string_view prefix;  // what the value starts with, e.g. "tcp:"
  // Pure: reads what follows the prefix (the options taken off) into
  // line.address and line.port; why it cannot be used, or empty.
  std::string (*parse)(std::string_view text, LineValue& line);
  // Pure: what the line reaches, in plain words, without the options.
  std::string (*describe)(const LineValue& line);
  // Pure: the value without options, as parse reads it back.
  std::string (*write)(const LineValue& line);
  // The connection, made within kConnectMs; none when it cannot be made.
  // Throws HostStop when the host stops the door meanwhile.
  Channel (*connect)(const LineValue& line, const StopSignal& stop);
};

// The kind whose prefix `value` starts with, or null.
const ConnectKind* connectKindOf(std::string_view value);

}  // namespace doorman

// Telnet on the caller's line, as far as a door that never negotiates
// needs it. The host has negotiated the session already; the door keeps
// the protocol out of the caller's keys and out of the way of its own
// bytes. Pure: bytes in, bytes out.
//
// Received: IAC IAC is one data byte 0xFF; IAC WILL/WONT/DO/DONT and their
// option byte are dropped; IAC SB ... IAC SE is dropped whole, however long,
// in constant memory; any other IAC command is dropped; CR LF and CR NUL
// each give one CR. A sequence may be split across reads at any byte.
// Sent: every 0xFF is doubled, nothing else changes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace doorman {

class TelnetReceiver {
 public:
  // Filters `size` bytes in place; returns how many data bytes are left
  // at the front of `bytes`.
  std::size_t filter(unsigned char* bytes, std::size_t size);

 private:
  enum class State {
    kData,
    kCr,          // a CR was data; LF or NUL right after it goes
    kIac,         // IAC seen
    kOption,      // WILL/WONT/DO/DONT seen: the option byte goes
    kSub,         // inside SB: everything goes
    kSubIac,      // IAC inside SB: SE ends it
  };
  State state_ = State::kData;
};

// Appends `bytes` to `out` with every 0xFF doubled.
void appendTelnetData(std::string_view bytes, std::string& out);

}  // namespace doorman

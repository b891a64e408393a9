#include "serial/telnet_filter.h"

#include <algorithm>
#include <cstring>

namespace doorman {

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';

}  // namespace

std::size_t TelnetReceiver::filter(unsigned char* bytes, std::size_t size) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = bytes[i];
    switch (state_) {
      case State::kCr:
        state_ = State::kData;
        if (b == kLf || b == 0) break;
        [[fallthrough]];
      case State::kData:
        if (b == kIac) {
          state_ = State::kIac;
        } else {
          bytes[kept++] = b;
          if (b == kCr) state_ = State::kCr;
        }
        break;
      case State::kIac:
        if (b == kIac) {
          bytes[kept++] = kIac;
          state_ = State::kData;
        } else if (b >= kWill && b <= kDont) {
          state_ = State::kOption;
        } else if (b == kSb) {
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // NOP, GA, AYT, ...: a command alone
        }
        break;
      case State::kOption:
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        // IAC SE ends the subnegotiation; IAC IAC is data within it.
        state_ = b == kSe ? State::kData : State::kSub;
        break;
    }
  }
  return kept;
}

void appendTelnetData(std::string_view bytes, std::string& out) {
  const auto iac = static_cast<char>(kIac);
  // Most lines hold no 0xFF: one memchr finds that out.
  const void* first = std::memchr(bytes.data(), iac, bytes.size());
  if (first == nullptr) {
    out.append(bytes);
    return;
  }
  const auto* from = static_cast<const char*>(first);
  const std::size_t doubled = static_cast<std::size_t>(
      std::count(from, bytes.data() + bytes.size(), iac));
  const std::size_t at = out.size();
  out.resize(at + bytes.size() + doubled);
  char* p = out.data() + at;
  for (const char c : bytes) {
    *p++ = c;
    if (c == iac) *p++ = iac;
  }
}

}  // namespace doorman

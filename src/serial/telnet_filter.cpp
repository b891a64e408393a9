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
  const char* const end = bytes.data() + bytes.size();
  const std::size_t at = out.size();
  // Room for every byte from the first 0xFF on doubled, and one more for
  // the IAC written behind the last; trimmed to what was written. (Counting
  // the 0xFFs first costs more than the room.)
  out.resize(at + bytes.size() + static_cast<std::size_t>(end - from) + 1);
  char* p = out.data() + at;
  const auto before = static_cast<std::size_t>(from - bytes.data());
  std::memcpy(p, bytes.data(), before);
  p += before;
  // Without a branch: every byte is written with an IAC behind it, and
  // the IAC is kept only behind an IAC (else the next byte overwrites it).
  // Art dense in 0xFF would otherwise mispredict on most of its bytes.
  // (An IAC is the one byte that carries into bit 8 when 1 is added.)
  for (const char* s = from; s < end; ++s) {
    const auto c = static_cast<unsigned char>(*s);
    p[0] = static_cast<char>(c);
    p[1] = iac;
    p += 1 + ((c + 1u) >> 8);
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

}  // namespace doorman

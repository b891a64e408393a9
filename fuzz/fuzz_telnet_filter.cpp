// The telnet filter and the coding of what the door sends, on arbitrary
// bytes.
//
// Input: a byte that says where to cut, then the bytes.
//
// Properties: the filter's output does not depend on how its input is
// split (whole, cut in two at any point, byte by byte) and is never longer
// than its input; what the door sends on telnet holds 0xFF only in pairs,
// and reading it back gives the door's bytes with an LF or NUL after a CR
// dropped; UTF-8 coding leaves no 0xFF and is well-formed UTF-8, and with
// telnet as well it is the same bytes; a run of lines is coded as its
// lines would be one by one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/line_coding.h"
#include "serial/telnet_filter.h"
#include "fuzz_input.h"

namespace doorman::fuzz {
namespace {

std::string filtered(TelnetReceiver& r, std::string bytes) {
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  const std::size_t kept = r.filter(data, bytes.size());
  FUZZ_CHECK(kept <= bytes.size());
  bytes.resize(kept);
  return bytes;
}

std::string filterWhole(const std::string& bytes) {
  TelnetReceiver r;
  return filtered(r, bytes);
}

bool iacOnlyInPairs(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) != 0xFF) continue;
    if (i + 1 == bytes.size() || static_cast<unsigned char>(bytes[i + 1]) != 0xFF) {
      return false;
    }
    ++i;
  }
  return true;
}

bool wellFormedUtf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2
                                       : b >= 0xE0 && b < 0xF0 ? 3 : 0;
    if (n == 0 || i + n > bytes.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

void checkReceive(const std::string& bytes, std::size_t cut) {
  const std::string whole = filterWhole(bytes);
  TelnetReceiver two;
  std::string split = filtered(two, bytes.substr(0, cut));
  split += filtered(two, bytes.substr(cut));
  FUZZ_CHECK(split == whole);
  TelnetReceiver one;
  std::string single;
  for (const char c : bytes) single += filtered(one, std::string(1, c));
  FUZZ_CHECK(single == whole);
}

void checkSend(const std::string& bytes) {
  std::string telnet;
  appendCoded(bytes, {false, true}, telnet);
  FUZZ_CHECK(iacOnlyInPairs(telnet));
  std::string expected;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool afterCr = i > 0 && bytes[i - 1] == '\r';
    if (afterCr && (bytes[i] == '\n' || bytes[i] == '\0')) continue;
    expected += bytes[i];
  }
  FUZZ_CHECK(filterWhole(telnet) == expected);

  std::string utf8;
  appendCoded(bytes, {true, false}, utf8);
  FUZZ_CHECK(utf8.find('\xff') == std::string::npos);
  FUZZ_CHECK(wellFormedUtf8(utf8));
  std::string both;
  appendCoded(bytes, {true, true}, both);
  FUZZ_CHECK(both == utf8);

  // The bytes as the texts of a run of lines (CR and LF taken out of them):
  // the run goes as its lines would one by one, in every coding.
  std::string run;
  std::vector<std::string> texts(1);
  for (const char c : bytes) {
    if (c == '\r' || c == '\n') {
      run += texts.back() + "\r\n";
      texts.emplace_back();
    } else {
      texts.back() += c;
    }
  }
  texts.pop_back();
  for (const LineCoding coding :
       {LineCoding{false, false}, LineCoding{true, false},
        LineCoding{false, true}, LineCoding{true, true}}) {
    std::string oneByOne;
    for (const std::string& text : texts) {
      appendCoded(text, coding, oneByOne);
      oneByOne += "\n\r";
    }
    std::string whole;
    appendCodedLines(run, coding, whole);
    FUZZ_CHECK(whole == oneByOne);
  }
}

}  // namespace
}  // namespace doorman::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace doorman::fuzz;
  Input input(data, size);
  const std::uint8_t cut = input.byte();
  const std::string bytes = input.rest();
  checkReceive(bytes, bytes.empty() ? 0 : cut % (bytes.size() + 1));
  checkSend(bytes);
  return 0;
}

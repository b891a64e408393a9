// The value of DOORMAN_COM<n>, on arbitrary text.
//
// Properties: a value is unusable exactly when it says why; every value
// has a description; a descriptor is 3 or more, a port 1 to 65535 and a
// Unix socket's path 1 to 107 bytes without NUL and a pace's own speed 50
// to 4,000,000 bit/s; a usable value written back in its plain form parses
// to the same value; settling ",pace" on a speed in range paces at that
// speed, and on one outside makes the value unusable.

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/line_value.h"
#include "serial/tcp_line.h"
#include "serial/unix_line.h"
#include "fuzz_input.h"

namespace doorman::fuzz {
namespace {

std::string written(const LineValue& v) {
  std::string text;
  switch (v.kind) {
    case LineKind::kDevice:
      text = v.device;
      break;
    case LineKind::kStdio:
      text = "stdio";
      break;
    case LineKind::kDescriptor:
      text = "fd:" + std::to_string(v.descriptor);
      break;
    case LineKind::kConnection:
      text = v.connect->write(v);
      break;
    case LineKind::kUnusable:
      break;
  }
  if (v.utf8) text += ",utf8";
  if (v.telnet) text += ",telnet";
  if (v.pace.on) {
    text += v.pace.speed == 0 ? ",pace" : ",pace=" + std::to_string(v.pace.speed);
  }
  return text;
}

}  // namespace
}  // namespace doorman::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace doorman;
  using namespace doorman::fuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const LineValue v = parseLineValue(text);
  FUZZ_CHECK((v.kind == LineKind::kUnusable) == !v.problem.empty());
  FUZZ_CHECK(!describeLineValue(v).empty());
  if (v.kind == LineKind::kUnusable) return 0;
  if (v.kind == LineKind::kDescriptor) FUZZ_CHECK(v.descriptor >= 3);
  if (v.connect == &kTcpLine) FUZZ_CHECK(v.port >= 1 && v.port <= 65535);
  if (v.connect == &kUnixLine) {
    FUZZ_CHECK(!v.address.empty() && v.address.size() <= 107);
    FUZZ_CHECK(v.address.find('\0') == std::string::npos);
  }
  FUZZ_CHECK(!v.pace.fromConnection);
  if (v.pace.on && v.pace.speed != 0) {
    FUZZ_CHECK(v.pace.speed >= kLowestPace && v.pace.speed <= kHighestPace);
  }
  FUZZ_CHECK(parseLineValue(written(v)) == v);
  // The connection speed: the text's length, sometimes out of range.
  const std::int32_t linkSpeed = static_cast<std::int32_t>(size) * 4000 - 200;
  LineValue settled = v;
  settlePace(settled, linkSpeed);
  if (!v.pace.on || v.pace.speed != 0) {
    FUZZ_CHECK(settled == v);
  } else if (linkSpeed >= kLowestPace && linkSpeed <= kHighestPace) {
    FUZZ_CHECK(settled.kind == v.kind && settled.pace.speed == linkSpeed &&
               settled.pace.fromConnection);
  } else {
    FUZZ_CHECK(settled.kind == LineKind::kUnusable && !settled.problem.empty());
  }
  return 0;
}

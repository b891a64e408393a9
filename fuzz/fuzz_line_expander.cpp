// Expands arbitrary display lines for arbitrary callers.
//
// Input: a flag byte (bit 0: an ANSI caller, bit 1: a pause already asked
// for), the caller's first name, last name, subscription date and alias,
// each preceded by its one-byte length, then the line.
//
// Properties: only Failure is thrown; the result holds at most 32767 bytes;
// a line without "@" comes back with one blank added; a pause request is
// never withdrawn; without ANSI no ESC appears that the line or the caller's
// details did not hold; an ANSI caller gets exactly ten bytes more for each
// colour code and fails only where the other caller fails or runs out of
// room; the caller's details are inserted as they are, never scanned (an
// "@" in them changes nothing but itself).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "door/failure.h"
#include "door/text.h"
#include "fuzz_input.h"
#include "macro/line_expander.h"

namespace doorman::fuzz {
namespace {

struct Expansion {
  std::optional<Text> text;  // empty when expansion failed
  bool pause = false;
};

Expansion expand(std::string_view line, const UserInfo& user, bool ansi,
                 bool pause) {
  Expansion e;
  e.pause = pause;
  try {
    e.text = expandLine(line, user, ansi, e.pause);
    FUZZ_CHECK(e.text->size() <= kMaxText);
  } catch (const Failure&) {
    e.text.reset();
  }
  FUZZ_CHECK(e.pause || !pause);
  return e;
}

Text withoutAt(Text text) {
  std::replace(text.begin(), text.end(), '@', '#');
  return text;
}

UserInfo withoutAt(const UserInfo& user) {
  return {withoutAt(user.firstName), withoutAt(user.lastName),
          withoutAt(user.subscriptionDate), withoutAt(user.alias)};
}

bool holdsEsc(std::string_view text) {
  return text.find('\x1b') != std::string_view::npos;
}

}  // namespace
}  // namespace doorman::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace doorman;
  using namespace doorman::fuzz;
  Input input(data, size);
  const std::uint8_t flags = input.byte();
  const bool ansi = flags & 1;
  const bool pause = flags & 2;
  UserInfo user;
  user.firstName = input.counted();
  user.lastName = input.counted();
  user.subscriptionDate = input.counted();
  user.alias = input.counted();
  const std::string line = input.rest();

  const Expansion e = expand(line, user, ansi, pause);
  if (line.find('@') == std::string::npos) {
    FUZZ_CHECK(e.text == line + " ");
    FUZZ_CHECK(e.pause == pause);
  }

  const Expansion plain = ansi ? expand(line, user, false, pause) : e;
  const Expansion coloured = ansi ? e : expand(line, user, true, pause);
  if (plain.text && !holdsEsc(line) && !holdsEsc(user.firstName) &&
      !holdsEsc(user.lastName) && !holdsEsc(user.subscriptionDate) &&
      !holdsEsc(user.alias)) {
    FUZZ_CHECK(!holdsEsc(*plain.text));
  }
  if (coloured.text) {
    FUZZ_CHECK(plain.text);
    FUZZ_CHECK(coloured.pause == plain.pause);
    FUZZ_CHECK(coloured.text->size() >= plain.text->size());
    FUZZ_CHECK((coloured.text->size() - plain.text->size()) % 10 == 0);
  } else if (plain.text) {
    // Only colour sequences can have run the result out of room.
    FUZZ_CHECK(line.find("@X") != std::string::npos);
  }

  const Expansion swapped = expand(line, withoutAt(user), ansi, pause);
  FUZZ_CHECK(swapped.pause == e.pause);
  FUZZ_CHECK(swapped.text.has_value() == e.text.has_value());
  if (e.text) FUZZ_CHECK(withoutAt(*swapped.text) == withoutAt(*e.text));
  return 0;
}

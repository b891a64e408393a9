/*
 * Turns the first eleven lines of the drop file into a Door32File. readLines passes the bytes
 * through Door32LineRule and lets go of the file before a value is looked at. Door32Reader then
 * hands out lines by number and notes each as a source, while decimal checks the numeric ones. The
 * values are read in line order because the sources list takes its order from the calls. The first
 * bad number ends the reading with a Failure.
 */
#include "door/door32_file.h"

#include <array>
#include <limits>
#include <optional>
#include <string>

#include "door/failure.h"

namespace doorman {

namespace {

constexpr int kLinesRead = 11;
constexpr std::size_t kChunk = 4096;

using Lines = std::array<Text, kLinesRead>;

// The first eleven lines; those past the end of data stay empty.
Lines readLines(InputFile& file) {
  Lines lines;
  int current = 0;
  // Kept across chunks, so a CR LF pair split between two reads still ends one line, not two.
  Door32LineRule rule;
  char buffer[kChunk];
  for (;;) {
    const std::size_t got = file.read(buffer, sizeof buffer);
    if (got == 0) return lines;
    for (std::size_t i = 0; i < got; ++i) {
      switch (rule.take(buffer[i])) {
        case Door32LineRule::Byte::kEndOfData:
          return lines;
        case Door32LineRule::Byte::kRestOfLineEnd:
          break;
        case Door32LineRule::Byte::kLineEnd:
          // Stops at the eleventh line end, before `current` could index past the array; later
          // bytes are not looked at.
          if (++current == kLinesRead) return lines;
          break;
        case Door32LineRule::Byte::kData: {
          Text& line = lines[current];
          checkTextLength(line.size() + 1);
          line += buffer[i];
          break;
        }
      }
    }
  }
}

// Decimal digits with blanks around them, optionally after a minus sign;
// empty when the text is no such number or lies outside [low, high].
std::optional<std::int64_t> decimal(std::string_view text, bool minusAllowed,
                                    std::int64_t low, std::int64_t high) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(' ');
  text = text.substr(first, last - first + 1);
  const bool negative = minusAllowed && text.starts_with('-');
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Past the widest range (32 bits) every further digit is out of it.
    if (value <= std::numeric_limits<std::uint32_t>::max()) {
      // Stays within 64 bits: the largest value that still grows is 4294967295, giving at most
      // 42949672959, which the range test below turns down. Later characters are still checked for
      // being digits.
      value = value * 10 + (c - '0');
    }
  }
  if (negative) value = -value;
  if (value < low || value > high) return std::nullopt;
  return value;
}

class Door32Reader {
 public:
  // Holds only a reference, so the lines must outlive the reader.
  explicit Door32Reader(const Lines& lines) : lines_(lines) {}

  const Text& text(const char* value, int line) {
    const Text& raw = lines_[line - 1];
    sources_.push_back({value, line, raw});
    return raw;
  }

  std::int64_t number(const char* value, int line, std::int64_t low,
                      std::int64_t high, bool minusAllowed = false) {
    const auto n = decimal(text(value, line), minusAllowed, low, high);
    if (!n) {
      throw Failure("DOOR32.SYS line " + std::to_string(line) +
                    ": not a number from " + std::to_string(low) + " to " +
                    std::to_string(high));
    }
    return *n;
  }

  // Moves the list out, so it is called once, after the last value is read.
  std::vector<ValueSource> sources() { return std::move(sources_); }

 private:
  const Lines& lines_;
  std::vector<ValueSource> sources_;
};

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

}  // namespace

Door32File readDoor32File(Files& files, std::string_view systemDir) {
  const Lines lines = [&] {
    auto file = files.openRead(std::string(systemDir) + "DOOR32.SYS");
    return readLines(*file);
  }();
  Door32Reader read(lines);
  Door32File f;
  f.commType = static_cast<int>(read.number("commType", 1, 0, 2));
  if (f.commType != 0) {
    f.handle = static_cast<std::int32_t>(
        read.number("handle", 2, kInt32Min, kInt32Max, true));
    f.drop.commPort = 1;
    f.drop.hostLine = "fd:" + std::to_string(f.handle);
    if (f.commType == 2) f.drop.hostLine += ",telnet";
  }
  f.drop.baudRate =
      static_cast<std::int32_t>(read.number("baudRate", 3, 0, kInt32Max));
  f.drop.portSpeed = f.drop.baudRate;
  f.drop.linkSpeed = f.drop.baudRate;
  f.hostId = read.text("hostId", 4);
  f.drop.recordNumber =
      static_cast<std::int16_t>(read.number("recordNumber", 5, 1, 32767));

  const Text& realName = read.text("realName", 6);
  const std::size_t blank = realName.find(' ');
  // The blank stays with the first name: "AB CD" has it at 2, so the length is 3 and the parts are
  // "AB " and "CD". Without a blank the first name is empty and the whole text is the last name.
  const std::size_t firstLength = blank == Text::npos ? 0 : blank + 1;
  f.user.firstName = realName.substr(0, firstLength);
  f.user.lastName = realName.substr(firstLength);
  f.user.alias = read.text("alias", 7);

  f.security = read.text("security", 8);
  f.minutesLeft = read.text("minutesLeft", 9);
  f.emulation = static_cast<int>(read.number("emulation", 10, 0, 4));
  // Emulation 3 sets both flags; 1, 2 and 4 set only ansi.
  f.drop.rip = f.emulation == 3;
  f.drop.ansi = f.emulation != 0;
  f.node = read.text("node", 11);
  f.sources = read.sources();
  return f;
}

std::int16_t door32Port(const Door32File& file, const RunSettings& settings) {
  // Types 1 and 2 carry port 1 already, so the setting matters for type 0 alone; hostLine stays
  // empty then.
  if (file.commType == 0 && settings.port1Named) return 1;
  return file.drop.commPort;
}

}  // namespace doorman

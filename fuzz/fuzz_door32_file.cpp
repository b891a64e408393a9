// Reads arbitrary bytes as the host's DOOR32.SYS.
//
// Input: one header byte, then the file. The header's low three bits pick
// the size of the file's reads, so the reader's buffer ends at every kind
// of place (a CR LF split between two reads included). Bit 7 takes one
// more byte b and puts 32767 - 128 + b copies of the file's first byte in
// front of the file, so a line reaches the text limit from either side
// (read in pieces of 64 bytes or more).
//
// Properties: only Failure is thrown; the file is closed afterwards; the
// result does not depend on how the file's reads are split; each value
// lies within its range and agrees with the others (speeds and baud rate,
// port and line with comm type and handle, ANSI and RIP with emulation,
// the caller's port with the port named or not);
// no text holds a line end or a 0x1A, nor more than 32767 bytes; the names
// are the real name split at its first blank; the sources name lines 1 to
// 11 in order, and each holds that line as a plain split of the data
// (CR LF, LF or CR ends a line; data ends at the first 0x1A) gives it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/door32_file.h"
#include "door/failure.h"
#include "support/fakes.h"
#include "fuzz_input.h"

namespace doorman::fuzz {
namespace {

const std::string kSystemDir = "C:\\BBS\\";

// Files that hold DOOR32.SYS alone and answer its reads `chunk` bytes at
// a time.
class ChunkedFiles : public test::FakeFiles {
 public:
  ChunkedFiles(const std::string& data, std::size_t chunk)
      : data_(data), chunk_(chunk) {}
  std::unique_ptr<InputFile> openRead(std::string_view path) override {
    FUZZ_CHECK(path == kSystemDir + "DOOR32.SYS");
    return std::make_unique<test::MemoryFile>(data_, &openCount, chunk_);
  }

 private:
  const std::string& data_;
  std::size_t chunk_;
};

std::optional<Door32File> read(const std::string& data, std::size_t chunk) {
  ChunkedFiles files(data, chunk);
  std::optional<Door32File> result;
  try {
    result = readDoor32File(files, kSystemDir);
  } catch (const Failure&) {
  }
  FUZZ_CHECK(files.openCount == 0);
  return result;
}

// The lines as the plainest reading of the rules gives them.
std::vector<std::string> plainLines(std::string data) {
  data = data.substr(0, data.find('\x1A'));
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\r' || data[i] == '\n') {
      if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += data[i];
    }
  }
  lines.resize(std::max<std::size_t>(lines.size(), 11));
  return lines;
}

bool plainText(const Text& text) {
  return text.size() <= kMaxText &&
         text.find_first_of(std::string("\r\n\x1A", 3)) == Text::npos;
}

bool same(const Door32File& a, const Door32File& b) {
  const auto sameSources = [&] {
    if (a.sources.size() != b.sources.size()) return false;
    for (std::size_t i = 0; i < a.sources.size(); ++i) {
      if (a.sources[i].value != b.sources[i].value ||
          a.sources[i].line != b.sources[i].line ||
          a.sources[i].raw != b.sources[i].raw) {
        return false;
      }
    }
    return true;
  };
  return a.drop.recordNumber == b.drop.recordNumber &&
         a.drop.ansi == b.drop.ansi && a.drop.rip == b.drop.rip &&
         a.drop.commPort == b.drop.commPort &&
         a.drop.baudRate == b.drop.baudRate &&
         a.drop.portSpeed == b.drop.portSpeed &&
         a.drop.linkSpeed == b.drop.linkSpeed &&
         a.drop.hostLine == b.drop.hostLine &&
         a.user.firstName == b.user.firstName &&
         a.user.lastName == b.user.lastName && a.user.alias == b.user.alias &&
         a.commType == b.commType && a.handle == b.handle &&
         a.emulation == b.emulation && a.hostId == b.hostId &&
         a.security == b.security && a.minutesLeft == b.minutesLeft &&
         a.node == b.node && sameSources();
}

void checkValues(const Door32File& f, const std::string& data) {
  FUZZ_CHECK(f.commType >= 0 && f.commType <= 2);
  FUZZ_CHECK(f.drop.commPort == (f.commType == 0 ? 0 : 1));
  if (f.commType == 0) {
    FUZZ_CHECK(f.handle == 0 && f.drop.hostLine.empty());
  } else {
    FUZZ_CHECK(f.drop.hostLine == "fd:" + std::to_string(f.handle) +
                                      (f.commType == 2 ? ",telnet" : ""));
  }
  FUZZ_CHECK(door32Port(f, {DropFileKind::kDoor32, false}) ==
             f.drop.commPort);
  FUZZ_CHECK(door32Port(f, {DropFileKind::kDoor32, true}) == 1);
  FUZZ_CHECK(f.drop.baudRate >= 0);
  FUZZ_CHECK(f.drop.portSpeed == f.drop.baudRate);
  FUZZ_CHECK(f.drop.linkSpeed == f.drop.baudRate);
  FUZZ_CHECK(f.drop.lockedRate == 0 && !f.drop.ctsFlow);
  FUZZ_CHECK(f.drop.recordNumber >= 1);
  FUZZ_CHECK(f.emulation >= 0 && f.emulation <= 4);
  FUZZ_CHECK(f.drop.ansi == (f.emulation != 0));
  FUZZ_CHECK(f.drop.rip == (f.emulation == 3));

  for (const Text* text :
       {&f.user.firstName, &f.user.lastName, &f.user.alias, &f.hostId,
        &f.security, &f.minutesLeft, &f.node, &f.drop.hostLine}) {
    FUZZ_CHECK(plainText(*text));
  }
  FUZZ_CHECK(f.user.subscriptionDate.empty());
  if (!f.user.firstName.empty()) {
    FUZZ_CHECK(f.user.firstName.find(' ') == f.user.firstName.size() - 1);
  } else {
    FUZZ_CHECK(f.user.lastName.find(' ') == Text::npos);
  }

  const std::vector<std::string> lines = plainLines(data);
  FUZZ_CHECK(f.sources.size() == (f.commType == 0 ? 10u : 11u));
  int previous = 0;
  for (const ValueSource& source : f.sources) {
    FUZZ_CHECK(source.line > previous && source.line <= 11);
    previous = source.line;
    FUZZ_CHECK(plainText(source.raw));
    FUZZ_CHECK(source.raw == lines[source.line - 1]);
    if (source.value == "realName") {
      FUZZ_CHECK(source.raw == f.user.firstName + f.user.lastName);
    } else if (source.value == "alias") {
      FUZZ_CHECK(source.raw == f.user.alias);
    } else if (source.value == "node") {
      FUZZ_CHECK(source.raw == f.node);
    }
  }
}

}  // namespace
}  // namespace doorman::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace doorman::fuzz;
  Input input(data, size);
  const std::uint8_t header = input.byte();
  const bool stretched = header & 0x80;
  const std::uint8_t run = stretched ? input.byte() : 0;
  std::string file = input.rest();
  std::size_t chunk = kReadSizes[header & 0x07];
  if (stretched) stretchToTheLimit(file, run, header, chunk);

  const auto result = read(file, chunk);
  const auto whole = read(file, file.size() + 1);
  FUZZ_CHECK(result.has_value() == whole.has_value());
  if (!result) return 0;
  FUZZ_CHECK(same(*result, *whole));
  checkValues(*result, file);
  return 0;
}

// Reads arbitrary bytes as a DOS text file, by a mix of line, field and
// number reads, and as the host's drop file.
//
// Input: one header byte, then as many read codes as its low nibble says,
// then the file. Header bits 4-6 pick the size of the file's reads, so the
// reader's buffer refills at every kind of place. Header bit 7 takes one
// more byte b and puts 32767 - 128 + b copies of the file's first byte in
// front of the file, so lines and fields reach the text limit from either
// side (such long files are read in reads of 64 bytes or more, to keep the
// runs fast). Each code picks readLine, readField, readNumber(16) or
// readNumber(32); the codes repeat until a read fails.
//
// Properties: only Failure is thrown; the display's runs of plain lines
// give exactly the lines, and positions, that readLine gives; every line
// and field holds at most 32767 bytes and no 0x00 or 0x1A; a read that
// succeeds takes at least one byte of the file; once atEnd is true it stays true and every read fails;
// the results do not depend on how the file's reads are split; the drop
// file's truth values and speeds keep their documented ranges; every file
// is closed afterwards.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "door/drop_file.h"
#include "door/failure.h"
#include "door/text_file_reader.h"
#include "support/fakes.h"
#include "fuzz_input.h"

namespace doorman::fuzz {
namespace {


struct Failed {
  bool operator==(const Failed&) const = default;
};
// What one read gave: a text, a number, or a failure.
using Outcome = std::variant<Text, std::int32_t, Failed>;

void checkText(const Text& text) {
  FUZZ_CHECK(text.size() <= kMaxText);
  FUZZ_CHECK(text.find('\0') == Text::npos);
  FUZZ_CHECK(text.find('\x1a') == Text::npos);
}

Outcome readOnce(TextFileReader& reader, std::uint8_t code) {
  try {
    switch (code % 4) {
      case 0: {
        Text line = reader.readLine();
        checkText(line);
        return line;
      }
      case 1: {
        Text field = reader.readField();
        checkText(field);
        return field;
      }
      case 2: {
        const std::int32_t value = reader.readNumber(16);
        FUZZ_CHECK(value >= -32768 && value <= 32767);
        return value;
      }
      default:
        return reader.readNumber(32);
    }
  } catch (const Failure&) {
    return Failed{};
  }
}

// Reads `data` by the repeated `codes` until a read fails or `maxReads`
// reads are done, and returns what every read gave.
std::vector<Outcome> readMixed(const std::string& data, std::size_t chunk,
                               const std::string& codes,
                               std::size_t maxReads) {
  std::vector<Outcome> outcomes;
  int openCount = 0;
  {
    auto file = std::make_unique<test::MemoryFile>(data, &openCount, chunk);
    TextFileReader reader(std::move(file));
    FUZZ_CHECK(reader.byteLength() == static_cast<std::int32_t>(data.size()));
    for (std::size_t i = 0; i < maxReads; ++i) {
      if (reader.atEnd()) {
        // Every kind of read fails at the end, and the end stays.
        for (std::uint8_t code = 0; code < 4; ++code) {
          FUZZ_CHECK(std::holds_alternative<Failed>(readOnce(reader, code)));
          FUZZ_CHECK(reader.atEnd());
        }
        outcomes.emplace_back(Failed{});
        break;
      }
      const auto code = static_cast<std::uint8_t>(
          codes.empty() ? 0 : codes[i % codes.size()]);
      outcomes.push_back(readOnce(reader, code));
      if (std::holds_alternative<Failed>(outcomes.back())) break;
      FUZZ_CHECK(outcomes.size() <= data.size());
    }
    FUZZ_CHECK(reader.byteLength() == static_cast<std::int32_t>(data.size()));
  }
  FUZZ_CHECK(openCount == 0);
  return outcomes;
}

// The display's lines as it reads them: runs of plain lines where it can
// (split into their lines here), readLine elsewhere; or readLine only. Each
// line comes with the position after it; a failure ends the list, and so
// does the maxLines-th line.
std::vector<std::pair<Outcome, std::uint64_t>> displayLines(
    const std::string& data, std::size_t chunk, bool byRuns, char avoid,
    std::size_t maxLines) {
  std::vector<std::pair<Outcome, std::uint64_t>> lines;
  int openCount = 0;
  {
    TextFileReader reader(
        std::make_unique<test::MemoryFile>(data, &openCount, chunk));
    while (!reader.atEnd() && lines.size() < maxLines) {
      if (byRuns) {
        const TextFileReader::PlainLines run = reader.readPlainLines(avoid);
        if (run.count > 0) {
          FUZZ_CHECK(run.bytes.find(avoid) == std::string_view::npos);
          std::string_view rest = run.bytes;
          std::uint64_t at = reader.position().offset - run.bytes.size();
          for (long i = 0; i < run.count; ++i) {
            const std::size_t cr = rest.find('\r');
            FUZZ_CHECK(cr != std::string_view::npos && cr + 1 < rest.size() &&
                       rest[cr + 1] == '\n');
            at += cr + 2;
            lines.emplace_back(Text(rest.substr(0, cr)), at);
            rest.remove_prefix(cr + 2);
          }
          FUZZ_CHECK(rest.empty());
          continue;
        }
      }
      const Outcome line = readOnce(reader, 0);
      lines.emplace_back(line, reader.position().offset);
      if (std::holds_alternative<Failed>(line)) break;
    }
  }
  FUZZ_CHECK(openCount == 0);
  // A run can carry the list past maxLines; line by line it stops there.
  // Both give their first maxLines lines, so those are what compare.
  if (lines.size() > maxLines) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(maxLines),
                lines.end());
  }
  return lines;
}

void readAsDropFile(const std::string& data) {
  test::FakeFiles files;
  files.files["C:\\BBS\\ZARNEX.SYS"] = data;
  try {
    const DropFileInfo info = readDropFile(files, "C:\\BBS\\");
    FUZZ_CHECK(info.portSpeed ==
               (info.lockedRate > 0 ? info.lockedRate : info.baudRate));
    FUZZ_CHECK(info.linkSpeed ==
               (info.baudRate > 0 ? info.baudRate : info.portSpeed));
  } catch (const Failure&) {
    // A drop file the door cannot use: the run would end here.
  }
  FUZZ_CHECK(files.openCount == 0);
  FUZZ_CHECK(files.created.empty());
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
  const std::string codes = input.text(header & 0x0F);
  std::string file = input.rest();
  std::size_t chunk = kReadSizes[(header >> 4) & 0x07];
  if (stretched) stretchToTheLimit(file, run, header >> 4, chunk);

  // A long file of the first byte is there for the limit, not for the
  // thousands of short reads a blank or a comma would give.
  const std::size_t maxReads = stretched ? 64 : file.size() + 1;
  const auto outcomes = readMixed(file, chunk, codes, maxReads);
  // One read can take the whole file: the split must change nothing.
  FUZZ_CHECK(readMixed(file, 1 << 20, codes, maxReads) == outcomes);
  // Runs of plain lines are the lines that readLine gives, to the byte.
  const char avoid = codes.empty() ? '@' : codes[0];
  FUZZ_CHECK(displayLines(file, chunk, true, avoid, maxReads) ==
             displayLines(file, chunk, false, avoid, maxReads));
  // The drop file's reads learn nothing more from the long files.
  if (!stretched) readAsDropFile(file);
  return 0;
}

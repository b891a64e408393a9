#include "check/file_facts.h"

#include <memory>
#include <string>

#include "door/failure.h"
#include "door/text_file_reader.h"

namespace doorman {

namespace {

constexpr std::size_t kSauceSize = 128;

// A SAUCE field: blanks and 0x00 at its end removed.
std::string sauceField(const std::string& record, std::size_t at,
                       std::size_t length) {
  std::string field = record.substr(at, length);
  const std::size_t last = field.find_last_not_of(std::string(" \0", 2));
  return last == std::string::npos ? std::string() : field.substr(0, last + 1);
}

void countBytes(InputFile& file, FileFacts& facts) {
  char buffer[64 * 1024];
  std::uint64_t offset = 0;
  while (!facts.ctrlZ) {
    const std::size_t got = file.read(buffer, sizeof buffer);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\x1a') {
        facts.ctrlZ = offset + i;
        break;
      }
      facts.crCount += c == '\r';
      facts.lfCount += c == '\n';
      facts.zeroBytes += c == '\0';
    }
    offset += got;
  }
}

std::optional<Sauce> sauceOf(InputFile& file, std::uint64_t size) {
  if (size < kSauceSize) return std::nullopt;
  std::string record(kSauceSize, '\0');
  if (file.readAt(size - kSauceSize, record.data(), kSauceSize) != kSauceSize ||
      record.compare(0, 7, "SAUCE00") != 0) {
    return std::nullopt;
  }
  return Sauce{sauceField(record, 7, 35), sauceField(record, 42, 20),
               sauceField(record, 62, 20)};
}

}  // namespace

FileFacts fileFacts(Files& files, std::string_view dosPath) {
  FileFacts facts;
  {
    auto file = files.openRead(dosPath);
    facts.size = file->size();
    countBytes(*file, facts);
    facts.sauce = sauceOf(*file, facts.size);
  }
  // The door's own reader counts the lines.
  TextFileReader reader(files.openRead(dosPath));
  try {
    while (!reader.atEnd()) {
      reader.readLine();
      ++facts.lines;
    }
  } catch (const Failure&) {
    facts.linesComplete = false;
  }
  return facts;
}

}  // namespace doorman

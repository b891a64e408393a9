/*
 * Gathers facts about a display file already held in memory. The text before the first Ctrl-Z is
 * scanned for line ends and zero bytes, the last 128 bytes are checked for a SAUCE record, and the
 * door's own reader then counts lines over the same bytes. A reader failure becomes a flag, so the
 * facts found earlier survive it.
 */
#include "check/file_facts.h"

#include <memory>

#include "door/failure.h"
#include "door/text_file_reader.h"
#include "tools/memory_input.h"

namespace doorman {

namespace {

// A SAUCE field: blanks and 0x00 at its end removed.
std::string sauceField(const std::string& record, std::size_t at,
                       std::size_t length) {
  std::string field = record.substr(at, length);
  // The length 2 is needed: without it the set would end at the 0x00 and hold only the blank.
  const std::size_t last = field.find_last_not_of(std::string(" \0", 2));
  return last == std::string::npos ? std::string() : field.substr(0, last + 1);
}

}  // namespace

FileFacts fileFacts(const std::string& bytes) {
  FileFacts facts;
  facts.size = bytes.size();
  const std::size_t z = bytes.find('\x1a');
  if (z != std::string::npos) facts.ctrlZ = z;
  // Without a Ctrl-Z the whole file counts; with one at offset 10, only bytes 0 to 9 do.
  const std::size_t dataEnd = facts.ctrlZ.value_or(bytes.size());
  for (std::size_t i = 0; i < dataEnd; ++i) {
    if (bytes[i] == '\r') ++facts.crCount;
    if (bytes[i] == '\n') ++facts.lfCount;
    if (bytes[i] == '\0') ++facts.zeroBytes;
  }
  // The size test comes first because the unsigned subtraction would wrap on a shorter file.
  if (bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 7, "SAUCE00") == 0) {
    const std::string record = bytes.substr(bytes.size() - 128);
    facts.sauce = Sauce{sauceField(record, 7, 35), sauceField(record, 42, 20),
                        sauceField(record, 62, 20)};
  }
  // The door's own reader counts the lines.
  TextFileReader reader(std::make_unique<MemoryInput>(bytes));
  try {
    while (!reader.atEnd()) {
      reader.readLine();
      ++facts.lines;
    }
  } catch (const Failure&) {
    // `lines` keeps the count of lines read before the failure.
    facts.linesComplete = false;
  }
  return facts;
}

}  // namespace doorman

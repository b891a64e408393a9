// Takes arbitrary bytes apart as a user record, and reads a record from an
// arbitrary user file.
//
// Input: a record number (two bytes, low first, signed), a flag byte, then
// the user file. Its first 256 bytes (filled up with 0x00) are parsed as a
// record on their own; then record n is read from the whole file through
// the fake files. Flag bit 0 leaves the user file out (its directory is
// there, so the read creates it empty); bit 1 leaves the directory out too.
//
// Properties: only Failure is thrown; the first name is empty or ends in
// its only blank and holds no 0x00; the last name holds no 0x00; the date
// has 9 bytes; the alias 1 to 55; reading record n gives what parsing the
// 256 bytes at (n - 1) x 256 gives, and fails for n <= 0; the file is closed
// afterwards and created only when it was missing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "door/failure.h"
#include "door/user_record.h"
#include "support/fakes.h"
#include "fuzz_input.h"

namespace doorman::fuzz {
namespace {

const std::string kSystemDir = "C:\\BBS\\";
const std::string kUsers = "C:\\BBS\\MWORK\\USERS.DAT";

bool sameUser(const UserInfo& a, const UserInfo& b) {
  return a.firstName == b.firstName && a.lastName == b.lastName &&
         a.subscriptionDate == b.subscriptionDate && a.alias == b.alias;
}

std::optional<UserInfo> parse(const std::string& record) {
  FUZZ_CHECK(record.size() == kUserRecordSize);
  try {
    const UserInfo user = parseUserRecord(record);
    if (!user.firstName.empty()) {
      FUZZ_CHECK(user.firstName.back() == ' ');
      FUZZ_CHECK(user.firstName.find(' ') == user.firstName.size() - 1);
    }
    FUZZ_CHECK(user.firstName.find('\0') == Text::npos);
    FUZZ_CHECK(user.lastName.find('\0') == Text::npos);
    FUZZ_CHECK(user.firstName.size() + user.lastName.size() < kUserRecordSize);
    FUZZ_CHECK(user.subscriptionDate.size() == 9);
    FUZZ_CHECK(user.subscriptionDate == record.substr(191, 9));
    FUZZ_CHECK(user.alias.size() >= 1 && user.alias.size() <= 55);
    FUZZ_CHECK(record.compare(200, user.alias.size(), user.alias) == 0);
    return user;
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// The 256 bytes of record `number` as the door reads them from `file`.
std::string recordBytes(const std::string& file, std::int16_t number) {
  const std::size_t offset =
      static_cast<std::size_t>(number - 1) * kUserRecordSize;
  std::string record =
      offset < file.size() ? file.substr(offset, kUserRecordSize) : "";
  record.resize(kUserRecordSize, '\0');
  return record;
}

void readFromFile(const std::string& file, std::int16_t number,
                  std::uint8_t flags) {
  const bool missing = flags & 1;
  const bool noDirectory = missing && (flags & 2);
  test::FakeFiles files;
  if (!missing) files.files[kUsers] = file;
  if (!noDirectory) files.directories.insert("C:\\BBS\\MWORK\\");

  std::optional<UserInfo> read;
  try {
    read = readUserRecord(files, kSystemDir, number);
  } catch (const Failure&) {
  }
  FUZZ_CHECK(files.openCount == 0);
  FUZZ_CHECK(files.created.size() ==
             (missing && !noDirectory ? 1u : 0u));
  if (noDirectory || number <= 0) {
    FUZZ_CHECK(!read);
    return;
  }
  const std::optional<UserInfo> expected =
      parse(recordBytes(missing ? std::string() : file, number));
  FUZZ_CHECK(read.has_value() == expected.has_value());
  if (read) FUZZ_CHECK(sameUser(*read, *expected));
}

}  // namespace
}  // namespace doorman::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace doorman::fuzz;
  Input input(data, size);
  const auto number = static_cast<std::int16_t>(input.word());
  const std::uint8_t flags = input.byte();
  const std::string file = input.rest();

  std::string first = file.substr(0, doorman::kUserRecordSize);
  first.resize(doorman::kUserRecordSize, '\0');
  parse(first);
  readFromFile(file, number, flags);
  return 0;
}

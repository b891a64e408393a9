#include "door/user_record.h"

#include <array>
#include <string>

#include "door/failure.h"
#include "door/run_observer.h"

namespace doorman {

UserInfo parseUserRecord(std::string_view bytes) {
  // Exactly one record: missing bytes read as 0x00, as they do past the end
  // of the file, and bytes beyond it belong to the next record.
  std::array<char, kUserRecordSize> padded{};
  bytes.copy(padded.data(), padded.size());
  const std::string_view record(padded.data(), padded.size());
  // Positions below count from 1, as the record's layout is described.
  auto position = [&](char c, std::size_t from) -> std::size_t {
    std::size_t at = record.find(c, from - 1);
    return at == std::string_view::npos ? 0 : at + 1;
  };
  UserInfo user;
  const std::size_t blank = position(' ', 1);
  const std::size_t zero = position('\0', 1);
  user.firstName = Text(record.substr(0, blank));
  const long lastLength = static_cast<long>(zero) - static_cast<long>(blank) - 1;
  if (lastLength < 0) throw Failure(
        "the user record has no 0x00 byte after the caller's name");
  user.lastName = Text(record.substr(blank, lastLength));
  user.subscriptionDate = Text(record.substr(191, 9));
  const std::size_t aliasEnd = position('\0', 202);
  if (aliasEnd == 0) throw Failure(
        "the user record's alias has no end (no 0x00 byte from offset 201)");
  user.alias = Text(record.substr(200, aliasEnd - 201));
  return user;
}

UserInfo readUserRecord(Files& files, std::string_view systemDir,
                        std::int16_t recordNumber, RunObserver* observer) {
  auto file = files.openShared(std::string(systemDir) + "MWORK\\USERS.DAT");
  if (recordNumber <= 0) throw Failure("the record number is 0 or less");
  std::string record(kUserRecordSize, '\0');
  const std::uint64_t offset =
      static_cast<std::uint64_t>(recordNumber - 1) * kUserRecordSize;
  std::size_t got = 0;
  while (got < record.size()) {
    std::size_t n = file->readAt(offset + got, record.data() + got,
                                 record.size() - got);
    if (n == 0) break;  // past the end: the rest stays 0x00
    got += n;
  }
  file.reset();
  if (observer) observer->userRecordRead(recordNumber, offset, got);
  return parseUserRecord(record);
}

}  // namespace doorman

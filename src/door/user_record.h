// The caller's record in the host's user file MWORK\USERS.DAT: 256-byte
// records, record n (from 1) at offset (n - 1) x 256. The name's parts are
// found by the first 0x20 and the first 0x00 of the whole record.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/io/files.h"
#include "door/text.h"

namespace doorman {

class RunObserver;

struct UserInfo {
  Text firstName;         // up to and including the first blank
  Text lastName;          // from there to the first 0x00
  Text subscriptionDate;  // the nine bytes at offset 191, as stored
  Text alias;             // from offset 200 to the first 0x00 at 201 or later
};

inline constexpr std::size_t kUserRecordSize = 256;

// Takes one record apart: the first 256 bytes of `record`, any of them that
// are missing read as 0x00. Throws Failure when the first 0x00 lies before
// the first blank or is missing, or the alias has no end.
UserInfo parseUserRecord(std::string_view record);

// Opens `systemDir` (ending in "\") followed by MWORK\USERS.DAT shared and
// read-only, creating it empty when it is missing, and reads record
// `recordNumber`; bytes past the end of the file read as 0x00. Throws
// Failure for a record number of 0 or less or a record that cannot be read.
// An observer is told the record's place before it is taken apart.
UserInfo readUserRecord(Files& files, std::string_view systemDir,
                        std::int16_t recordNumber,
                        RunObserver* observer = nullptr);

}  // namespace doorman

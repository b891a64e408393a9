// The host's drop file DOOR32.SYS, read in place of ZARNEX.SYS on request.
// One value a line: lines end with CR LF, LF or CR; data ends at the end of
// the file or at a 0x1A; a missing line reads as empty. A number is decimal
// digits with blanks allowed around them (a tab or a sign makes it none);
// only the handle (line 2) may carry a leading minus. The door's values go
// into DropFileInfo and UserInfo; the other lines are kept as they stand
// for a diagnostic, and every value notes the line it came from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/drop_file.h"
#include "door/io/files.h"
#include "door/run_settings.h"
#include "door/text.h"
#include "door/user_record.h"

namespace doorman {

// Where one value came from: its line (from 1) and that line's bytes as
// the file holds them, without the line end.
struct ValueSource {
  std::string value;  // the value's name, as in Door32File
  int line = 0;
  Text raw;
};

struct Door32File {
  // commType (line 1): 0 local, 1 serial, 2 telnet; commPort is 0 or 1 and
  // hostLine "fd:<handle>", with ",telnet" for type 2. baudRate (line 3)
  // gives portSpeed and linkSpeed alike; 0 means the host does not know it.
  // recordNumber is line 5; ansi and rip come from emulation (line 10).
  DropFileInfo drop;
  // realName (line 6) split as the user record's name is; alias (line 7);
  // the file has no subscription date, so it is empty.
  UserInfo user;
  int commType = 0;
  std::int32_t handle = 0;  // line 2; 0 for a local caller
  int emulation = 0;        // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 full
  // Not used by the display.
  Text hostId;       // line 4
  Text security;     // line 8
  Text minutesLeft;  // line 9
  Text node;         // line 11
  // One entry per value above, in line order: commType, handle (only when
  // commType is not 0), baudRate, hostId, recordNumber, realName, alias,
  // security, minutesLeft, emulation, node.
  std::vector<ValueSource> sources;
};

// The file's line rule, a byte at a time: a CR, an LF or a CR LF pair ends
// a line, and a 0x1A ends the data. Shared by everything that must find
// the file's lines as the door does.
class Door32LineRule {
 public:
  enum class Byte { kData, kLineEnd, kRestOfLineEnd, kEndOfData };
  Byte take(char c) {
    if (c == 0x1A) return Byte::kEndOfData;
    if (c == '\n' && afterCr_) {
      afterCr_ = false;
      return Byte::kRestOfLineEnd;
    }
    afterCr_ = c == '\r';
    return c == '\r' || c == '\n' ? Byte::kLineEnd : Byte::kData;
  }

 private:
  bool afterCr_ = false;  // an LF right after a CR belongs to its line end
};

// Reads `systemDir` (ending in "\") followed by DOOR32.SYS. Throws Failure
// when the file cannot be opened or read, when a line the door reads is
// over 32767 bytes, or when a number is missing, not a number or out of its
// range: commType 0-2, handle (commType not 0) any signed 32-bit value,
// baudRate 0-2147483647, recordNumber 1-32767, emulation 0-4.
Door32File readDoor32File(Files& files, std::string_view systemDir);

// The port the caller is on: the file's own (1 for comm types 1 and 2, 0
// for a local caller), or port 1 for comm type 0 when the sysop named port
// 1's line, since some hosts write "local" for every caller they relay.
std::int16_t door32Port(const Door32File& file, const RunSettings& settings);

}  // namespace doorman

// The host's drop file ZARNEX.SYS: twenty sequential reads from the system
// directory give the caller's record number, terminal kind, serial port and
// speeds. The file writes yes as the single field "Y"; the door's logic
// takes each answer as a bool, converted once here.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/io/files.h"
#include "door/text.h"

namespace doorman {

class RunObserver;

struct DropFileInfo {
  std::int16_t recordNumber = 0;
  bool ansi = false;
  bool rip = false;
  std::int16_t commPort = 0;
  std::int32_t baudRate = 0;
  std::int32_t lockedRate = 0;
  bool ctsFlow = false;  // the caller's line asks for flow control
  std::int32_t portSpeed = 0;  // the port opens at this rate
  std::int32_t linkSpeed = 0;  // the drain estimate divides by this
  // The caller's line as a drop file that names it gives it; empty for
  // ZARNEX.SYS, which names only a port number.
  Text hostLine;
};

// Whether the connection speed (linkSpeed) comes from the locked rate: the
// drop file gives no connection speed of its own, but a locked one.
inline bool linkSpeedIsLocked(const DropFileInfo& info) {
  return info.baudRate <= 0 && info.lockedRate > 0;
}

// Reads `systemDir` (ending in "\") followed by ZARNEX.SYS. Throws Failure
// when the file cannot be opened, ends before the twentieth read, or holds
// a number out of range. An observer is told where each read starts and
// what it gave.
DropFileInfo readDropFile(Files& files, std::string_view systemDir,
                          RunObserver* observer = nullptr);

}  // namespace doorman

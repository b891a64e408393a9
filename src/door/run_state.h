// Everything one run of the door knows, created at start and never reset,
// and the platform it runs on.
#pragma once

#include <cstdint>

#include "door/clock.h"
#include "door/console.h"
#include "door/drop_file.h"
#include "door/files.h"
#include "door/text.h"
#include "door/user_record.h"
#include "serial/serial_link.h"

namespace doorman {

struct RunState {
  Text systemDir;   // ends in "\" once accepted
  Text displayDir;  // ends in "\" once accepted
  DropFileInfo drop;
  UserInfo user;
  Text displayFileName;  // as stored, without the directory
  bool localMode = false;  // no link in this run
  std::int16_t drainSeconds = 0;
  bool pauseRequested = false;
  bool linkOpened = false;  // asked only by the shutdown path
};

// The outside world, reached only through these interfaces.
struct Platform {
  Screen& screen;
  Keyboard& keyboard;
  Clock& clock;
  Files& files;
  SerialLink& link;
};

}  // namespace doorman

// Everything one run of the door knows, created at start and never reset.
#pragma once

#include <cstdint>

#include "door/drop_file.h"
#include "door/text.h"
#include "door/user_record.h"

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

}  // namespace doorman

// Everything one run of the door knows, created at start and never reset.
#pragma once

#include <cstdint>

#include "door/drop_file.h"
#include "door/text.h"
#include "door/user_record.h"

namespace doorman {

class RunObserver;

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
  RunObserver* observer = nullptr;  // null: nobody watches this run
  bool displayStarted = false;
  long linesRead = 0;   // display lines read so far
  long linesShown = 0;  // display lines written (and sent) in full
  std::uint64_t bytesSent = 0;  // given to the caller's line
};

}  // namespace doorman

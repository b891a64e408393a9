// The outside world as the door's logic reaches it: the local screen and
// keyboard, the clock, the host's files and the caller's line, and who
// hears that the run is set up. The Linux adapters in platform/ and
// serial/ implement these; the tests fake them.
#pragma once

#include "door/io/clock.h"
#include "door/io/console.h"
#include "door/io/files.h"
#include "door/io/serial_link.h"
#include "door/io/set_up.h"

namespace doorman {

struct DoorIo {
  Screen& screen;
  Keyboard& keyboard;
  Clock& clock;
  Files& files;
  SerialLink& link;
  // Told when the run is set up; null: nobody needs to know.
  SetUp* setUp = nullptr;
};

}  // namespace doorman

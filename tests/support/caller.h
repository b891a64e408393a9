// A caller on a pseudo-terminal who reads all that the door sends and
// presses a key at every pause prompt.
#pragma once

#include <string>

#include "support/door_process.h"
#include "support/pty_pair.h"

namespace doorman::test {

// Everything the door running as `process` sends on `pty` until it ends,
// with one key ("k") sent each time the bytes so far end with the pause
// prompt. Gives up after `timeoutMs`.
std::string answerEveryPause(const DoorProcess& process, PtyPair& pty,
                             int timeoutMs = 60000);
// The same on the caller's end `fd` of any line (a socket, a master).
std::string answerEveryPause(const DoorProcess& process, int fd,
                             int timeoutMs = 60000);

}  // namespace doorman::test

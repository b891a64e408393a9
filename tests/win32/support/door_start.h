// doorman.exe on a board that a DoorTree (support/door_tree.h) lays out,
// started as a Windows host starts it (support/win_process.h).
#pragma once

#include "support/door_tree.h"
#include "win32/support/win_process.h"

namespace doorman::test {

// The door this build made, as a path of this system's.
std::string doormanExe();

// A local ANSI caller on record 25, JOHN SMITH alias JS: the drop file and
// the user file; the display is the test's.
void localBoard(const DoorTree& tree);

// The door on `tree` (its arguments and drives); standard input a pipe,
// standard output a file.
WinStart doorStart(const DoorTree& tree);

}  // namespace doorman::test

/*
 * Puts a default caller's drop file, user file and display directory on a DoorTree, and turns a
 * tree into a WinStart whose streams and time-out keep their defaults.
 */
#include "win32/support/door_start.h"

namespace doorman::test {

std::string doormanExe() { return systemPath(DOORMAN_EXE); }

void localBoard(const DoorTree& tree) {
  tree.drop(dropFile("25", "Y", "0", "2400", "0"));
  tree.users(userFile(25, "JOHN SMITH", "JS"));
  tree.root.mkdir("d/disp");
}

WinStart doorStart(const DoorTree& tree) {
  WinStart start;
  start.run.program = doormanExe();
  start.run.args = tree.args;
  start.run.env = tree.env();
  return start;
}

}  // namespace doorman::test

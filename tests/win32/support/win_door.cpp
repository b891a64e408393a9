/*
 * Writes a default board under `root` on construction, so that a test calls drop, users or display
 * only for what it wants different or added. The paths are relative to `root`, which stands for
 * drive C: in a run.
 */
#include "win_door.h"

#include "support/drop_files.h"

namespace doorman::test {

std::string doormanExe() { return windowsPath(DOORMAN_EXE); }

WinDoorTree::WinDoorTree() {
  drop(dropFile("25", "Y", "0", "2400", "0"));
  users(userFile(25, "JOHN SMITH", "JS"));
  root.mkdir("DISP");
}

void WinDoorTree::drop(const std::string& bytes) const {
  root.write("BBS\\ZARNEX.SYS", bytes);
}

void WinDoorTree::users(const std::string& bytes) const {
  root.write("BBS\\MWORK\\USERS.DAT", bytes);
}

void WinDoorTree::display(const std::string& name,
                          const std::string& bytes) const {
  root.write("DISP\\" + name, bytes);
}

WinRun WinDoorTree::run() const {
  WinRun run;
  run.program = doormanExe();
  run.args = {"C:\\BBS", "C:\\DISP"};
  run.env = {"DOORMAN_DRIVE_C=" + root.path()};
  return run;
}

}  // namespace doorman::test

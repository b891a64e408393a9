// A board's files for runs of the real doorman.exe, under a temporary
// directory that the run maps as drive C:: C:\BBS with ZARNEX.SYS and
// MWORK\USERS.DAT, C:\DISP with the display files. A local ANSI caller on
// record 25, JOHN SMITH alias JS, until a test says otherwise.
#pragma once

#include <string>

#include "win_process.h"
#include "win_temp_dir.h"

namespace doorman::test {

// The door this build made, as a Windows path.
std::string doormanExe();

class WinDoorTree {
 public:
  WinDoorTree();
  void drop(const std::string& bytes) const;
  void users(const std::string& bytes) const;
  void display(const std::string& name, const std::string& bytes) const;
  // doorman.exe C:\BBS C:\DISP with DOORMAN_DRIVE_C set; standard input a
  // pipe, standard output a file.
  WinRun run() const;

  WinTempDir root;
};

}  // namespace doorman::test

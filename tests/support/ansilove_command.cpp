/*
 * Stores the bytes in a temporary directory, has the command write its picture beside them and
 * returns that file's contents.
 */
#include "support/ansilove_command.h"

#include <cstdlib>

#include "support/door_process.h"
#include "support/temp_dir.h"

namespace doorman::test {

std::string ansiloveCommandPicture(const std::string& bytes) {
  TempDir dir;
  const std::string input = dir.write("screen.ans", bytes);
  const std::string output = dir.path() + "/screen.png";
  const char* program = std::getenv("ANSILOVE");
  RunOptions options;
  options.program = program ? program : "/usr/bin/ansilove";
  options.args = {"-o", output, input};
  // A command killed by a signal leaves status at -1, so it gives an empty result too.
  if (runDoorman(options).status != 0) return "";
  return readFileBytes(output);
}

}  // namespace doorman::test

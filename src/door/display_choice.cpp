#include "door/display_choice.h"

#include <string>

namespace doorman {

Text chooseDisplayFile(Files& files, std::string_view displayDir,
                       const DropFileInfo& drop) {
  const Text base = std::string(displayDir) + std::to_string(drop.recordNumber);
  const char* extension = drop.rip ? ".RIP" : drop.ansi ? ".ANS" : "";
  Text found = files.findFile(base + extension);
  if (found.empty()) found = files.findFile(base + ".BBS");
  return found;
}

}  // namespace doorman

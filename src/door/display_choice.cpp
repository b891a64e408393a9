/*
 * Builds up to two names from the record number and returns the first that is found, so record 12
 * on an ANSI terminal tries "12.ANS", then "12.BBS".
 */
#include "door/display_choice.h"

#include <string>

#include "door/run_observer.h"

namespace doorman {

Text chooseDisplayFile(Files& files, std::string_view displayDir,
                       const DropFileInfo& drop, RunObserver* observer) {
  const Text base = std::string(displayDir) + std::to_string(drop.recordNumber);
  // RIP is tested first because a caller may have both flags set.
  const char* extension = drop.rip ? ".RIP" : drop.ansi ? ".ANS" : "";
  auto find = [&](const Text& path) {
    Text found = files.findFile(path);
    if (observer) observer->displayNameTried(path, found);
    return found;
  };
  Text found = find(base + extension);
  if (found.empty()) found = find(base + ".BBS");
  return found;
}

}  // namespace doorman

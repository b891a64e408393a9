// The door's command line: the system directory and the display directory,
// separated by the first blank.
#pragma once

#include <string>
#include <vector>

#include "door/text.h"

namespace doorman {

// The command-line text as the door takes it: the arguments joined with
// single blanks, leading blanks removed, a to z turned into A to Z.
Text commandLineText(const std::vector<std::string>& args);

struct Directories {
  Text systemDir;
  Text displayDir;
};

// Splits at the first blank and trims blanks from both parts. Either part
// may come out empty (no blank at all leaves both empty); the driver checks.
Directories splitDirectories(const Text& commandLine);

// Why `commandLine` gives the door no two directories, in the words the
// check and the run log share; empty when it gives both.
std::string directoriesMissing(const Text& commandLine);

// Appends "\" unless the text already ends in one.
Text withTrailingBackslash(Text dir);

}  // namespace doorman

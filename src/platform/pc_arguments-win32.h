// A Windows program's arguments as the door and its tools take them: the
// PC's bytes (code page 437), as a DOS host would have passed them. A
// character that code page 437 lacks becomes "?", which no file name
// holds.
#pragma once

#include <string>
#include <vector>

namespace doorman {

// wmain's arguments after the program's own name.
std::vector<std::string> pcArguments(int argc, wchar_t** argv);

}  // namespace doorman

// What the door answers when asked what it is: a command line of exactly
// one word, "--help" or "--version", byte for byte. A host always names two
// directories, so every command line a host gives goes to the run, silent
// as ever.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doorman {

// The text to print on standard output for `args` (the program's
// arguments, without its name), or nothing: the door runs as usual.
// `version` is the project's version.
std::optional<std::string> usageAnswer(const std::vector<std::string>& args,
                                       std::string_view version);

}  // namespace doorman

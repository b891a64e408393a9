// The command line of doorman-preview: its own options, and the door's
// arguments (everything else, or everything after "--").
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/dry_run.h"

namespace doorman::preview {

struct PreviewOptions {
  enum class Action { draw, help, version };
  Action action = Action::draw;
  std::vector<std::string> doorArgs;
  std::string output;     // -o, --output: the picture (or the pages' base)
  std::string bytesPath;  // --bytes: the caller's bytes, when set
  std::optional<CallerKind> caller;  // in place of the drop file's kind
  bool pages = false;
};

// A command line that cannot be used; what() says why, in a few words.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the arguments that follow the program's name. --help and --version
// win over everything else.
PreviewOptions parsePreviewOptions(const std::vector<std::string>& args);

// The text that --help prints.
std::string previewUsage();

}  // namespace doorman::preview

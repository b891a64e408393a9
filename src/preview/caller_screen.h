// The screen a caller would get, from a dry run of the door: the bytes a
// remote caller receives (for a local caller, what the local screen
// shows, which draws the same), the end of each pause with the line end
// sent after its key; and, when doorman-check's verdict on the same setup
// is that nothing is shown, its reason.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "preview/preview_files.h"
#include "preview/preview_options.h"

namespace doorman::preview {

CallerScreen callerScreen(const std::vector<std::string>& doorArgs,
                          const Environment& env,
                          std::optional<CallerKind> caller);

}  // namespace doorman::preview

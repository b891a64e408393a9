#include "preview/caller_screen.h"

#include <string_view>

#include "tools/dry_run.h"

namespace doorman::preview {

CallerScreen callerScreen(const std::vector<std::string>& doorArgs,
                          const Environment& env,
                          std::optional<CallerKind> caller) {
  DryRunOptions options;
  options.caller = caller;
  const DryRun run = dryRun(doorArgs, env, options);
  const bool local = run.trace.local;
  CallerScreen screen;
  screen.bytes = local ? run.screenBytes : run.callerBytes;
  // After the key, a remote pause sends LF CR and a local one starts a new
  // line; that line end closes the pause's page.
  const std::string_view lineEnd = local ? "\r\n" : "\n\r";
  for (std::size_t at : local ? run.screenPauses : run.callerPauses) {
    const bool closed =
        std::string_view(screen.bytes).substr(at).starts_with(lineEnd);
    screen.pauseEnds.push_back(closed ? at + lineEnd.size() : at);
  }
  screen.shown = !screen.bytes.empty();
  if (!screen.shown) {
    const std::string reason =
        run.trace.summary ? run.trace.summary->reason : "";
    screen.reason = reason.empty() ? "the display file shows no line" : reason;
  }
  return screen;
}

}  // namespace doorman::preview

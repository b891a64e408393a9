#include "preview/caller_screen.h"

#include <string_view>

#include "check/check_report.h"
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
  // Whether anything is shown, and why not, is doorman-check's verdict on
  // the same setup: a line without carrier, for one, shows the caller
  // nothing although the dry run sends every line.
  const CheckReport check = checkSetup(doorArgs, env, options);
  screen.shown = check.verdict != "nothing" && !screen.bytes.empty();
  if (!screen.shown) screen.reason = check.reason;
  return screen;
}

}  // namespace doorman::preview

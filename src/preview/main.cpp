// doorman-preview: draws the screen that doorman would show one caller, as
// a PNG image, from the door's command line and environment.
#include <iostream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "preview/caller_screen.h"
#include "preview/preview_files.h"
#include "preview/preview_options.h"
#include "tools/dry_run.h"

int main(int argc, char** argv) {
  using namespace doorman::preview;
  PreviewOptions options;
  try {
    options =
        parsePreviewOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::cerr << "doorman-preview: " << e.what() << "\n"
              << "Try 'doorman-preview --help'.\n";
    return 2;
  }
  if (options.action == PreviewOptions::Action::help) {
    std::cout << previewUsage();
    return 0;
  }
  if (options.action == PreviewOptions::Action::version) {
    std::cout << "doorman-preview " DOORMAN_VERSION "\n";
    return 0;
  }
  const CallerScreen screen = callerScreen(
      options.doorArgs, doorman::processEnvironment(), options.caller);
  return writePreview(options, screen, std::cerr);
}

// doorman on Windows: shows a caller's personal display file and returns to
// the board. Wires the Windows platform layer to the door and always exits
// with status 0.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/door_driver.h"
#include "door/usage.h"
#include "platform/console_claim.h"
#include "platform/environment.h"
#include "platform/host_files.h"
#include "platform/local_keyboard-win32.h"
#include "platform/local_screen-win32.h"
#include "platform/pc_arguments-win32.h"
#include "platform/pc_clock.h"
#include "platform/run_log-win32.h"
#include "platform/stop_signal-win32.h"
#include "platform/wide_text-win32.h"
#include "serial/caller_link-win32.h"

namespace {

void writeOut(const std::string& text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
              static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace doorman;
  const std::vector<std::string> args = pcArguments(argc, argv);
  // Asked what it is, the door says so (the same bytes as on Linux) and
  // does nothing else: no file, no line, no log.
  if (const auto answer = usageAnswer(args, DOORMAN_VERSION)) {
    writeOut(*answer);
    return 0;
  }
  // A drive with no disk in it fails as any missing file does, without the
  // system's dialog box.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  int status = 0;
  try {
    // Ctrl-C and Ctrl-Break are keys from here on; closing the console, a
    // log-off or a shut-down stop the run through its shutdown path.
    StopSignal stop;
    stop.install();
    const Environment env = processEnvironment();
    PcClock clock(stop);
    HostFiles files(env);
    LocalScreen localScreen(::GetStdHandle(STD_OUTPUT_HANDLE), stop);
    LocalKeyboard localKeyboard(::GetStdHandle(STD_INPUT_HANDLE), stop);
    // The caller's line tells the console what it takes of it.
    ConsoleClaim claim = ConsoleClaim::kNone;
    ClaimedScreen screen(localScreen, claim);
    ClaimedKeyboard keyboard(localKeyboard, claim, localKeyboard.console(),
                             stop);
    CallerLink link(env, stop, &claim);
    DoorIo io{screen, keyboard, clock, files, link};
    const RunSettings settings = runSettings(env);
    // DOORMAN_LOG asks for one line about the run, written at its very end.
    std::optional<RunLog> log;
    if (auto target = env("DOORMAN_LOG"); target && !target->empty()) {
      log.emplace(*target);
    }
    status =
        runDoor(io, commandLineText(args), settings, log ? &*log : nullptr);
  } catch (...) {
    // Setting up the platform cannot stop the door from ending quietly.
  }
  return status;
}

// doorman: shows a caller's personal display file and returns to the board.
// Wires the real platform layer to the door and always exits with status 0.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/door_driver.h"
#include "door/usage.h"
#include "platform/console_claim.h"
#include "platform/environment.h"
#include "platform/host_files.h"
#include "platform/local_keyboard.h"
#include "platform/local_screen.h"
#include "platform/pc_clock.h"
#include "platform/run_log.h"
#include "platform/sandbox.h"
#include "platform/stop_signal.h"
#include "serial/caller_link.h"

namespace {

// Descriptors 0, 1 and 2 that the host left closed are opened on /dev/null
// for reading before anything else is opened. Otherwise the stop pipe, a
// file or the serial port would take their numbers: the keyboard would wait
// on the door's own stop pipe, and the screen would write into that pipe or
// to the caller's port. Held like this, standard input reads as at its end
// and standard output refuses every write, as closed ones would.
void holdStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY | O_NOCTTY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

// The host's stop signals wait, blocked, until their handler is in place:
// one that comes while the door starts up must end the run through the
// shutdown path, not kill the door mid-way.
sigset_t blockStopSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &stops, nullptr);
  return stops;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace doorman;
  std::vector<std::string> args(argv + 1, argv + argc);
  // Asked what it is, the door says so and does nothing else: no file, no
  // line, no log.
  if (const auto answer = usageAnswer(args, DOORMAN_VERSION)) {
    std::fwrite(answer->data(), 1, answer->size(), stdout);
    return 0;
  }
  const sigset_t stops = blockStopSignals();
  holdStandardDescriptors();
  int status = 0;
  try {
    StopSignal stop;
    stop.install();
    // A stop that came meanwhile is delivered now, to the handler; one the
    // host left blocked would otherwise never arrive.
    ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    const Environment env = processEnvironment();
    PcClock clock(stop);
    HostFiles files(env);
    LocalScreen localScreen(STDOUT_FILENO, stop);
    LocalKeyboard localKeyboard(STDIN_FILENO, stop);
    // The caller's line tells the console what it takes of it.
    ConsoleClaim claim = ConsoleClaim::kNone;
    ClaimedScreen screen(localScreen, claim);
    ClaimedKeyboard keyboard(localKeyboard, claim, ::isatty(STDIN_FILENO) == 1,
                             stop);
    CallerLink link(env, stop, &claim);
    // Once the run is set up, the door gives up what it no longer needs.
    Sandbox sandbox(env);
    DoorIo io{screen, keyboard, clock, files, link, &sandbox};
    const RunSettings settings = runSettings(env);
    // DOORMAN_LOG asks for one line about the run, written at its very end
    // to a log opened now.
    std::optional<RunLog> log;
    if (auto target = env("DOORMAN_LOG"); target && !target->empty()) {
      log.emplace(*target);
      log->watch(sandbox);
    }
    status =
        runDoor(io, commandLineText(args), settings, log ? &*log : nullptr);
  } catch (...) {
    // Setting up the platform cannot stop the door from ending quietly.
  }
  return status;
}

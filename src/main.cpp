// doorman: shows a caller's personal display file and returns to the board.
// Wires the real platform layer to the door and always exits with status 0.
#include <unistd.h>

#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/door_driver.h"
#include "platform/environment.h"
#include "platform/host_files.h"
#include "platform/local_keyboard.h"
#include "platform/local_screen.h"
#include "platform/pc_clock.h"
#include "platform/stop_signal.h"
#include "serial/termios_link.h"

int main(int argc, char** argv) {
  using namespace doorman;
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    StopSignal stop;
    stop.install();
    const Environment env = processEnvironment();
    PcClock clock(stop);
    HostFiles files(env);
    LocalScreen screen(STDOUT_FILENO, stop);
    LocalKeyboard keyboard(STDIN_FILENO, stop);
    TermiosLink link(env, stop);
    Platform platform{screen, keyboard, clock, files, link};
    runDoor(platform, commandLineText(args));
  } catch (...) {
    // Setting up the platform cannot stop the door from ending quietly.
  }
  return 0;
}

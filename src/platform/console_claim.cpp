/*
 * Passes console calls on to the wrapped screen and keyboard or holds them back, by a claim read
 * through a reference at each call, so a claim set after construction still takes effect.
 */
#include "platform/console_claim.h"

#include <unistd.h>

namespace doorman {

void ClaimedScreen::write(std::string_view bytes) {
  if (!quiet()) screen_.write(bytes);
}

void ClaimedScreen::newLine() {
  if (!quiet()) screen_.newLine();
}

void ClaimedScreen::writeLines(std::string_view lines) {
  if (!quiet()) screen_.writeLines(lines);
}

void ClaimedScreen::flush() {
  if (!quiet()) screen_.flush();
}

ClaimedKeyboard::ClaimedKeyboard(Keyboard& keyboard, const ConsoleClaim& claim,
                                 int fd, const StopSignal& stop)
    : keyboard_(keyboard),
      claim_(claim),
      terminal_(::isatty(fd) == 1),
      stop_(stop) {}

void ClaimedKeyboard::waitForKey() {
  // With kNone the real keyboard is asked even when standard input is not a terminal.
  const bool noKeys =
      claim_ == ConsoleClaim::kStandardIo ||
      (claim_ == ConsoleClaim::kBesideTheLine && !terminal_);
  if (!noKeys) {
    keyboard_.waitForKey();
    return;
  }
  for (;;) waitFor(stop_, nullptr, 0, -1);  // ends by HostStop only
}

}  // namespace doorman

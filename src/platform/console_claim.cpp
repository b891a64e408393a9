/*
 * Passes console calls on or holds them back by the claim, read again at each call because the
 * link sets it after these wrappers are built.
 */
#include "platform/console_claim.h"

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

void ClaimedKeyboard::waitForKey() {
  const bool noKeys =
      claim_ == ConsoleClaim::kStandardIo ||
      (claim_ == ConsoleClaim::kBesideTheLine && !terminal_);
  if (!noKeys) {
    keyboard_.waitForKey();
    return;
  }
  // Returning would pass for a key press.
  sleepUntilStop(stop_);
}

}  // namespace doorman

/*
 * Plays the caller: collects what the door sends and answers each pause prompt, until the door has
 * ended or time is up.
 */
#include "support/caller.h"

#include <chrono>

#include "support/descriptor_io.h"

namespace doorman::test {

std::string answerEveryPause(const DoorProcess& process, PtyPair& pty,
                             int timeoutMs) {
  return answerEveryPause(process, pty.master(), timeoutMs);
}

std::string answerEveryPause(const DoorProcess& process, int fd,
                             int timeoutMs) {
  const std::string prompt = "Press any key to continue!";
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(timeoutMs);
  std::string got;
  while (std::chrono::steady_clock::now() < deadline) {
    // Asked before the read, since a door that ends during it may have left bytes for another
    // round.
    const bool ended = process.ended();
    const std::string part = readSome(fd, 1 << 20, 100);
    got += part;
    // Tests all bytes so far, so a prompt split over two reads counts; an empty read must not send
    // a second key.
    if (!part.empty() && got.ends_with(prompt)) writeAll(fd, "k");
    // Ended before this read, and the read found nothing left.
    if (part.empty() && ended) break;
  }
  return got;
}

}  // namespace doorman::test

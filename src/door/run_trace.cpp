/*
 * Records one run as it is reported, so that its course can be read back afterwards. Single facts
 * overwrite their member, and an optional still empty at the end means that step was not reported;
 * drop reads, names tried and tokens are appended in order of arrival. The two queries work from
 * these records alone.
 */
#include "door/run_trace.h"

namespace doorman {

Text RunTrace::chosenDisplayFile() const {
  for (auto it = namesTried.rbegin(); it != namesTried.rend(); ++it) {
    if (!it->found.empty()) return it->found;
  }
  return {};
}

std::optional<std::int16_t> RunTrace::callerPort() const {
  if (!drop) return std::nullopt;
  // Zero and negative ports both count as a local caller: -1 gives 0, 2 gives 2.
  return drop->commPort > 0 ? drop->commPort : std::int16_t{0};
}

void RunTrace::settingsTaken(const RunSettings& settings) {
  dropFileKind = settings.dropFile;
}

void RunTrace::commandLineTaken(const Text& line) { commandLine = line; }

void RunTrace::directoriesTaken(const Text& system, const Text& display) {
  systemDir = system;
  displayDir = display;
}

void RunTrace::dropFileOpened(const Text& dosPath) { dropFile = dosPath; }

void RunTrace::dropReadStarted(int index, std::string_view name,
                               ReadPosition start) {
  dropReads.push_back({index, std::string(name), start, std::nullopt, {}});
}

void RunTrace::dropReadEnded(int, ReadPosition end, std::string_view value) {
  // The result goes to the newest entry and the index is ignored, so an end must follow its own
  // start. A read that fails before this call keeps an empty end, which earlyReason looks for.
  if (dropReads.empty()) return;
  dropReads.back().end = end;
  dropReads.back().value = std::string(value);
}

void RunTrace::dropFileRead(const DropFileInfo& info) { drop = info; }

void RunTrace::door32Read(const Door32File& file) {
  door32 = file;
  // Filled here too, so callerPort and the verdict need not know which kind of drop file was read.
  drop = file.drop;
}

void RunTrace::displayNameTried(const Text& dosPath, const Text& found) {
  namesTried.push_back({dosPath, found});
}

void RunTrace::userRecordRead(std::int16_t number, std::uint64_t offset,
                              std::size_t bytesFound) {
  userPlace = UserRecordPlace{number, offset, bytesFound};
}

void RunTrace::userTaken(const UserInfo& info) { user = info; }

void RunTrace::linkRequested(const LineRequest& request) { link = request; }

void RunTrace::localCaller() { local = true; }

void RunTrace::drainEstimated(std::int32_t byteLength, std::int32_t linkSpeed,
                              std::optional<std::int16_t> seconds) {
  drain = DrainNote{byteLength, linkSpeed, seconds};
}

void RunTrace::displayLine(long number, std::string_view) {
  // Must come before the line's tokens, because token() stamps them with this number.
  linesRead = number;
}

void RunTrace::token(TokenNote note, std::size_t column,
                     std::string_view text) {
  // The 10001st note leaves the list at 10000 entries and sets tokensNotKept to 1.
  if (tokens.size() == kTokensKept) {
    ++tokensNotKept;
    return;
  }
  tokens.push_back({linesRead, column, note, std::string(text)});
}

void RunTrace::runEnded(const RunSummary& s) { summary = s; }

}  // namespace doorman

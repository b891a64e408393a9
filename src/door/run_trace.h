// A RunObserver that keeps everything it is told, in order, for a tool to
// report afterwards (the dry run, the run log).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "door/door32_file.h"
#include "door/run_observer.h"

namespace doorman {

struct DropRead {
  int index = 0;      // from 1
  std::string name;   // empty: a read whose value is not used
  ReadPosition start;
  std::optional<ReadPosition> end;  // empty: the read failed
  std::string value;
};

struct NameTried {
  Text dosPath;
  Text found;  // the stored name, empty when missing
};

struct UserRecordPlace {
  std::int16_t number = 0;
  std::uint64_t offset = 0;
  std::size_t bytesFound = 0;  // below 256: (partly) past the end
};

struct DrainNote {
  std::int32_t byteLength = 0;
  std::int32_t linkSpeed = 0;
  std::optional<std::int16_t> seconds;
};

struct TokenFinding {
  long line = 0;
  std::size_t column = 0;
  TokenNote note = TokenNote::kVanishes;
  std::string token;
};

class RunTrace : public RunObserver {
 public:
  DropFileKind dropFileKind = DropFileKind::kZarnex;
  Text commandLine;
  std::optional<Text> systemDir;  // as taken, ending in "\"
  std::optional<Text> displayDir;
  std::optional<Text> dropFile;   // the DOS path opened
  std::vector<DropRead> dropReads;
  std::optional<DropFileInfo> drop;
  std::optional<Door32File> door32;
  std::vector<NameTried> namesTried;
  std::optional<UserRecordPlace> userPlace;
  std::optional<UserInfo> user;
  std::optional<LineRequest> link;
  bool local = false;
  std::optional<DrainNote> drain;
  long linesRead = 0;
  // The first kTokensKept token notes; the rest are only counted, so a
  // screen of any size is traced in bounded memory.
  static constexpr std::size_t kTokensKept = 10000;
  std::vector<TokenFinding> tokens;
  std::uint64_t tokensNotKept = 0;
  std::optional<RunSummary> summary;

  // The display file chosen (the last name found), or empty.
  Text chosenDisplayFile() const;
  // The serial port the drop file named, as the run takes it (DOOR32.SYS's
  // comm type 0 with DOORMAN_COM1 set is port 1): 0 for a local caller,
  // empty before the drop file has been read. Known from then on, whether
  // or not the run goes on to open the line.
  std::optional<std::int16_t> callerPort() const;

  void settingsTaken(const RunSettings& settings) override;
  void commandLineTaken(const Text& commandLine) override;
  void directoriesTaken(const Text& systemDir, const Text& displayDir) override;
  void dropFileOpened(const Text& dosPath) override;
  void dropReadStarted(int index, std::string_view name,
                       ReadPosition start) override;
  void dropReadEnded(int index, ReadPosition end,
                     std::string_view value) override;
  void dropFileRead(const DropFileInfo& info) override;
  void door32Read(const Door32File& file) override;
  void displayNameTried(const Text& dosPath, const Text& found) override;
  void userRecordRead(std::int16_t number, std::uint64_t offset,
                      std::size_t bytesFound) override;
  void userTaken(const UserInfo& user) override;
  void linkRequested(const LineRequest& request) override;
  void localCaller() override;
  void drainEstimated(std::int32_t byteLength, std::int32_t linkSpeed,
                      std::optional<std::int16_t> seconds) override;
  void displayLine(long number, std::string_view line) override;
  void token(TokenNote note, std::size_t column,
             std::string_view token) override;
  void runEnded(const RunSummary& summary) override;
};

}  // namespace doorman

// What a tool can see of one run: the driver, the drop-file reader, the
// display choice, the user record and the display loop report each step to
// a RunObserver. Every call has an empty default, and a run without an
// observer (the door's own) makes none of them: the display loop tests one
// pointer per line. The observer only watches; it changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/drop_file.h"
#include "door/io/serial_link.h"
#include "door/run_settings.h"
#include "door/text.h"
#include "door/text_file_reader.h"
#include "door/user_record.h"

namespace doorman {

struct Door32File;

// How a run ended.
enum class RunEnding { kEnd, kFailure, kCarrierLost, kStopped, kInputEnded };

// "end", "failure", "carrier-lost", "stopped", "input-ended".
std::string_view resultName(RunEnding result);

struct RunSummary {
  RunEnding result = RunEnding::kEnd;
  std::string reason;      // plain words; empty for kEnd
  long line = 0;           // display line the run ended on; 0: none
  bool displayStarted = false;
  long linesShown = 0;     // lines written (and sent) in full
  std::uint64_t bytesSent = 0;  // bytes given to the caller's line
  int drainSeconds = 0;  // the drain wait the shutdown path began
};

// What the expander notes about a token it finds, at the "@"'s column
// (from 1) in the line as read.
enum class TokenNote {
  kVanishes,       // an unknown word token, removed with its text
  kUnclosedKept,   // an unclosed "@": the rest of the line stays as it is
  kUnclosedEnds,   // an unclosed "@" after other text: the display ends
  kColourDropped,  // a colour code removed for a caller without ANSI
  kPause,          // "@MORE@" or "@PAUSE@"
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The first call of every run.
  virtual void settingsTaken(const RunSettings& /*settings*/) {}
  // The command line as the door takes it (commandLineText), the second.
  virtual void commandLineTaken(const Text& /*commandLine*/) {}
  virtual void directoriesTaken(const Text& /*systemDir*/,
                                const Text& /*displayDir*/) {}
  virtual void dropFileOpened(const Text& /*dosPath*/) {}
  // Read `index` (from 1) of the drop file starts; `name` is the value it
  // gives, empty for a read whose value is not used.
  virtual void dropReadStarted(int /*index*/, std::string_view /*name*/,
                               ReadPosition /*start*/) {}
  // The read gave `value` (a number in decimal, a field as read).
  virtual void dropReadEnded(int /*index*/, ReadPosition /*end*/,
                             std::string_view /*value*/) {}
  virtual void dropFileRead(const DropFileInfo& /*info*/) {}
  // DOOR32.SYS, read in place of ZARNEX.SYS, with where each value came
  // from; its drop.commPort is the port the run takes (door32Port).
  virtual void door32Read(const Door32File& /*file*/) {}
  // One display file name looked for, and the stored name found (empty:
  // none).
  virtual void displayNameTried(const Text& /*dosPath*/,
                                const Text& /*found*/) {}
  // The user record's place: `bytesFound` of its 256 bytes are in the file.
  virtual void userRecordRead(std::int16_t /*number*/,
                              std::uint64_t /*offset*/,
                              std::size_t /*bytesFound*/) {}
  virtual void userTaken(const UserInfo& /*user*/) {}
  virtual void linkRequested(const LineRequest& /*request*/) {}
  virtual void localCaller() {}
  virtual void drainEstimated(std::int32_t /*byteLength*/,
                              std::int32_t /*linkSpeed*/,
                              std::optional<std::int16_t> /*seconds*/) {}
  // Whether displayLine is wanted for every line. An observer that says no
  // lets the display loop take runs of plain lines at once.
  virtual bool watchesLines() const { return true; }
  // Display line `number` (from 1) as read, before it is expanded.
  virtual void displayLine(long /*number*/, std::string_view /*line*/) {}
  virtual void token(TokenNote /*note*/, std::size_t /*column*/,
                     std::string_view /*token*/) {}
  // The last call of every run, in the shutdown path: files are closed
  // and the drain wait is over, but the link is still open.
  virtual void runEnded(const RunSummary& /*summary*/) {}
};

}  // namespace doorman

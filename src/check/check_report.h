// What doorman-check reports for one setup, in the order it is told: the
// directories, the drop file, the display file, the user record, the link,
// the drain wait, the display line by line, the verdict and the sandbox.
// Built from the
// door's own dry run (tools/dry_run.h) and a look at the files it read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/file_facts.h"
#include "check/link_check.h"
#include "platform/environment.h"
#include "platform/sandbox.h"
#include "tools/dry_run.h"

namespace doorman {

struct DirectoryReport {
  std::string dos;                  // as the door takes it, ending in "\"
  std::optional<std::string> host;  // empty: it does not exist
  std::string problem;              // e.g. a drive that is not set
};

struct DropValueReport {
  int read = 0;       // the read's number (from 1)
  std::string name;   // what the door uses it for
  long line = 0;      // where the read started
  std::string text;   // the bytes it came from, escaped
  std::string value;  // what the door made of it
};

struct DropReport {
  std::string name = "ZARNEX.SYS";
  std::string path;   // the DOS path read
  std::vector<DropValueReport> values;
  std::optional<DropValueReport> failed;  // the read that failed
  std::int32_t portSpeed = 0;
  std::int32_t linkSpeed = 0;
  bool ansi = false;
  bool rip = false;
  // DOOR32.SYS says comm type 0 (local), but DOORMAN_COM1 is set: the
  // caller is remote, on the line it names.
  bool localTakenAsRemote = false;
};

struct UserReport {
  int record = 0;
  std::uint64_t offset = 0;
  bool pastEnd = false;  // the record lies (partly) past the file's end
  bool wouldCreate = false;
  bool read = false;  // the fields below were taken
  bool fromDropFile = false;  // DOOR32.SYS gave the names; no user file
  std::string firstName, lastName, subscriptionDate, alias;  // escaped
};

struct Finding {
  long line = 0;                     // 0: the file as a whole
  std::optional<std::size_t> column;
  std::string kind;
  std::string message;
};

// How ",pace" sends the screen: at what speed, from where, and how long
// the bytes the caller gets take on the line at it.
struct PaceReport {
  std::int32_t speed = 0;
  bool fromConnection = false;  // else the option's own N
  std::string where;  // "pace=9600", or the drop file's line
  std::uint64_t bytes = 0;  // as they go on the line, coded
  double seconds = 0;
  bool device = false;  // a device: its modem lines, if any, pace it instead
};

struct CheckReport {
  std::string commandLine;  // as the door takes it
  // Why it gives no two directories (door/command_line.h); empty: it does.
  std::string commandLineProblem;
  std::string dropFileName;  // the drop file the run asks for; empty: none
                             // that the door reads
  std::optional<DirectoryReport> systemDir, displayDir;
  std::optional<DropReport> drop;
  std::vector<std::string> tried;  // DOS paths, in order
  std::optional<std::string> chosen;
  std::optional<std::uint64_t> displaySize;
  std::optional<UserReport> user;
  // The door went for the user file and failed before it reached the
  // record (a user file that cannot be opened, a bad record number).
  bool userFailed = false;
  bool local = false;
  // The port the drop file named, as the run log gives it: 0 for a local
  // caller; empty when the run ends before the drop file says.
  std::optional<int> port;
  std::optional<LinkCheck> link;
  std::optional<LineRequest> request;
  std::optional<PaceReport> pace;
  std::optional<int> drainSeconds;  // the wait the door would make
  std::optional<int> drainEstimate;  // the file's size over the speed
  std::optional<double> sendSeconds;  // for the bytes below
  std::uint64_t bytesSent = 0;  // what the caller would receive
  std::vector<Finding> findings;
  std::optional<FileFacts> facts;
  long linesShown = 0;
  int pauses = 0;
  std::string verdict;  // "whole", "partial" or "nothing"
  std::string reason;   // empty when whole
  std::optional<long> endsAtLine;
  // How the run ended and why, as the run log gives them, and the words of
  // the failure itself (empty: nothing failed).
  std::string result;
  std::string runReason;
  std::string failure;
  // DOORMAN_LOG as the door takes it (empty: no run log), and why this
  // system would write no log there (empty: it would).
  std::string runLog;
  std::string runLogProblem;
  // Whether the door would run sandboxed on this machine, as a child of
  // the check's own found (trySandbox); empty: not tried.
  std::optional<SandboxOutcome> sandbox;
};

// `args` and `env` as the door would get them; `options` as for the dry
// run (another kind of caller).
CheckReport checkSetup(const std::vector<std::string>& args,
                       const Environment& env, DryRunOptions options = {});

// Bytes shown so that a 0x00 byte, a control byte or a byte above 127 is
// visible as "\x00" ... "\xFF"; printable ASCII stays as it is (a
// backslash too: DOS paths are full of them).
std::string escapedBytes(std::string_view bytes);

}  // namespace doorman

// Running a real program of the project (the door by default) as a child
// with the standard descriptors, environment and user that a test sets.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace doorman::test {

struct RunResult {
  int status = -1;  // exit status, or -1 when killed by a signal
  int signal = 0;
  std::string out;  // standard output
  std::string err;  // standard error
  // The child's peak resident set in KiB (wait4's ru_maxrss); it counts
  // what the test process had resident when it forked.
  long maxRssKb = 0;
};

struct RunOptions {
  // The program to run; empty: the door that this build made.
  std::string program;
  std::vector<std::string> args;
  // NAME=VALUE added to a clean environment (TZ=UTC, and PATH=/usr/bin:/bin
  // unless it sets PATH itself). Every DOORMAN_COM<n> it leaves
  // unset names a path that does not exist, so a run never reaches a real
  // serial port; with DOORMAN_DROPFILE=DOOR32.SYS, DOORMAN_COM1 stays unset
  // (the drop file names a descriptor or a local caller, never a device).
  std::vector<std::string> env;
  // DOORMAN_COM1 stays unset whatever `env` holds: a host's wrapper that
  // the test runs sets the door's line (or DOOR32.SYS names it) itself.
  bool lineSetByWrapper = false;
  std::string input;             // standard input (a pipe, closed after)
  bool inputOpen = false;        // keep standard input open (never EOF)
  std::string cwd;
  int timeoutMs = 60000;
  // The door starts with standard input or output closed.
  bool inputClosed = false;
  bool outputClosed = false;
  // Standard output is a pipe whose reading end is already closed.
  bool outputBrokenPipe = false;
  // Standard output goes to this path (e.g. /dev/null, or a FIFO the test
  // reads) instead of a temporary file; RunResult::out is then empty.
  std::string outputPath;
  // Standard input and output are this terminal (a pseudo-terminal's
  // slave), the sysop's console; RunResult::out is then empty.
  std::string terminal;
  // Descriptors the door inherits: {the number in the door, the test's
  // descriptor}. Applied after standard input and output are set up, so
  // {0, fd} and {1, fd} choose those too (as a host that forks the door on
  // a pseudo-terminal or a socket does).
  std::vector<std::pair<int, int>> inherit;
  // The door starts as a session leader whose controlling terminal is its
  // standard input (a pseudo-terminal's slave given through `inherit`).
  bool sessionLeader = false;
  // The door starts with this signal blocked and already pending, as one
  // that arrives before it can act on it.
  int pendingSignal = 0;
  // Run as this user and group (needs root); -1 keeps the test's own.
  int uid = -1;
  int gid = -1;
};

// The doorman binary running in the background; standard output and error
// go to temporary files, standard input comes from a pipe the test holds.
class DoorProcess {
 public:
  explicit DoorProcess(const RunOptions& options);
  ~DoorProcess();
  void writeInput(const std::string& bytes);
  void closeInput();
  void signal(int sig);
  pid_t pid() const { return pid_; }
  // Whether the program has ended; it is left for wait() to collect.
  bool ended() const;
  // What the door wrote to standard output so far (the temporary file).
  std::string output() const;
  // Waits for the end (killing it after `timeoutMs`) and collects output.
  RunResult wait(int timeoutMs = 60000);

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  TempDir outputs_;
  bool waited_ = false;
  bool ownOutput_ = true;  // standard output is the temporary file
};

// The doorman-check program that this build made, for RunOptions::program.
const char* checkProgram();
// The door program that this build made.
std::string doormanBinary();

// A copy of `program` in a fresh directory that every user may enter and
// run it from (the build directory may be private, as a clone in a 0700
// home is), for tests that run it as another user.
class ReachableCopy {
 public:
  explicit ReachableCopy(const std::string& program);
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

// The value of `key` in the process's /proc/PID/status, as "Seccomp" gives
// "2"; empty when there is no such line.
std::string processStatus(pid_t pid, const std::string& key);

// Runs the doorman binary to its end and collects its output.
RunResult runDoorman(const RunOptions& options);

}  // namespace doorman::test

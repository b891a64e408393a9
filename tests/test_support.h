// Helpers shared by the tests: drop files, temporary trees, pseudo-terminals
// and running the real binary.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

namespace doorman::test {

// A drop file with the lines that the door reads set from the arguments.
std::string dropFile(const std::string& record, const std::string& ansi,
                     const std::string& port, const std::string& baud,
                     const std::string& locked, const std::string& cts = "N",
                     const std::string& rip = "N");

// A temporary directory, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  // Writes `data` to `relative` (directories made as needed); returns the
  // full path.
  std::string write(const std::string& relative, const std::string& data) const;
  std::string mkdir(const std::string& relative) const;

 private:
  std::string path_;
};

std::string readFileBytes(const std::string& path);

// A pipe: `in` is its read end, `out` its write end.
struct Pipe {
  Pipe();
  ~Pipe();
  void closeIn();
  void closeOut();
  void type(std::string_view bytes);  // writes all of `bytes` to `out`
  int in = -1;
  int out = -1;
};

// A pseudo-terminal pair: the test holds the master, the door opens the
// slave by name.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  // Opens the slave here as well (once; closed with the pair), for tests
  // that hand it to the door's platform layer themselves.
  int openSlave();
  // The slave's settings, read through the master.
  termios settings() const;
  // Reads what arrives on the master until `count` bytes came or nothing
  // came for `quietMs`.
  std::string read(std::size_t count, int quietMs = 2000);
  void write(const std::string& bytes);
  void hangUp();  // closes the master

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

bool sameSettings(const termios& a, const termios& b);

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
  std::vector<std::string> args;
  std::vector<std::string> env;  // NAME=VALUE added to a clean environment
  std::string input;             // standard input (a pipe, closed after)
  bool inputOpen = false;        // keep standard input open (never EOF)
  std::string cwd;
  int timeoutMs = 60000;
  // A program that starts the door, with its own arguments (e.g. faketime).
  std::vector<std::string> launcher;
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

// Runs the doorman binary to its end and collects its output.
RunResult runDoorman(const RunOptions& options);

}  // namespace doorman::test

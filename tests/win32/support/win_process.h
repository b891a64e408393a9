// Running a program of this build as a child under Windows (wine, in the
// tests), the way a Windows host starts a door: CreateProcessW with the
// command line quoted as the C runtime splits it, the test's environment
// less its own DOORMAN_ settings with the test's on top, and standard
// handles the test chooses. Standard output and error go to files, read
// back, never read from a pipe to its end (a pipe that a process started
// under wine hands on need not end).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace doorman::test {

struct WinRun {
  unsigned long status = 0;  // the exit code; 0xFFFFFFFF when it was killed
  std::string out;           // standard output, the bytes as written
  std::string err;
};

struct WinRunOptions {
  std::string program;  // a path of this system's
  std::vector<std::string> args;
  // NAME=VALUE on top of the test's own environment, less every DOORMAN_
  // setting of its own.
  std::vector<std::string> env;
  std::string cwd;  // empty: the test's own
  int timeoutMs = 60000;
};

// Standard input is the null device; output and error go to files that are
// read back once the program ends (or is killed at its time-out). No
// console window.
WinRun runProgram(const WinRunOptions& options);

// A path of the build machine's (as CMake gives it) as this system names
// it: a Linux absolute path is reached through drive Z:, where wine keeps
// the root; any other path is as it is.
std::string systemPath(const std::string& path);

// A program left running while the test works with it.
struct WinStart {
  WinRunOptions run;  // its time-out is wait()'s
  // kPipe: the test writes it (writeInput) and closes it; kNull: the null
  // device; kNone: no handle at all, as a host that closed them;
  // kConsole: the console the test runs in, inherited.
  enum class Input { kPipe, kNull, kNone, kConsole };
  enum class Output { kFile, kNone, kConsole };
  Input input = Input::kPipe;
  Output output = Output::kFile;  // standard error goes with it
  DWORD creationFlags = 0;        // e.g. CREATE_NO_WINDOW, DETACHED_PROCESS
};

class WinProcess {
 public:
  // Throws when the program cannot be started.
  explicit WinProcess(const WinStart& start);
  ~WinProcess();  // ends a program still running
  WinProcess(const WinProcess&) = delete;
  WinProcess& operator=(const WinProcess&) = delete;

  void writeInput(std::string_view bytes);
  void closeInput();
  // Whether the program has ended, waiting up to `ms` for it.
  bool ended(DWORD ms = 0);
  // Waits for the end, killing the program at the time-out, and reads
  // back what it wrote.
  WinRun wait();
  HANDLE process() const { return process_; }

 private:
  struct Outputs;
  HANDLE process_ = nullptr;
  HANDLE input_ = nullptr;  // the test's end of standard input
  int timeoutMs_;
  std::vector<std::wstring> outputPaths_;  // standard output, error
};

// Starts `start`, gives it `input` on a pipe and waits for its end.
WinRun runToEnd(WinStart start, const std::string& input = "");

}  // namespace doorman::test

// Starting a Windows program the way a Windows host starts a door: with
// CreateProcessW, the command line quoted as the C runtime splits it, an
// environment of the test's own, and standard handles the test chooses.
// Its standard output goes to a file, never read from a pipe to its end
// (a pipe that a process started under wine also hands on need not end).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace doorman::test {

struct WinRun {
  std::string program;  // a Windows path (UTF-8)
  std::vector<std::string> args;
  // NAME=VALUE over the test's own environment, from which every
  // DOORMAN_ variable is taken out first.
  std::vector<std::string> env;
  enum class Input { kPipe, kNone, kConsole };
  enum class Output { kFile, kNone, kConsole };
  // kPipe: the test writes it (writeInput) and closes it; kNone: no
  // handle at all, as a host that closed them; kConsole: the console the
  // test runs in (the child inherits it).
  Input input = Input::kPipe;
  Output output = Output::kFile;
  DWORD creationFlags = 0;  // e.g. CREATE_NO_WINDOW, DETACHED_PROCESS
  std::string cwd;
};

class WinProcess {
 public:
  explicit WinProcess(const WinRun& run);
  ~WinProcess();  // ends a program still running
  WinProcess(const WinProcess&) = delete;
  WinProcess& operator=(const WinProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  void writeInput(std::string_view bytes);
  void closeInput();
  // Whether the program has ended, waiting up to `ms` for it.
  bool ended(DWORD ms = 0);
  // Waits for the end (ending the program after `ms`); its exit status,
  // or -1 when it had to be ended.
  int wait(DWORD ms = 60000);
  // What it has written to standard output so far.
  std::string output() const;
  HANDLE process() const { return process_; }

 private:
  HANDLE process_ = nullptr;
  HANDLE input_ = nullptr;  // the test's end of standard input
  std::string outputPath_;
};

// The command line that gives a C program `args` as its arguments.
std::wstring commandLine(const std::string& program,
                         const std::vector<std::string>& args);

// Runs to the end with `input` on standard input; the exit status and
// standard output.
struct WinResult {
  int status = -1;
  std::string out;
};
WinResult runToEnd(WinRun run, const std::string& input = "",
                   DWORD ms = 60000);

}  // namespace doorman::test

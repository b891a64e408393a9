// Starting a Windows program as a child, as a host starts a door: with a
// command line, handle inheritance on or off, and its exit code. Under
// wine a start fails now and then with ERROR_INTERNAL_ERROR (1359): it is
// tried again, and the test says so.
#pragma once

#include <windows.h>

#include <string>

namespace doorman::test {

// This test program's own path.
std::wstring ownPath();

class ChildProcess {
 public:
  // Runs `commandLine` (the program quoted first), inheriting every
  // inheritable handle when `inherit`.
  ChildProcess(const std::wstring& commandLine, bool inherit);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  bool started() const { return process_ != nullptr; }
  // The exit code, or -1 when it has not ended within `timeoutMs` (it is
  // then ended).
  long wait(int timeoutMs);

 private:
  HANDLE process_ = nullptr;
};

}  // namespace doorman::test

/*
 * Starts a child program for a test and owns its process handle until the object goes. The
 * constructor either gets a handle or leaves it null, and waiting then reports -1. A child that
 * outlasts its wait, or the object itself, is terminated, so a hung one does not linger after its
 * test.
 */
#include "support/child_process-win32.h"

#include <gtest/gtest.h>

namespace doorman::test {

std::wstring ownPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

ChildProcess::ChildProcess(const std::wstring& commandLine, bool inherit) {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    // CreateProcessW may write into the command line it is given, so each attempt gets a fresh
    // copy.
    std::wstring line = commandLine;
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, 0,
                         nullptr, nullptr, &start, &info)) {
      ::CloseHandle(info.hThread);
      process_ = info.hProcess;
      return;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_INTERNAL_ERROR) {
      ADD_FAILURE() << "CreateProcess failed with error " << error;
      return;
    }
    std::cerr << "retrying a start that never happened (CreateProcess: "
                 "ERROR_INTERNAL_ERROR, 1359), attempt "
              << attempt << "\n";
  }
}

ChildProcess::~ChildProcess() {
  if (process_ == nullptr) return;
  // A timeout of 0 only asks whether the child is still running.
  if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(process_, 1);
    ::WaitForSingleObject(process_, 5000);
  }
  ::CloseHandle(process_);
}

long ChildProcess::wait(int timeoutMs) {
  if (process_ == nullptr) return -1;
  if (::WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) !=
      WAIT_OBJECT_0) {
    ::TerminateProcess(process_, 1);
    ::WaitForSingleObject(process_, 5000);
    // The handle stays open here; the destructor closes it.
    return -1;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  return static_cast<long>(code);
}

}  // namespace doorman::test

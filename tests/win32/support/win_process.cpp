/*
 * Starts a child program with chosen standard handles and keeps hold of it until the WinProcess is
 * destroyed. The constructor prepares the command line, environment and handles, starts the child
 * and closes its own copies of what it handed over. The test may then write input, close it and
 * poll with ended, and wait collects the exit code and reads the output files. runProgram and
 * runToEnd wrap that sequence for a single call. The destructor ends a child still running and
 * deletes the files.
 */
#include "win32/support/win_process.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace doorman::test {

namespace {

std::wstring wide(const std::string& text) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call only measures and the second converts. As the length is passed explicitly, no
  // terminating null is counted in the result.
  std::wstring out(
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(),
                        static_cast<int>(out.size()));
  return out;
}

// One argument as the C runtime's parser takes it back.
std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    return arg;
  }
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled with one more to escape the quote, so two become
    // five; elsewhere they go out unchanged.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// The test's environment less its DOORMAN_ settings, with `extra` on top,
// sorted by name as Windows keeps an environment block.
std::wstring environmentBlock(const std::vector<std::string>& extra) {
  std::vector<std::wstring> vars;
  wchar_t* own = ::GetEnvironmentStringsW();
  for (const wchar_t* p = own; *p; p += wcslen(p) + 1) {
    const std::wstring var = p;
    // The prefix is compared in upper case, because Windows takes variable names without regard to
    // case.
    if (upper(var.substr(0, 8)) != L"DOORMAN_") vars.push_back(var);
  }
  ::FreeEnvironmentStringsW(own);
  for (const std::string& var : extra) {
    const std::wstring w = wide(var);
    const std::wstring name = upper(w.substr(0, w.find(L'=') + 1));
    // This also drops an earlier entry of `extra` with the same name, so the last one given wins.
    std::erase_if(vars, [&](const std::wstring& v) {
      return upper(v.substr(0, name.size())) == name;
    });
    vars.push_back(w);
  }
  std::sort(vars.begin(), vars.end(),
            [](const std::wstring& a, const std::wstring& b) {
              return upper(a.substr(0, a.find(L'='))) <
                     upper(b.substr(0, b.find(L'=')));
            });
  std::wstring block;
  for (const std::wstring& v : vars) block += v + L'\0';
  return block + L'\0';
}

std::string readAll(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A file that the child writes and this process reads back. The test
// keeps its path; the child gets an inheritable handle.
std::wstring outputFile(const wchar_t* prefix, HANDLE& handle) {
  wchar_t dir[MAX_PATH], name[MAX_PATH];
  ::GetTempPathW(MAX_PATH, dir);
  ::GetTempFileNameW(dir, prefix, 0, name);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Both kinds of sharing are allowed, so the file can be read back even while some other process
  // still holds a handle to it for writing.
  handle = ::CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("temp file");
  return name;
}

}  // namespace

std::string systemPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string out = "Z:" + path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

WinProcess::WinProcess(const WinStart& start)
    : timeoutMs_(start.run.timeoutMs) {
  const std::wstring program = wide(start.run.program);
  std::wstring commandLine = quoted(program);
  for (const std::string& arg : start.run.args) {
    commandLine += L" " + quoted(wide(arg));
  }
  std::wstring environment = environmentBlock(start.run.env);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Only when both sides are the console does the child get no explicit handles and inherit none:
  // it attaches to this process's console by itself. With one side on the console, that handle is
  // passed like the others.
  const bool console = start.input == WinStart::Input::kConsole &&
                       start.output == WinStart::Output::kConsole;
  // The handles the child gets, and those of them that are this process's
  // to close once it has them.
  std::vector<HANDLE> handedOver;
  if (!console) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    switch (start.input) {
      // The child must not inherit the writing end: holding it open itself, it would never see the
      // end of its input after closeInput.
      case WinStart::Input::kPipe:
        ::CreatePipe(&startup.hStdInput, &input_, &inherit, 0);
        ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        handedOver.push_back(startup.hStdInput);
        break;
      case WinStart::Input::kNull:
        startup.hStdInput = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ,
                                          &inherit, OPEN_EXISTING, 0, nullptr);
        handedOver.push_back(startup.hStdInput);
        break;
      // The handle stays null from the zeroed STARTUPINFOW, while STARTF_USESTDHANDLES still makes
      // the child take it as given.
      case WinStart::Input::kNone:
        break;
      case WinStart::Input::kConsole:
        // This handle belongs to the test process, so it is not put in `handedOver` and stays
        // open.
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        break;
    }
    if (start.output == WinStart::Output::kFile) {
      outputPaths_.push_back(outputFile(L"out", startup.hStdOutput));
      outputPaths_.push_back(outputFile(L"err", startup.hStdError));
      handedOver.push_back(startup.hStdOutput);
      handedOver.push_back(startup.hStdError);
    } else if (start.output == WinStart::Output::kConsole) {
      startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
      startup.hStdError = startup.hStdOutput;
    }
  }
  const std::wstring cwd = wide(start.run.cwd);
  PROCESS_INFORMATION process{};
  DWORD error = 0;
  // Wine has been seen to refuse a start once in hundreds (1359,
  // ERROR_INTERNAL_ERROR): a start that never happened is tried again.
  for (int tries = 0; tries < 3 && process_ == nullptr; ++tries) {
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                         console ? FALSE : TRUE,
                         CREATE_UNICODE_ENVIRONMENT | start.creationFlags,
                         environment.data(),
                         cwd.empty() ? nullptr : cwd.c_str(), &startup,
                         &process)) {
      process_ = process.hProcess;
      ::CloseHandle(process.hThread);
    } else {
      error = ::GetLastError();
    }
  }
  // The child has its own copies by now. The output files must be closed here before they can be
  // deleted below, as they were opened without delete sharing.
  for (const HANDLE handle : handedOver) ::CloseHandle(handle);
  // The destructor does not run for an object whose constructor throws, so the pipe and the files
  // are cleared up here.
  if (process_ == nullptr) {
    closeInput();
    for (const std::wstring& path : outputPaths_) ::DeleteFileW(path.c_str());
    throw std::runtime_error("CreateProcess " + start.run.program +
                             ": error " + std::to_string(error));
  }
}

// The child has to be gone before its files are deleted, since its open handles would block that.
// Hence the wait even after TerminateProcess, which returns before the process has ended.
WinProcess::~WinProcess() {
  closeInput();
  if (!ended()) ::TerminateProcess(process_, 0xFFFFFFFF);
  ::WaitForSingleObject(process_, INFINITE);
  ::CloseHandle(process_);
  for (const std::wstring& path : outputPaths_) ::DeleteFileW(path.c_str());
}

// Does nothing unless input is a pipe that is still open. A write larger than the pipe's buffer
// blocks until the child reads.
void WinProcess::writeInput(std::string_view bytes) {
  DWORD written = 0;
  if (input_ != nullptr) {
    ::WriteFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()),
                &written, nullptr);
  }
}

void WinProcess::closeInput() {
  if (input_ != nullptr) ::CloseHandle(input_);
  // Cleared so that the destructor can call this again after the test has.
  input_ = nullptr;
}

bool WinProcess::ended(DWORD ms) {
  // A process handle stays signalled once the process ends, so this can be asked again at any
  // later time.
  return ::WaitForSingleObject(process_, ms) == WAIT_OBJECT_0;
}

// Leaves the input pipe open: a child that reads to the end of its input needs closeInput first,
// or it runs into the time-out.
WinRun WinProcess::wait() {
  if (!ended(static_cast<DWORD>(timeoutMs_))) {
    ::TerminateProcess(process_, 0xFFFFFFFF);
    ::WaitForSingleObject(process_, INFINITE);
  }
  WinRun run;
  DWORD status = 0;
  ::GetExitCodeProcess(process_, &status);
  run.status = status;
  // Two paths exist only when output goes to files; otherwise both strings stay empty.
  if (outputPaths_.size() == 2) {
    run.out = readAll(outputPaths_[0]);
    run.err = readAll(outputPaths_[1]);
  }
  return run;
}

WinRun runProgram(const WinRunOptions& options) {
  WinStart start;
  start.run = options;
  // Output keeps its default, the files, so wait has something to read back.
  start.input = WinStart::Input::kNull;
  start.creationFlags = CREATE_NO_WINDOW;
  return WinProcess(start).wait();
}

WinRun runToEnd(WinStart start, const std::string& input) {
  WinProcess process(start);
  process.writeInput(input);
  // Ends the child's input before the wait, so that a program reading to the end can finish.
  process.closeInput();
  return process.wait();
}

}  // namespace doorman::test

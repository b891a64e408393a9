#include "win_process.h"

#include <atomic>
#include <map>
#include <stdexcept>

#include "platform/wide_text-win32.h"
#include "win_temp_dir.h"

namespace doorman::test {

namespace {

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
    // Backslashes before a quote, and the quote, are escaped.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');  // before the closing quote
  out += L'"';
  return out;
}

// The test's environment without DOORMAN_ variables, with `extra` over it,
// as CreateProcessW takes it.
std::wstring environmentBlock(const std::vector<std::string>& extra) {
  std::map<std::wstring, std::wstring> vars;
  wchar_t* block = ::GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
    const std::wstring entry = p;
    const std::size_t eq = entry.find(L'=', 1);
    if (eq == std::wstring::npos) continue;
    const std::wstring name = entry.substr(0, eq);
    if (name.rfind(L"DOORMAN_", 0) == 0) continue;
    vars[name] = entry.substr(eq + 1);
  }
  ::FreeEnvironmentStringsW(block);
  for (const std::string& e : extra) {
    const std::wstring entry = widenUtf8(e);
    const std::size_t eq = entry.find(L'=');
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  std::wstring out;
  for (const auto& [name, value] : vars) out += name + L"=" + value + L'\0';
  out += L'\0';
  return out;
}

HANDLE inheritable(HANDLE handle) {
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

std::string tempFileName() {
  static std::atomic<int> count{0};
  wchar_t dir[MAX_PATH];
  ::GetTempPathW(MAX_PATH, dir);
  return narrowUtf8(dir) + "doorman-out-" +
         std::to_string(::GetCurrentProcessId()) + "-" +
         std::to_string(count++) + ".bin";
}

}  // namespace

std::wstring commandLine(const std::string& program,
                         const std::vector<std::string>& args) {
  std::wstring line = quoted(widenUtf8(program));
  for (const std::string& arg : args) line += L" " + quoted(widenUtf8(arg));
  return line;
}

WinProcess::WinProcess(const WinRun& run) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  HANDLE childIn = nullptr;
  HANDLE childOut = nullptr;
  const bool console = run.input == WinRun::Input::kConsole &&
                       run.output == WinRun::Output::kConsole;
  if (!console) {
    si.dwFlags = STARTF_USESTDHANDLES;
    if (run.input == WinRun::Input::kPipe) {
      ::CreatePipe(&childIn, &input_, nullptr, 0);
      inheritable(childIn);
    } else if (run.input == WinRun::Input::kConsole) {
      childIn = ::GetStdHandle(STD_INPUT_HANDLE);
    }
    if (run.output == WinRun::Output::kFile) {
      outputPath_ = tempFileName();
      SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
      childOut = ::CreateFileW(widenUtf8(outputPath_).c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE |
                                   FILE_SHARE_DELETE,
                               &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY,
                               nullptr);
    } else if (run.output == WinRun::Output::kConsole) {
      childOut = ::GetStdHandle(STD_OUTPUT_HANDLE);
    }
    si.hStdInput = childIn;
    si.hStdOutput = childOut;
    si.hStdError = childOut;
  }
  std::wstring line = commandLine(run.program, run.args);
  std::wstring env = environmentBlock(run.env);
  const std::wstring cwd = widenUtf8(run.cwd);
  PROCESS_INFORMATION pi{};
  // Wine has been seen to refuse a start once in hundreds (1359,
  // ERROR_INTERNAL_ERROR): a start that never happened is tried again.
  for (int tries = 0; tries < 3 && process_ == nullptr; ++tries) {
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr,
                         console ? FALSE : TRUE,
                         CREATE_UNICODE_ENVIRONMENT | run.creationFlags,
                         env.data(), cwd.empty() ? nullptr : cwd.c_str(), &si,
                         &pi)) {
      process_ = pi.hProcess;
      ::CloseHandle(pi.hThread);
    }
  }
  if (run.input == WinRun::Input::kPipe && childIn) ::CloseHandle(childIn);
  if (run.output == WinRun::Output::kFile && childOut) ::CloseHandle(childOut);
}

WinProcess::~WinProcess() {
  closeInput();
  if (process_ != nullptr) {
    if (!ended()) ::TerminateProcess(process_, 255);
    ::WaitForSingleObject(process_, 5000);
    ::CloseHandle(process_);
  }
  if (!outputPath_.empty()) ::DeleteFileW(widenUtf8(outputPath_).c_str());
}

void WinProcess::writeInput(std::string_view bytes) {
  DWORD written = 0;
  if (input_ != nullptr) {
    ::WriteFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()),
                &written, nullptr);
  }
}

void WinProcess::closeInput() {
  if (input_ != nullptr) ::CloseHandle(input_);
  input_ = nullptr;
}

bool WinProcess::ended(DWORD ms) {
  return process_ == nullptr ||
         ::WaitForSingleObject(process_, ms) == WAIT_OBJECT_0;
}

int WinProcess::wait(DWORD ms) {
  if (process_ == nullptr) return -1;
  if (!ended(ms)) {
    ::TerminateProcess(process_, 255);
    ::WaitForSingleObject(process_, 5000);
    return -1;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  return static_cast<int>(code);
}

std::string WinProcess::output() const {
  return outputPath_.empty() ? std::string() : readWholeFile(outputPath_);
}

WinResult runToEnd(WinRun run, const std::string& input, DWORD ms) {
  WinProcess process(run);
  if (!process.started()) throw std::runtime_error("cannot start " + run.program);
  process.writeInput(input);
  process.closeInput();
  WinResult result;
  result.status = process.wait(ms);
  result.out = process.output();
  return result;
}

}  // namespace doorman::test

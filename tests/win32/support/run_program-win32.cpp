/*
 * Runs a child program to its end and hands back its exit code and what it wrote. runProgram
 * quotes the arguments into one command line, builds the environment block, and gives the child
 * inheritable handles to two temporary files and the null device. The files are read only after
 * the child has ended, and each OutputFile deletes its own file when it goes out of scope.
 */
#include "support/run_program-win32.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/wide_text-win32.h"

namespace doorman::test {

namespace {

// One argument as the C runtime's parser takes it back.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument has to be quoted too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    return arg;
  }
  std::wstring out = L"\"";
  // Backslashes are held back until the next character shows whether they stand before a quote,
  // the one place where the parser treats them specially.
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes three: two that read back as one, and one that escapes
    // the quote. Before any other character the count stays as it was.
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
  // Each variable ends in a null and an empty string ends the block, so the step is the length
  // plus one.
  for (const wchar_t* p = own; *p; p += wcslen(p) + 1) {
    const std::wstring var = p;
    if (upper(var.substr(0, 8)) != L"DOORMAN_") vars.push_back(var);
  }
  ::FreeEnvironmentStringsW(own);
  for (const std::string& var : extra) {
    const std::wstring w = widenUtf8(var);
    // The name keeps its equals sign, so that PATH= replaces Path= but leaves PATHEXT= alone.
    const std::wstring name = upper(w.substr(0, w.find(L'=') + 1));
    std::erase_if(vars, [&](const std::wstring& v) {
      return upper(v.substr(0, name.size())) == name;
    });
    vars.push_back(w);
  }
  std::sort(vars.begin(), vars.end(),
            [](const std::wstring& a, const std::wstring& b) {
              // Only the names are compared: as whole strings A1=x would come before A=x, because
              // the digit sorts below the equals sign.
              return upper(a.substr(0, a.find(L'='))) <
                     upper(b.substr(0, b.find(L'=')));
            });
  std::wstring block;
  // Two variables give A=1, null, B=2, null, and the return adds the null that closes the block.
  for (const std::wstring& v : vars) block += v + L'\0';
  return block + L'\0';
}

std::string readAll(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A file that the child writes and this process reads back.
struct OutputFile {
  std::wstring path;
  HANDLE handle = INVALID_HANDLE_VALUE;
  explicit OutputFile(const wchar_t* prefix) {
    wchar_t dir[MAX_PATH], name[MAX_PATH];
    ::GetTempPathW(MAX_PATH, dir);
    ::GetTempFileNameW(dir, prefix, 0, name);
    path = name;
    // The TRUE makes the handle inheritable; without it the child could not use the handle it is
    // given.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    handle = ::CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("temp file");
  }
  std::string take() {
    ::CloseHandle(handle);
    // Keeps the destructor from closing the handle a second time.
    handle = INVALID_HANDLE_VALUE;
    return readAll(path);
  }
  ~OutputFile() {
    // The handle goes first, since it was opened without delete sharing and DeleteFileW would fail
    // while it is open.
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    ::DeleteFileW(path.c_str());
  }
};

}  // namespace

std::string systemPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  // /build/doorman.exe becomes Z:\build\doorman.exe.
  std::string out = "Z:" + path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

WinRun runProgram(const WinRunOptions& options) {
  const std::wstring program = widenUtf8(options.program);
  std::wstring commandLine = quoted(program);
  for (const std::string& arg : options.args) {
    commandLine += L" " + quoted(widenUtf8(arg));
  }
  std::wstring environment = environmentBlock(options.env);
  OutputFile out(L"out"), err(L"err");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = out.handle;
  startup.hStdError = err.handle;
  PROCESS_INFORMATION process{};
  const std::wstring cwd = widenUtf8(options.cwd);
  // CreateProcessW may write into the command line, so it gets a buffer that is not const.
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                        TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                        environment.data(), cwd.empty() ? nullptr : cwd.c_str(),
                        &startup, &process)) {
    // Read before CloseHandle, which could change the last error.
    const DWORD error = ::GetLastError();
    ::CloseHandle(input);
    throw std::runtime_error("CreateProcess " + options.program + ": error " +
                             std::to_string(error));
  }
  ::CloseHandle(input);
  WinRun run;
  // TerminateProcess only asks for the end, so a second wait makes sure that the exit code is
  // final and the output files are no longer being written.
  if (::WaitForSingleObject(process.hProcess, options.timeoutMs) !=
      WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 0xFFFFFFFF);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  run.status = status;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  run.out = out.take();
  run.err = err.take();
  return run;
}

}  // namespace doorman::test

// test_host.exe: a small Windows host that starts the door as a Windows
// BBS does, for the end-to-end tests that drive it from Linux
// (host/door32_wine_e2e_test.cpp). It hands the door its caller's line
// through DOOR32.SYS and handle inheritance, waits for the door and
// exits with the door's exit code.
//
//   test_host.exe socket SYSTEMDIR DOOR ARGS...
//       listens on 127.0.0.1 (printing "listening PORT"), accepts one
//       caller, makes that socket inheritable and writes DOOR32.SYS with
//       comm type 2 and its handle value
//   test_host.exe com NAME SYSTEMDIR DOOR ARGS...
//       opens the COM port NAME (\\.\NAME, as a host does: synchronous),
//       inheritable, and writes comm type 1 and its handle value
//   test_host.exe none SYSTEMDIR DOOR ARGS...
//       writes comm type 0 and handle -1: DOORMAN_COM1 names the line
//
// DOOR32.SYS is SYSTEMDIR\DOOR32.IN (lines 3 on) behind those two lines.
// The door starts with handle inheritance on, this host's standard
// handles and environment. A start that fails with ERROR_INTERNAL_ERROR
// (1359, seen now and then under wine) is tried again and said on
// standard error. Exit codes of its own: 120 and up.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum : int {
  kUsage = 120,
  kNoListener = 121,
  kNoCaller = 122,
  kNoDropFile = 123,
  kNoStart = 124,
  kNoPort = 125,
};

std::wstring quoted(const std::wstring& arg) { return L"\"" + arg + L"\""; }

bool writeDoor32(const std::wstring& systemDir, int commType,
                 long long handle) {
  std::ifstream rest(std::filesystem::path(systemDir) / L"DOOR32.IN",
                     std::ios::binary);
  if (!rest) return false;
  std::ostringstream lines;
  lines << commType << "\r\n" << handle << "\r\n" << rest.rdbuf();
  std::ofstream out(std::filesystem::path(systemDir) / L"DOOR32.SYS",
                    std::ios::binary);
  out << lines.str();
  return static_cast<bool>(out);
}

// Starts the door and waits for it; its exit code, or kNoStart.
int runDoor(int argc, wchar_t** argv, int first) {
  std::wstring line;
  for (int i = first; i < argc; ++i) {
    if (!line.empty()) line += L" ";
    line += quoted(argv[i]);
  }
  for (int attempt = 1; attempt <= 3; ++attempt) {
    std::wstring command = line;
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION door{};
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                         nullptr, nullptr, &start, &door)) {
      ::CloseHandle(door.hThread);
      ::WaitForSingleObject(door.hProcess, INFINITE);
      DWORD code = 0;
      ::GetExitCodeProcess(door.hProcess, &code);
      ::CloseHandle(door.hProcess);
      return static_cast<int>(code);
    }
    if (::GetLastError() != ERROR_INTERNAL_ERROR) break;
    std::fprintf(stderr, "test_host: retrying a start that never happened "
                         "(ERROR_INTERNAL_ERROR)\n");
  }
  return kNoStart;
}

int hostSocket(int argc, wchar_t** argv) {
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return kNoListener;
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ::SetHandleInformation(reinterpret_cast<HANDLE>(listener),
                         HANDLE_FLAG_INHERIT, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof a;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    return kNoListener;
  }
  std::printf("listening %d\n", ntohs(a.sin_port));
  std::fflush(stdout);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(listener, &readable);
  timeval limit{30, 0};
  if (::select(0, &readable, nullptr, nullptr, &limit) != 1) return kNoCaller;
  const SOCKET caller = ::accept(listener, nullptr, nullptr);
  ::closesocket(listener);
  if (caller == INVALID_SOCKET) return kNoCaller;
  ::SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT,
                         HANDLE_FLAG_INHERIT);
  if (!writeDoor32(argv[2], 2, static_cast<long long>(caller))) {
    return kNoDropFile;
  }
  const int code = runDoor(argc, argv, 3);
  // The host hangs up once the door is done, as a board does.
  ::closesocket(caller);
  return code;
}

int hostComPort(int argc, wchar_t** argv) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const std::wstring path = std::wstring(L"\\\\.\\") + argv[2];
  const HANDLE port = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    0, &inherit, OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return kNoPort;
  std::printf("opened\n");
  std::fflush(stdout);
  if (!writeDoor32(argv[3], 1,
                   static_cast<long long>(reinterpret_cast<intptr_t>(port)))) {
    return kNoDropFile;
  }
  const int code = runDoor(argc, argv, 4);
  ::CloseHandle(port);
  return code;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return kUsage;
  const std::wstring mode = argv[1];
  if (mode == L"socket") return hostSocket(argc, argv);
  if (mode == L"com" && argc >= 5) return hostComPort(argc, argv);
  if (mode == L"none") {
    if (!writeDoor32(argv[2], 0, -1)) return kNoDropFile;
    return runDoor(argc, argv, 3);
  }
  return kUsage;
}

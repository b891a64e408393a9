#include <winsock2.h>
#include <windows.h>

#include <string>

#include "check/link_check.h"
#include "platform/wide_text-win32.h"
#include "serial/winsock_session-win32.h"

namespace doorman {

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";

// The DOS device that a device value names: "COM1", or "\\.\COM1" without
// its prefix.
std::string dosDevice(const std::string& device) {
  if (device.starts_with(kDevicePrefix)) {
    return device.substr(kDevicePrefix.size());
  }
  return device;
}

// As the door takes it: any device name is a COM port's, opened as
// \\.\NAME (serial/caller_link-win32.h).
std::string deviceWords(const std::string& device) {
  return "the COM port " + device;
}

// Whether the system has a DOS device of that name. Only the name is
// looked up: the device is not opened, which could raise a port's modem
// lines.
bool dosDeviceExists(const std::string& name) {
  const std::wstring wide = widenUtf8(name);
  if (wide.empty() || wide.find_first_of(L"\\/") != std::wstring::npos) {
    return false;
  }
  wchar_t target[1024];
  return ::QueryDosDeviceW(wide.c_str(), target, 1024) != 0 ||
         ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// Whether this system makes Unix stream sockets (Windows 10 1803 and
// later; wine 8 does not): a socket made and closed at once, connected to
// nothing.
bool makesUnixSockets() {
  const WinsockSession winsock;
  const SOCKET s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return false;
  ::closesocket(s);
  return true;
}

}  // namespace

LinkCheck checkLink(const Environment& env, const LineRequest& request) {
  LinkCheck check = describeLink(env, request, deviceWords);
  if (check.kind == "unix" && !makesUnixSockets()) {
    check.usable = false;
    check.problem =
        "this system makes no Unix sockets (AF_UNIX, Windows 10 1803 and "
        "later): the door would see no carrier";
    return check;
  }
  if (check.kind != "device") return check;
  if (!dosDeviceExists(dosDevice(check.line))) {
    check.problem = deviceWords(check.line) +
                    " does not exist: the door would see no carrier";
  } else {
    check.usable = true;
  }
  return check;
}

}  // namespace doorman

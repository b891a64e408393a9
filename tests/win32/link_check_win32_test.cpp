// doorman-check's look at the caller's line on Windows: a device value is
// a COM port's name, looked up as a DOS device (QueryDosDeviceW), never
// opened; stdio, fd:N and tcp: are described as on every system.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "check/link_check.h"
#include "support/fake_environment.h"

namespace doorman {
namespace {

using test::fakeEnvironment;

// A COM port that this system has, or empty.
std::string someComPort() {
  // With no name given, QueryDosDeviceW lists every device name, each ended by a null and the list
  // by one more. The loop steps from name to name and stops at the empty one. If the call fails,
  // for instance because the buffer is too small, size is 0, the loop does not start and the
  // result is empty.
  std::wstring names(1 << 16, L'\0');
  const DWORD size = ::QueryDosDeviceW(nullptr, names.data(),
                                       static_cast<DWORD>(names.size()));
  for (const wchar_t* p = names.data(); p < names.data() + size && *p;
       p += wcslen(p) + 1) {
    const std::wstring name = p;
    // "COM3" passes; "COM" alone and "COMX" do not, as at least one digit and nothing else must
    // follow.
    if (name.size() > 3 && name.compare(0, 3, L"COM") == 0 &&
        name.find_first_not_of(L"0123456789", 3) == std::wstring::npos) {
      // Only "COM" and digits get this far, so narrowing character by character loses nothing.
      return std::string(name.begin(), name.end());
    }
  }
  return {};
}

LinkCheck check(const std::string& value) {
  return checkLink(fakeEnvironment({{"DOORMAN_COM1", value}}),
                   {1, 38400, false, ""});
}

TEST(LinkCheckWin32, AComPortThatTheSystemHasIsUsable) {
  const std::string port = someComPort();
  if (port.empty()) {
    GTEST_SKIP() << "this prefix has no COM port (wine maps one for each "
                    "/dev/ttyS* of the machine, and the registry's)";
  }
  // The line must come back in the case in which it was given, although the system lists the port
  // in capitals: "com3" stays "com3". A pace setting goes into the description but not into the
  // line.
  std::string lower = port;
  lower.replace(0, 3, "com");
  const struct {
    std::string value;
    std::string line;
    std::string description;
  } cases[] = {
      {port, port, "the COM port " + port},
      {lower, lower, "the COM port " + lower},
      {"\\\\.\\" + port, "\\\\.\\" + port, "the COM port \\\\.\\" + port},
      {port + ",pace=9600", port, "the COM port " + port +
                                      ", paced at 9600 bit/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const LinkCheck l = check(c.value);
    EXPECT_EQ(l.kind, "device");
    EXPECT_EQ(l.line, c.line);
    EXPECT_EQ(l.description, c.description);
    EXPECT_TRUE(l.checked);
    EXPECT_TRUE(l.usable);
    EXPECT_EQ(l.problem, "");
  }
}

// A value that is no other kind of line is taken as a port's name whatever it looks like, even a
// Linux path. The result is still checked, since the lookup took place; it is just not usable.
TEST(LinkCheckWin32, ADeviceThatTheSystemLacksHasNoCarrier) {
  const struct {
    std::string value;
    std::string description;
    std::string problem;
  } cases[] = {
      {"COM250", "the COM port COM250",
       "COM port COM250 does not exist: the door would see no carrier"},
      {"\\\\.\\COM250,telnet", "the COM port \\\\.\\COM250, telnet",
       "COM port \\\\.\\COM250 does not exist: the door would see no carrier"},
      {"/dev/pts/7", "the COM port /dev/pts/7",
       "COM port /dev/pts/7 does not exist: the door would see no carrier"},
      {"NODEVICE", "the COM port NODEVICE",
       "COM port NODEVICE does not exist: the door would see no carrier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const LinkCheck l = check(c.value);
    EXPECT_EQ(l.kind, "device");
    EXPECT_EQ(l.description, c.description);
    EXPECT_TRUE(l.checked);
    EXPECT_FALSE(l.usable);
    // The table leaves out the leading "the " that each message starts with.
    EXPECT_EQ(l.problem, "the " + c.problem);
  }
}

// Usable without checked means only that the value is well formed: no one looks whether descriptor
// 1234 is open or anything listens at the address. "fd:x" fails because x is no number.
TEST(LinkCheckWin32, OtherLinesAreDescribedNotTried) {
  const struct {
    std::string value;
    std::string kind;
    bool usable;
  } cases[] = {
      {"stdio", "stdio", true},
      {"fd:1234,telnet", "descriptor", true},
      {"tcp:127.0.0.1:2323", "tcp", true},
      {"fd:x", "unusable", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const LinkCheck l = check(c.value);
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.usable, c.usable);
    EXPECT_FALSE(l.checked);
  }
}

// unix: is an AF_UNIX connection where the system makes such sockets;
// where it does not (wine 8), the check says so instead of describing it
// as usable.
TEST(LinkCheckWin32, AUnixLineNeedsTheSystemsUnixSockets) {
  // Winsock must be started before socket() can work, and is ended again before checkLink() runs,
  // so the check does not lean on this start.
  WSADATA data;
  ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
  // The test asks the system itself and takes the answer as the expected one, so it holds with and
  // without Unix sockets.
  const SOCKET probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool makes = probe != INVALID_SOCKET;
  if (makes) ::closesocket(probe);
  ::WSACleanup();
  const LinkCheck l = check("unix:C:\\BBS\\node1.sock");
  EXPECT_EQ(l.kind, "unix");
  // Kind and description are the same in both cases; only usable and problem differ.
  EXPECT_EQ(l.description, "a connection to the Unix socket C:\\BBS\\node1.sock");
  EXPECT_FALSE(l.checked);
  EXPECT_EQ(l.usable, makes);
  EXPECT_EQ(l.problem,
            makes ? ""
                  : "this system makes no Unix sockets (AF_UNIX, Windows 10 "
                    "1803 and later): the door would see no carrier");
}

}  // namespace
}  // namespace doorman

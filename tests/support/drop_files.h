// Contents of the host's files as the tests write them.
#pragma once

#include <string>
#include <vector>

namespace doorman::test {

// The connection speed of the tests' remote callers: fast, so that the
// drain wait at the end is short, and a rate of the standard table
// (B4000000), which a system without termios2 (qemu-user) sets too.
inline constexpr const char* kFastSpeed = "4000000";

// A drop file with the lines that the door reads set from the arguments.
std::string dropFile(const std::string& record, const std::string& ansi,
                     const std::string& port, const std::string& baud,
                     const std::string& locked, const std::string& cts = "N",
                     const std::string& rip = "N");

// DOOR32.SYS lines 1 to 11, a caller on a telnet socket unless changed.
struct Door32Lines {
  std::string commType = "2";
  std::string handle = "5";
  std::string baud = "115200";
  std::string hostId = "Host";
  std::string record = "25";
  std::string realName = "JOHN SMITH";
  std::string alias = "JS";
  std::string security = "10";
  std::string minutes = "60";
  std::string emulation = "1";
  std::string node = "3";

  std::vector<std::string> lines() const;
  // The file: every line followed by `end`.
  std::string file(const std::string& end = "\r\n") const;
};

// A user file whose record `number` holds `name` and `alias`.
std::string userFile(int number, const std::string& name,
                     const std::string& alias = "", int records = 0);

}  // namespace doorman::test

/*
 * Builds the host's files in memory as strings; storing them is left to the caller. The text files
 * are joined line by line, the user file is made of fixed 256-byte records.
 */
#include "support/drop_files.h"

#include <vector>

namespace doorman::test {

std::string dropFile(const std::string& record, const std::string& ansi,
                     const std::string& port, const std::string& baud,
                     const std::string& locked, const std::string& cts,
                     const std::string& rip) {
  std::vector<std::string> lines(20, "x");
  lines[0] = record;
  lines[5] = ansi;
  lines[11] = port;
  lines[12] = baud;
  lines[13] = locked;
  lines[14] = cts;
  lines[19] = rip;
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

std::vector<std::string> Door32Lines::lines() const {
  return {commType, handle,   baud,    hostId,    record, realName,
          alias,    security, minutes, emulation, node};
}

std::string Door32Lines::file(const std::string& end) const {
  std::string out;
  for (const auto& line : lines()) out += line + end;
  return out;
}

std::string userFile(int number, const std::string& name,
                     const std::string& alias, int records) {
  // Grows the file to reach the wanted record. For number 25 that gives 6400 bytes, with the
  // record starting at 6144.
  if (records < number) records = number;
  std::string file(records * 256, '\0');
  std::string record(256, '\0');
  record.replace(0, name.size(), name);
  record.replace(191, 8, "12/24/93");
  // An alias of up to 56 bytes keeps the record at 256; a shorter one is followed by zero bytes.
  record.replace(200, alias.size(), alias);
  file.replace((number - 1) * 256, 256, record);
  return file;
}

}  // namespace doorman::test

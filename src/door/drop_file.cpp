#include "door/drop_file.h"

#include <string>

#include "door/text_file_reader.h"

namespace doorman {

namespace {

bool yes(const Text& field) { return field == "Y"; }

}  // namespace

DropFileInfo readDropFile(Files& files, std::string_view systemDir) {
  TextFileReader reader(files.openRead(std::string(systemDir) + "ZARNEX.SYS"));
  DropFileInfo info;
  info.recordNumber = static_cast<std::int16_t>(reader.readNumber(16));
  for (int i = 0; i < 4; ++i) reader.readLine();
  info.ansi = yes(reader.readField());
  for (int i = 0; i < 5; ++i) reader.readLine();
  info.commPort = static_cast<std::int16_t>(reader.readNumber(16));
  info.baudRate = reader.readNumber(32);
  info.lockedRate = reader.readNumber(32);
  info.portSpeed = info.lockedRate > 0 ? info.lockedRate : info.baudRate;
  info.linkSpeed = info.baudRate > 0 ? info.baudRate : info.portSpeed;
  info.ctsFlow = yes(reader.readField());
  for (int i = 0; i < 4; ++i) reader.readField();
  info.rip = yes(reader.readField());
  return info;
}

}  // namespace doorman

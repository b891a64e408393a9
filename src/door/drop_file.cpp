/*
 * Reads the drop file strictly from front to back, so the order of calls in readDropFile is the
 * file's layout. Values the door has no use for are still read, since that is what moves the
 * reader on to the next one. DropReads wraps each read to number it and report it to the observer,
 * if there is one.
 */
#include "door/drop_file.h"

#include <string>

#include "door/run_observer.h"
#include "door/text_file_reader.h"

namespace doorman {

namespace {

// Exact match: "y" or "Y " counts as no.
bool yes(const Text& field) { return field == "Y"; }

std::string valueText(std::int32_t number) { return std::to_string(number); }
const Text& valueText(const Text& field) { return field; }

// The twenty reads in order, each told to the observer with its place.
class DropReads {
 public:
  DropReads(TextFileReader& reader, RunObserver* observer)
      : reader_(reader), observer_(observer) {}

  // Takes the position before and after the read, so the observer learns which bytes gave the
  // value. A read that throws has its start reported but no end, which shows where the file went
  // wrong.
  template <typename Read>
  auto take(std::string_view name, Read read) {
    ++index_;
    if (observer_) observer_->dropReadStarted(index_, name, reader_.position());
    auto value = read();
    if (observer_) {
      observer_->dropReadEnded(index_, reader_.position(), valueText(value));
    }
    return value;
  }

  std::int32_t number(std::string_view name, int bits) {
    return take(name, [&] { return reader_.readNumber(bits); });
  }
  Text field(std::string_view name) {
    return take(name, [&] { return reader_.readField(); });
  }
  void lines(int count) {
    for (int i = 0; i < count; ++i) {
      take("", [&] { return reader_.readLine(); });
    }
  }
  void fields(int count) {
    for (int i = 0; i < count; ++i) field("");
  }

 private:
  TextFileReader& reader_;
  RunObserver* observer_;
  int index_ = 0;
};

}  // namespace

DropFileInfo readDropFile(Files& files, std::string_view systemDir,
                          RunObserver* observer) {
  const std::string path = std::string(systemDir) + "ZARNEX.SYS";
  TextFileReader reader(files.openRead(path));
  if (observer) observer->dropFileOpened(path);
  DropReads read(reader, observer);
  DropFileInfo info;
  info.recordNumber =
      static_cast<std::int16_t>(read.number("record number", 16));
  read.lines(4);
  info.ansi = yes(read.field("ANSI"));
  read.lines(5);
  info.commPort = static_cast<std::int16_t>(read.number("serial port", 16));
  info.baudRate = read.number("connection speed", 32);
  info.lockedRate = read.number("locked speed", 32);
  // A locked rate wins for the port but not for the link: 2400 with 38400 locked opens the port at
  // 38400 and leaves linkSpeed 2400. With a connection speed of 0, both become 38400.
  info.portSpeed = info.lockedRate > 0 ? info.lockedRate : info.baudRate;
  info.linkSpeed = linkSpeedIsLocked(info) ? info.lockedRate : info.baudRate;
  info.ctsFlow = yes(read.field("flow control"));
  read.fields(4);
  info.rip = yes(read.field("RIP"));
  if (observer) observer->dropFileRead(info);
  return info;
}

}  // namespace doorman

// In-memory stand-ins for the door's outside world: files, screen, keyboard,
// clock and serial link. Each records what the door did with it.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "door/failure.h"
#include "door/io/door_io.h"
#include "door/run_state.h"
#include "door/pc_ticks.h"
#include "support/drop_files.h"
#include "support/memory_file.h"

namespace doorman::test {

// Files keyed by the exact DOS path the door asks for.
class FakeFiles : public Files {
 public:
  static constexpr std::size_t kChunk = 7;  // uneven reads
  std::map<std::string, std::string> files;
  std::set<std::string> directories;  // for openShared's creation rule
  std::vector<std::string> requests;  // every path asked for, in order
  std::vector<std::string> created;
  int openCount = 0;
  std::uint64_t reportedSize = 0;  // nonzero: size() claims this instead

  std::string findFile(std::string_view path) override {
    requests.push_back("find " + std::string(path));
    if (!files.count(std::string(path))) return "";
    std::string p(path);
    return p.substr(p.rfind('\\') + 1);
  }
  std::unique_ptr<InputFile> openRead(std::string_view path) override {
    requests.push_back("open " + std::string(path));
    auto it = files.find(std::string(path));
    if (it == files.end()) throw Failure("no such file");
    return std::make_unique<MemoryFile>(it->second, &openCount, kChunk);
  }
  std::unique_ptr<InputFile> openShared(std::string_view path) override {
    requests.push_back("shared " + std::string(path));
    std::string p(path);
    if (!files.count(p)) {
      if (!directories.count(p.substr(0, p.rfind('\\') + 1))) {
        throw Failure("no such directory");
      }
      files[p] = "";
      created.push_back(p);
    }
    return std::make_unique<MemoryFile>(files[p], &openCount, kChunk);
  }
};

class FakeScreen : public Screen {
 public:
  std::string out;  // newLine shows as "\n"
  bool needed = true;
  int flushes = 0;
  void write(std::string_view bytes) override { out += bytes; }
  void newLine() override { out += '\n'; }
  void flush() override { ++flushes; }
  void setNeeded(bool n) override { needed = n; }
};

class FakeKeyboard : public Keyboard {
 public:
  int keys = 0;       // keys waiting; none left ends the input
  int taken = 0;
  std::string* screenLog = nullptr;  // marks where in the output a key came
  void waitForKey() override {
    if (keys == 0) throw InputEnded();
    --keys;
    ++taken;
    if (screenLog) *screenLog += "<key>";
  }
};

// A clock that moves only when the door rests or waits on the link, and
// then as the real one would.
class FakeClock : public Clock {
 public:
  static constexpr float kTick = 0.0549254f;
  double time = 3600.0;  // the true time of day, in seconds
  int rests = 0;
  std::function<void()> onRest;  // runs at each rest, before time moves
  float now() override { return ticksToSeconds(tickOfDay(time)); }
  int msUntil(float target) override { return msUntilReading(time, target); }
  void rest(float target) override {
    ++rests;
    if (onRest) onRest();
    sleep(msUntil(target));
  }
  void sleep(int ms) {
    time += ms / 1000.0;
    if (time >= 86400.0) time -= 86400.0;
  }
};

class FakeLink : public SerialLink {
 public:
  explicit FakeLink(FakeClock& clock) : clock_(clock) {}
  std::vector<std::string> events;  // open, watch, close, with the clock
  std::string sent;
  std::deque<std::uint8_t> incoming;
  // Bytes to arrive during the door's nth wait on the link (from 1).
  std::map<int, std::uint8_t> arrivals;
  bool carrier = true;
  long hangUpAfter = -1;  // carrier drops after this many bytes are sent
  int hangUpInWait = -1;  // carrier drops during the door's nth wait
  bool watching = false;
  int waits = 0;
  float closedAt = -1;
  bool runs = false;   // takes runs of lines, as a line that paces nothing
  int runsSent = 0;    // sendLines calls

  LineRequest request;  // what the last open asked for
  void open(const LineRequest& r) override {
    request = r;
    events.push_back("open " + std::to_string(r.commPort) + " " +
                     std::to_string(r.portSpeed) + " " +
                     std::to_string(r.ctsFlow) +
                     (r.hostLine.empty() ? "" : " " + r.hostLine));
  }
  void setCarrierWatch(int mode) override {
    events.push_back("watch " + std::to_string(mode));
    watching = true;
  }
  void send(std::string_view bytes) override {
    for (char c : bytes) {
      checkCarrier();
      sent += c;
      if (hangUpAfter >= 0 && static_cast<long>(sent.size()) >= hangUpAfter) {
        carrier = false;
      }
    }
    checkCarrier();
  }
  bool takesRuns() const override { return runs; }
  void sendLines(std::string_view lines) override {
    ++runsSent;
    SerialLink::sendLines(lines);
  }
  void flush() override { ++flushes; }
  int flushes = 0;
  bool poll(int waitMs) override {
    checkCarrier();
    if (incoming.empty() && waitMs > 0) {
      ++waits;
      auto it = arrivals.find(waits);
      if (waits == hangUpInWait) {
        clock_.sleep(1);  // the hang-up wakes the wait at once
        carrier = false;
        checkCarrier();
      } else if (it != arrivals.end()) {
        clock_.sleep(1);  // it wakes the wait at once
        incoming.push_back(it->second);
      } else {
        clock_.sleep(waitMs);
      }
    }
    return !incoming.empty();
  }
  std::uint8_t readByte() override {
    if (incoming.empty()) return 0;
    std::uint8_t b = incoming.front();
    incoming.pop_front();
    return b;
  }
  void close() override {
    events.push_back("close");
    closedAt = clock_.now();
  }

 private:
  void checkCarrier() {
    if (watching && !carrier) throw CarrierLost();
  }
  FakeClock& clock_;
};

// One fake outside world, ready to run the door.
struct FakeIo {
  FakeScreen screen;
  FakeKeyboard keyboard;
  FakeClock clock;
  FakeFiles files;
  FakeLink link{clock};
  DoorIo io{screen, keyboard, clock, files, link};
};

}  // namespace doorman::test

// The paced line on a fake clock and line: when each slice goes, how big
// it is, what is counted, what ends a paced send, and the speed ",pace"
// takes from each kind of drop file.
#include "serial/line_pacer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/door_driver.h"
#include "door/failure.h"
#include "serial/line_value.h"
#include "support/fakes.h"

namespace doorman {
namespace {

using namespace std::string_literals;

// A line whose clock moves only while the pacer sleeps (and when the test
// says the door worked); it keeps each write with the time it was made.
class FakeWire : public PaceLine {
 public:
  struct Write {
    std::int64_t at;
    std::string bytes;
  };
  std::int64_t time = 1000000;
  std::vector<Write> writes;
  int sleeps = 0;
  // Runs at each sleep before the clock moves; it may throw.
  std::function<void(int sleep)> onSleep;
  // Nonzero: each sleep ends this long after it began, whatever it asked.
  std::int64_t wakeAfterUs = 0;

  std::int64_t nowUs() override { return time; }
  void write(std::string_view bytes) override {
    writes.push_back({time, std::string(bytes)});
  }
  void sleepUntil(std::int64_t untilUs) override {
    ++sleeps;
    if (onSleep) onSleep(sleeps);
    time = wakeAfterUs > 0 ? time + wakeAfterUs : std::max(time, untilUs);
  }
  std::string sent() const {
    std::string all;
    for (const Write& w : writes) all += w.bytes;
    return all;
  }
  // No write went before its bytes' line time from `start`.
  void expectNeverAhead(const LinePacer& pacer, std::int64_t start) const {
    std::uint64_t total = 0;
    for (const Write& w : writes) {
      total += w.bytes.size();
      EXPECT_GE(w.at - start, pacer.lineTimeUs(total)) << total << " bytes";
    }
  }
};

std::string line(int n) {
  return "line " + std::to_string(n) + std::string(70, '=') + "\n\r";
}

TEST(LinePacer, ARunOfSendsGoesAtTheLinesPaceAndEachReturnsOnTheLine) {
  LinePacer pacer(9600, {});
  FakeWire wire;
  const std::int64_t start = wire.time;
  std::string all;
  for (int i = 0; i < 40; ++i) {
    pacer.send(line(i), wire);
    all += line(i);
    // Returns once this line's last byte is on the line...
    EXPECT_EQ(wire.time - start, pacer.lineTimeUs(all.size()));
    wire.time += 300;  // ...and the door's work before the next costs none
  }
  EXPECT_EQ(wire.sent(), all);
  wire.expectNeverAhead(pacer, start);
  // 10 bits a byte at 9600 bit/s.
  EXPECT_EQ(pacer.lineTimeUs(all.size()),
            static_cast<std::int64_t>(all.size()) * 10 * 1000000 / 9600);
}

TEST(LinePacer, SlicesHoldAboutTenMillisecondsOfLineTime) {
  const struct {
    std::int32_t speed;
    std::size_t slice;
  } cases[] = {{50, 1}, {300, 1}, {2400, 2}, {9600, 9}, {57600, 57},
               {115200, 115}, {4000000, 4000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    LinePacer pacer(c.speed, {});
    EXPECT_EQ(pacer.sliceBytes(), c.slice);
    FakeWire wire;
    const std::int64_t start = wire.time;
    const std::string screen(4 * c.slice + c.slice / 2 + 1, 'x');
    pacer.send(screen, wire);
    ASSERT_EQ(wire.writes.size(), 5u) << "four whole slices and a part";
    for (const FakeWire::Write& w : wire.writes) {
      EXPECT_LE(w.bytes.size(), c.slice);
      if (w.bytes.size() > 1) {
        EXPECT_LE(pacer.lineTimeUs(w.bytes.size()), 10000);
      }
    }
    EXPECT_EQ(wire.sent(), screen);
    wire.expectNeverAhead(pacer, start);
    EXPECT_EQ(wire.time - start, pacer.lineTimeUs(screen.size()));
  }
}

TEST(LinePacer, AfterAGapTheLineStartsAfresh) {
  LinePacer pacer(115200, {});
  FakeWire wire;
  pacer.send("first\n\r", wire);
  wire.time += 5 * 1000000;  // a pause
  const std::int64_t resumed = wire.time;
  pacer.send("\n\r", wire);
  EXPECT_EQ(wire.writes.back().at, resumed + pacer.lineTimeUs(2))
      << "the idle line's time is not saved up";
}

TEST(LinePacer, BytesAreCountedAsTheyGoOnTheWire) {
  // 0xCD is a double bar: three bytes of UTF-8; telnet doubles 0xFF.
  const struct {
    LineCoding coding;
    std::string wire;
  } cases[] = {
      {{}, "a\xcd\xff"},
      {{false, true}, "a\xcd\xff\xff"},
      {{true, false}, "a\u2550\u00a0"},
      {{true, true}, "a\u2550\u00a0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wire);
    LinePacer pacer(300, c.coding);
    FakeWire wire;
    const std::int64_t start = wire.time;
    pacer.send("a\xcd\xff", wire);
    EXPECT_EQ(wire.sent(), c.wire);
    EXPECT_EQ(wire.writes.size(), c.wire.size()) << "a byte a slice at 300";
    EXPECT_EQ(wire.time - start, pacer.lineTimeUs(c.wire.size()));
  }
}

TEST(LinePacer, AStopOrACarrierLossEndsASendInTheMiddle) {
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stop" : "carrier loss");
    LinePacer pacer(9600, {});
    FakeWire wire;
    wire.onSleep = [stop](int sleep) {
      if (sleep < 3) return;
      if (stop) throw HostStop();
      throw CarrierLost();
    };
    const std::string screen(1000, 'x');
    if (stop) {
      EXPECT_THROW(pacer.send(screen, wire), HostStop);
    } else {
      EXPECT_THROW(pacer.send(screen, wire), CarrierLost);
    }
    EXPECT_EQ(wire.sent().size(), 2 * pacer.sliceBytes())
        << "nothing after the slice it slept for";
  }
}

TEST(LinePacer, AWireThatWakesEarlyStillKeepsThePace) {
  LinePacer pacer(2400, {});
  FakeWire wire;
  wire.wakeAfterUs = 700;
  const std::int64_t start = wire.time;
  pacer.send(std::string(50, 'y'), wire);
  wire.expectNeverAhead(pacer, start);
  EXPECT_GE(wire.time - start, pacer.lineTimeUs(50));
}

// ",pace" takes the connection speed as each drop file gives it, through
// the request the door makes of its line.
TEST(LinePacer, PaceTakesTheConnectionSpeedOfEachDropFile) {
  const struct {
    const char* name;
    RunSettings settings;
    std::string path;
    std::string file;
    std::int32_t speed;
  } cases[] = {
      {"ZARNEX.SYS line 13", {DropFileKind::kZarnex}, "C:\\BBS\\ZARNEX.SYS",
       test::dropFile("25", "Y", "1", "2400", "19200"), 2400},
      {"ZARNEX.SYS line 14 when 13 is 0", {DropFileKind::kZarnex},
       "C:\\BBS\\ZARNEX.SYS", test::dropFile("25", "Y", "1", "0", "38400"),
       38400},
      {"DOOR32.SYS line 3", {DropFileKind::kDoor32}, "C:\\BBS\\DOOR32.SYS",
       test::Door32Lines{.baud = "57600"}.file(), 57600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeIo fake;
    fake.files.files[c.path] = c.file;
    fake.files.files["C:\\BBS\\MWORK\\USERS.DAT"] =
        test::userFile(25, "JOHN SMITH");
    fake.files.files["D:\\DISP\\25.ANS"] = "hello\r\n";
    runDoor(fake.io, "C:\\BBS D:\\DISP", c.settings);
    LineValue value = parseLineValue("fd:5,pace,telnet");
    settlePace(value, fake.link.request.linkSpeed);
    ASSERT_EQ(value.kind, LineKind::kDescriptor) << value.problem;
    EXPECT_EQ(value.pace, (PaceOption{true, c.speed, true}));
    // The line then goes at that speed.
    LinePacer pacer(value.pace.speed, {value.utf8, value.telnet});
    FakeWire wire;
    const std::int64_t start = wire.time;
    pacer.send("hello\n\r", wire);
    EXPECT_EQ(wire.time - start, (7 * 10 * 1000000 + c.speed - 1) / c.speed);
  }
}

}  // namespace
}  // namespace doorman

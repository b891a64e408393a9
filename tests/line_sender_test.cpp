// How the door's sends go onto a line, on a fake line: paced, drained or
// gathered; for a gathering line, when the held bytes are written, how
// they are coded, and what a write-out with a limit, a lost line or a
// throw leaves.
#include "serial/line_sender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace doorman {
namespace {

using namespace std::string_literals;

// A line that takes each write whole, or only `take` bytes of it when
// set; its clock moves by `msPerWrite` at each write, and while it sleeps.
class FakeSink : public LineDrive {
 public:
  int drains = 0;
  int sleeps = 0;
  std::vector<std::string> writes;
  std::vector<int> limits;
  std::vector<const char*> from;  // where each write's bytes lay
  std::size_t take = std::string::npos;
  bool lost = false;
  bool throws = false;
  long long time = 0;
  long long msPerWrite = 0;

  std::size_t writeAll(std::string_view bytes, int limitMs) override {
    if (throws) throw std::runtime_error("the line's own failure");
    time += msPerWrite;
    const std::size_t n = std::min(take, bytes.size());
    writes.emplace_back(bytes.substr(0, n));
    limits.push_back(limitMs);
    from.push_back(bytes.data());
    return n;
  }
  bool lineLost() const override { return lost; }
  long long nowMs() const override { return time; }
  void drain() override { ++drains; }
  std::int64_t nowUs() override { return time * 1000; }
  void write(std::string_view bytes) override { writeAll(bytes, -1); }
  void sleepUntil(std::int64_t untilUs) override {
    ++sleeps;
    time = std::max<long long>(time, (untilUs + 999) / 1000);
  }
  std::string all() const {
    std::string s;
    for (const std::string& w : writes) s += w;
    return s;
  }
};

TEST(LineOutbox, GathersUntilTheGatherSizeThenWritesOnce) {
  FakeSink sink;
  LineOutbox box;
  box.reset({}, 8);
  box.send("abc", sink);
  box.send("def", sink);
  EXPECT_TRUE(sink.writes.empty());
  box.send("gh", sink);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "abcdefgh");
  EXPECT_EQ(sink.limits[0], -1);
  EXPECT_TRUE(box.empty());
  // A send of the gather size with nothing held goes as it is.
  const std::string big(8, 'x');
  box.send(big, sink);
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.from[1], big.data()) << "written without a copy";
}

TEST(LineOutbox, CodesWhatItHolds) {
  struct Case {
    LineCoding coding;
    std::string sent;
    std::string lines;
    std::string sentWire;  // `sent` on the line
    std::string linesWire;
  };
  const Case cases[] = {
      {{}, "a\xff", "x\r\n", "a\xff", "x\n\r"},
      {{false, true}, "a\xff", "x\xff\r\n\r\n", "a\xff\xff", "x\xff\xff\n\r\n\r"},
      {{true, true}, "\xc9\xff", "\xb0\r\n", "\u2554\u00a0", "\u2591\n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentWire);
    FakeSink sink;
    LineOutbox box;
    box.reset(c.coding, 4096);
    box.send(c.sent, sink);
    box.sendLines(c.lines, sink);
    EXPECT_TRUE(sink.writes.empty());
    box.writeOut(sink);
    EXPECT_EQ(sink.all(), c.sentWire + c.linesWire);
    sink.writes.clear();
    box.sendNow(c.sent, sink);
    EXPECT_EQ(sink.all(), c.sentWire);
    EXPECT_TRUE(box.empty()) << "sendNow holds nothing";
  }
}

// With a limit, the unwritten rest stays, unless the line was lost; a
// throw drops it all. Nothing is ever written twice.
TEST(LineOutbox, AWriteOutWithALimitKeepsOnlyWhatWasNotWritten) {
  FakeSink sink;
  LineOutbox box;
  box.reset({}, 4096);
  box.send("0123456789", sink);
  sink.take = 4;
  box.writeOut(sink, 100);
  EXPECT_EQ(sink.limits.back(), 100);
  EXPECT_FALSE(box.empty());
  sink.take = std::string::npos;
  box.writeOut(sink);
  EXPECT_EQ(sink.all(), "0123456789");

  box.send("lost", sink);
  sink.take = 1;
  sink.lost = true;
  box.writeOut(sink, 100);
  EXPECT_TRUE(box.empty()) << "dropped with the line";

  sink.lost = false;
  box.send("thrown", sink);
  sink.throws = true;
  EXPECT_THROW(box.writeOut(sink), std::runtime_error);
  EXPECT_TRUE(box.empty());
  sink.throws = false;
  box.writeOut(sink);
  EXPECT_EQ(sink.all(), "0123456789l") << "nothing written twice";
}

TEST(LineOutbox, AWriteOutBeforeAWaitTakesTheWaitsTime) {
  struct Case {
    int waitMs;
    bool whole;
    int limit;  // the write's limit
    int left;   // the wait that is left
  };
  for (const Case c : {Case{300, false, 300, 200}, Case{300, true, -1, 300},
                       Case{-1, false, -1, -1}}) {
    SCOPED_TRACE(c.waitMs);
    FakeSink sink;
    sink.msPerWrite = 100;
    LineOutbox box;
    box.reset({}, 4096);
    box.send("prompt", sink);
    EXPECT_EQ(box.writeOutBefore(c.waitMs, c.whole, sink), c.left);
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.limits[0], c.limit);
    EXPECT_EQ(box.writeOutBefore(c.waitMs, c.whole, sink), c.waitMs)
        << "nothing held: the whole wait";
  }
}

// Each kind of line: what a send does, and whether it takes runs.
TEST(LineSender, PacesDrainsOrGathers) {
  struct Case {
    const char* kind;
    bool modemLines;
    std::int32_t pace;
    bool runs;
    bool heldBack;  // the send waits in the outbox
    int drains;
    bool sleeps;
  };
  const Case cases[] = {
      {"gathering", false, 0, true, true, 0, false},
      {"modem lines", true, 0, false, false, 1, false},
      {"modem lines, pace asked", true, 9600, false, false, 1, false},
      {"paced", false, 9600, false, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    FakeSink line;
    LineSender sender;
    sender.reset({false, true}, 4096, c.modemLines, c.pace);
    EXPECT_EQ(sender.takesRuns(), c.runs);
    sender.send(std::string(100, '\xff'), line);
    EXPECT_EQ(line.all().empty(), c.heldBack);
    EXPECT_EQ(line.drains, c.drains);
    EXPECT_EQ(line.sleeps > 0, c.sleeps);
    sender.outbox().writeOut(line);
    EXPECT_EQ(line.all(), std::string(200, '\xff')) << "telnet's doubling";
  }
}

}  // namespace
}  // namespace doorman

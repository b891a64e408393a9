// The local screen's bytes on their way out, the same on every system: CR
// and LF as CR LF where the screen is no terminal, the buffer, the host's
// stop, and what a write error does to a needed screen and to one that is
// not needed.
#include "platform/screen_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/failure.h"

namespace doorman {
namespace {

// A descriptor or handle that takes up to `each` bytes a write, refuses
// everything once `refuse` is set, and stops once `stopped` is.
struct FakeTarget : ScreenBytes::Target {
  void checkStop() override {
    if (stopped) throw HostStop();
  }
  std::size_t writeSome(const char* data, std::size_t size,
                        bool final) override {
    if (refuse) return 0;
    const std::size_t n = std::min(size, each);
    written.append(data, n);
    sizes.push_back(n);
    finals.push_back(final);
    return n;
  }
  std::string written;
  std::vector<std::size_t> sizes;
  std::vector<bool> finals;
  std::size_t each = SIZE_MAX;
  bool refuse = false;
  bool stopped = false;
};

TEST(ScreenBytes, PlainBytesHaveEachCrAndLfAsCrLf) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"},
      {"\r\n", "\r\n\r\n"},
      {"\nab\r", "\r\nab\r\n"},
      {std::string("\0\a\b\t\v\f\x1b[2J\x1c\x7f\xff", 14),
       std::string("\0\a\b\t\v\f\x1b[2J\x1c\x7f\xff", 14)},
      {"", ""},
  };
  for (const auto& c : cases) {
    FakeTarget target;
    ScreenBytes out(target);
    out.putPlain(c.in);
    out.drain();
    EXPECT_EQ(target.written, c.out) << c.in;
  }
}

TEST(ScreenBytes, GathersUntilDrainedAndSendsALargeWriteWhole) {
  FakeTarget target;
  target.each = 1000;  // partial writes are taken up again
  ScreenBytes out(target);
  out.put("abc");
  EXPECT_EQ(target.written, "");
  out.drain();
  EXPECT_EQ(target.written, "abc");
  target.sizes.clear();
  // Nothing gathered: a write of the buffer's size or more goes out as it is.
  const std::string large(200000, 'x');
  target.each = SIZE_MAX;
  out.put(large);
  EXPECT_EQ(target.sizes, std::vector<std::size_t>{large.size()});
  // Gathered bytes go out when the buffer fills.
  target.sizes.clear();
  out.put("y");
  out.put(std::string(70000, 'z'));
  EXPECT_EQ(target.sizes, std::vector<std::size_t>{64 * 1024});
  out.drain(true);
  EXPECT_EQ(target.written.size(), 3 + 200000 + 1 + 70000u);
  EXPECT_TRUE(target.finals.back());
}

TEST(ScreenBytes, TheHostsStopIsHeardBeforeAWrite) {
  FakeTarget target;
  ScreenBytes out(target);
  out.put("never");
  target.stopped = true;
  EXPECT_THROW(out.drain(), HostStop);
  out.put("at the end");
  EXPECT_NO_THROW(out.drain(true));  // the final write hears no stop
  EXPECT_EQ(target.written, "at the end");
}

TEST(ScreenBytes, ANeededScreenThatIsRefusedFailsAndOneNotNeededGoesQuiet) {
  FakeTarget target;
  target.refuse = true;
  ScreenBytes out(target);
  out.put("lost");
  EXPECT_THROW(out.drain(), Failure);
  EXPECT_TRUE(out.broken());
  EXPECT_FALSE(out.quiet());
  EXPECT_THROW(out.put(std::string(200000, 'x')), Failure);
  out.setNeeded(false);
  EXPECT_TRUE(out.quiet());
  out.put("more");
  EXPECT_NO_THROW(out.drain());
  out.setNeeded(true);
  out.put("left for the end");
  EXPECT_NO_THROW(out.drain(true));
  EXPECT_EQ(target.written, "");
}

}  // namespace
}  // namespace doorman

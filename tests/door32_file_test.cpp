/*
 * Writes DOOR32.SYS texts into in-memory files, has readDoor32File read them, and checks the
 * fields, the noted sources, or that the read fails. The tests go through read(), which turns a
 * Failure into an empty optional and checks both ways that the file was closed; only the
 * missing-file test calls the reader directly. Many cases start from Door32Lines, whose defaults
 * make a good file, and change one or two lines, so a failed read points at the changed line.
 */
#include "door/door32_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "door/failure.h"
#include "support/fakes.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

// The reader gets only the directory and adds the file name itself, so this must equal that
// directory plus DOOR32.SYS, or the fake finds no file.
const std::string kPath = "C:\\BBS\\DOOR32.SYS";

// Only Failure becomes nullopt. Another exception type escapes and fails the test, so a crash
// cannot pass for a refused file.
std::optional<Door32File> read(const std::string& data) {
  FakeFiles files;
  files.files[kPath] = data;
  try {
    Door32File f = readDoor32File(files, "C:\\BBS\\");
    EXPECT_EQ(files.openCount, 0) << "the file is closed after reading";
    return f;
  } catch (const Failure&) {
    EXPECT_EQ(files.openCount, 0) << "the file is closed after a failure";
    return std::nullopt;
  }
}

TEST(Door32FileTest, ReadsEveryLineAndNotesWhereEachValueCameFrom) {
  // Lines not set here keep their defaults, which the checks below spell out: comm type 2, handle
  // 5, baud 115200, security 10, 60 minutes, emulation 1, node 3.
  Door32Lines lines;
  lines.hostId = "Mystic 1.12";
  // Blanks around a number are skipped for the value, yet the source entry for this line must
  // still hold " 25 " as it stood.
  lines.record = " 25 ";
  lines.realName = "MARY ANN SMITH ";
  lines.alias = " Mary";
  const auto f = read(lines.file());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->commType, 2);
  EXPECT_EQ(f->handle, 5);
  EXPECT_EQ(f->emulation, 1);
  EXPECT_EQ(f->drop.commPort, 1);
  // Built, not read: "fd:" and the handle, then ",telnet" because the comm type is 2.
  EXPECT_EQ(f->drop.hostLine, "fd:5,telnet");
  // One baud line fills all three speeds, while the locked rate stays 0.
  EXPECT_EQ(f->drop.baudRate, 115200);
  EXPECT_EQ(f->drop.portSpeed, 115200);
  EXPECT_EQ(f->drop.linkSpeed, 115200);
  EXPECT_EQ(f->drop.lockedRate, 0);
  EXPECT_FALSE(f->drop.ctsFlow);
  EXPECT_EQ(f->drop.recordNumber, 25);
  EXPECT_TRUE(f->drop.ansi);
  EXPECT_FALSE(f->drop.rip);
  // The blank that splits the name stays with the first part, so first and last joined give back
  // the whole line, trailing blank included.
  EXPECT_EQ(f->user.firstName, "MARY ");
  EXPECT_EQ(f->user.lastName, "ANN SMITH ");
  EXPECT_EQ(f->user.alias, " Mary");
  EXPECT_EQ(f->user.subscriptionDate, "");
  EXPECT_EQ(f->hostId, "Mystic 1.12");
  EXPECT_EQ(f->security, "10");
  EXPECT_EQ(f->minutesLeft, "60");
  EXPECT_EQ(f->node, "3");

  const std::vector<std::string> names{
      "commType",   "handle", "baudRate", "hostId",      "recordNumber",
      "realName",   "alias",  "security", "minutesLeft", "emulation",
      "node"};
  // Must stop the test on a mismatch, since the loop indexes sources by the length of names.
  ASSERT_EQ(f->sources.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(f->sources[i].value, names[i]);
    EXPECT_EQ(f->sources[i].line, static_cast<int>(i) + 1);
    EXPECT_EQ(f->sources[i].raw, lines.lines()[i]);
  }
}

TEST(Door32FileTest, ALocalCallerHasNoHandle) {
  Door32Lines lines;
  lines.commType = "0";
  // This text would fail as a handle for comm types 1 and 2. It passes here because comm type 0
  // leaves the line unparsed.
  lines.handle = "not read";
  const auto f = read(lines.file());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->drop.commPort, 0);
  EXPECT_EQ(f->drop.hostLine, "");
  EXPECT_EQ(f->handle, 0);
  ASSERT_GE(f->sources.size(), 2u);
  EXPECT_EQ(f->sources[1].value, "baudRate") << "no source for the handle";
}

TEST(Door32FileTest, LineEndsAndTheEndOfData) {
  struct Case {
    const char* name;
    std::string data;
    // An empty string is not the same as no value: it means the read succeeds with a blank name
    // line.
    std::optional<std::string> realName;  // empty: the read fails
    std::string node = "3";
  } cases[] = {
      {"CR LF", Door32Lines().file("\r\n"), "JOHN SMITH"},
      {"LF", Door32Lines().file("\n"), "JOHN SMITH"},
      {"CR", Door32Lines().file("\r"), "JOHN SMITH"},
      {"mixed", "2\r\n5\n115200\rHost\n\r25\nJOHN SMITH\r\nJS\n10\n60\n1\n3",
       std::nullopt},  // LF CR is two line ends: record 25 moves to line 6
      {"no end after the last line",
       "2\n5\n115200\nHost\n25\nJOHN SMITH\nJS\n10\n60\n1\n3", "JOHN SMITH"},
      {"no line 11", "2\n5\n115200\nHost\n25\nJOHN SMITH\nJS\n10\n60\n1\n",
       "JOHN SMITH", ""},
      {"lines 4, 6 to 9 and 11 missing",
       "2\n5\n115200\n\n25\n\n\n\n\n4", ""s, ""},
      {"a short file", "2\n5\n115200\nHost\n25\nJOHN SMITH\nJS\n10\n60\n",
       std::nullopt},
      {"0x1A before line 10",
       "2\n5\n115200\nHost\n25\nJOHN SMITH\x1A\nJS\n10\n60\n1\n3\n",
       std::nullopt},
      {"0x1A ends line 11",
       Door32Lines().file().substr(0, Door32Lines().file().size() - 3) +
           "\x1A" "9\r\n",
       "JOHN SMITH", ""},
      {"lines after 11 are not read",
       Door32Lines().file() + std::string(40000, 'x') + "\n", "JOHN SMITH"},
      {"an empty file", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = read(c.data);
    ASSERT_EQ(f.has_value(), c.realName.has_value());
    if (!f) continue;
    EXPECT_EQ(f->user.firstName + f->user.lastName, *c.realName);
    EXPECT_EQ(f->node, c.node);
  }
}

TEST(Door32FileTest, ALineOver32767BytesFails) {
  Door32Lines lines;
  // The limit counts the text without its line end: 32767 bytes pass, and the one added below
  // makes 32768, which fails.
  lines.realName = std::string(32767, 'x');
  EXPECT_TRUE(read(lines.file()));
  lines.realName += 'x';
  EXPECT_FALSE(read(lines.file()));
}

TEST(Door32FileTest, NumbersAndTheirRanges) {
  struct Case {
    const char* name;
    // Points to the one line a case replaces, so a single table can cover different fields.
    std::string Door32Lines::*line;
    std::string text;
    bool valid;
  } cases[] = {
      {"comm type 0", &Door32Lines::commType, "0", true},
      {"comm type 2", &Door32Lines::commType, "2", true},
      {"comm type 3", &Door32Lines::commType, "3", false},
      {"comm type -1", &Door32Lines::commType, "-1", false},
      {"comm type +1", &Door32Lines::commType, "+1", false},
      {"comm type in blanks", &Door32Lines::commType, "  1  ", true},
      {"comm type after a tab", &Door32Lines::commType, "\t1", false},
      {"comm type before a tab", &Door32Lines::commType, "1\t", false},
      {"comm type empty", &Door32Lines::commType, "", false},
      {"comm type blanks only", &Door32Lines::commType, "   ", false},
      {"comm type with a letter", &Door32Lines::commType, "1a", false},
      {"comm type of two numbers", &Door32Lines::commType, "1 2", false},
      {"comm type 01", &Door32Lines::commType, "01", true},
      {"handle -1", &Door32Lines::handle, "-1", true},
      {"handle -1 in blanks", &Door32Lines::handle, " -1 ", true},
      {"handle - 1", &Door32Lines::handle, "- 1", false},
      {"handle --1", &Door32Lines::handle, "--1", false},
      {"handle -", &Door32Lines::handle, "-", false},
      {"handle +5", &Door32Lines::handle, "+5", false},
      {"handle 1.5", &Door32Lines::handle, "1.5", false},
      {"handle empty", &Door32Lines::handle, "", false},
      {"handle lowest", &Door32Lines::handle, "-2147483648", true},
      {"handle below lowest", &Door32Lines::handle, "-2147483649", false},
      {"handle highest", &Door32Lines::handle, "2147483647", true},
      {"handle above highest", &Door32Lines::handle, "2147483648", false},
      {"handle of many digits", &Door32Lines::handle,
       "99999999999999999999999999", false},
      {"baud 0", &Door32Lines::baud, "0", true},
      {"baud highest", &Door32Lines::baud, "2147483647", true},
      {"baud above highest", &Door32Lines::baud, "2147483648", false},
      {"baud -1", &Door32Lines::baud, "-1", false},
      {"baud empty", &Door32Lines::baud, "", false},
      {"record 0", &Door32Lines::record, "0", false},
      {"record 1", &Door32Lines::record, "1", true},
      {"record 32767", &Door32Lines::record, "32767", true},
      {"record 32768", &Door32Lines::record, "32768", false},
      {"record -5", &Door32Lines::record, "-5", false},
      {"emulation 4", &Door32Lines::emulation, "4", true},
      {"emulation 5", &Door32Lines::emulation, "5", false},
      {"emulation -0", &Door32Lines::emulation, "-0", false},
      {"emulation empty", &Door32Lines::emulation, "", false},
      {"host id is not a number", &Door32Lines::hostId, "-", true},
      {"security is not checked", &Door32Lines::security, "x", true},
      {"minutes are not checked", &Door32Lines::minutes, "-", true},
      {"node is not checked", &Door32Lines::node, "node", true},
  };
  // Numbers may have blanks around them but no tabs, and leading zeros are fine. A plus sign
  // fails, and a minus is accepted for the handle alone, so even -0 fails as an emulation. The
  // ranges are 0 to 2 for the comm type, 32-bit signed for the handle, 0 to 2147483647 for the
  // baud, 1 to 32767 for the record and 0 to 4 for the emulation. Too many digits fail instead of
  // wrapping.
  for (const auto& c : cases) {
    Door32Lines lines;
    lines.*c.line = c.text;
    EXPECT_EQ(read(lines.file()).has_value(), c.valid) << c.name;
  }
}

TEST(Door32FileTest, HandlesAndEmulations) {
  struct Case {
    std::string commType, handle;
    std::int16_t commPort;
    std::string hostLine;
  } links[] = {
      {"0", "", 0, ""},
      {"1", "7", 1, "fd:7"},
      {"2", "7", 1, "fd:7,telnet"},
      {"2", "-1", 1, "fd:-1,telnet"},
      {"1", "007", 1, "fd:7"},
      {"1", "-2147483648", 1, "fd:-2147483648"},
  };
  // The host line is written from the parsed number, not copied from the text, so "007" gives
  // fd:7. A handle of -1 is passed on like the others.
  for (const auto& c : links) {
    Door32Lines lines;
    lines.commType = c.commType;
    lines.handle = c.handle;
    const auto f = read(lines.file());
    ASSERT_TRUE(f) << c.commType << " " << c.handle;
    EXPECT_EQ(f->drop.commPort, c.commPort);
    EXPECT_EQ(f->drop.hostLine, c.hostLine);
  }
  // Indexed by the emulation number: 0 alone turns ANSI off, and 3 alone turns RIP on.
  const struct {
    bool ansi, rip;
  } emulations[] = {{false, false}, {true, false}, {true, false},
                    {true, true},   {true, false}};
  for (int e = 0; e <= 4; ++e) {
    Door32Lines lines;
    lines.emulation = std::to_string(e);
    const auto f = read(lines.file());
    ASSERT_TRUE(f) << e;
    EXPECT_EQ(f->drop.ansi, emulations[e].ansi) << e;
    EXPECT_EQ(f->drop.rip, emulations[e].rip) << e;
  }
}

TEST(Door32FileTest, TheRealNameSplitsAtItsFirstBlank) {
  // Without a blank the whole name is the last name and the first stays empty. With a leading
  // blank the first name is that blank alone. The s suffix keeps the NUL inside the literal, and
  // \x45 is a plain E, written so that it is not read as part of \xF6.
  const struct {
    std::string name, first, last;
  } cases[] = {
      {"JOHN SMITH", "JOHN ", "SMITH"},
      {"MARY ANN SMITH", "MARY ", "ANN SMITH"},
      {"SYSOP", "", "SYSOP"},
      {" JOHN", " ", "JOHN"},
      {"JOHN ", "JOHN ", ""},
      {"", "", ""},
      {"J\0HN D\xF6\x45"s, "J\0HN "s, "D\xF6\x45"},
  };
  for (const auto& c : cases) {
    Door32Lines lines;
    lines.realName = c.name;
    const auto f = read(lines.file());
    ASSERT_TRUE(f) << c.name;
    EXPECT_EQ(f->user.firstName, c.first) << c.name;
    EXPECT_EQ(f->user.lastName, c.last) << c.name;
  }
}

TEST(Door32FileTest, AMissingFileFails) {
  FakeFiles files;
  EXPECT_THROW(readDoor32File(files, "C:\\BBS\\"), Failure);
  // Exactly one request: the reader does not look for the file anywhere else.
  EXPECT_EQ(files.requests, std::vector<std::string>{"open " + kPath});
}

}  // namespace
}  // namespace doorman::test

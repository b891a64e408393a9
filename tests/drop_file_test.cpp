/*
 * Checks how the door turns the numbered lines of its drop file into fields and derived speeds.
 * Each text is stored in a fake file system under the path the reader opens, then parsed afresh.
 * Input that must fail has its own test, which calls the reader directly.
 */
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include "door/failure.h"
#include "support/fakes.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

// Suits only input that parses: an exception from readDropFile would leave before the check on
// openCount.
DropFileInfo read(const std::string& data) {
  FakeFiles files;
  files.files["C:\\BBS\\ZARNEX.SYS"] = data;
  DropFileInfo info = readDropFile(files, "C:\\BBS\\");
  EXPECT_EQ(files.openCount, 0) << "the drop file is closed after reading";
  return info;
}

// Numbers start at 1 and must not exceed count, as they index the vector unchecked. The filler x
// reads as 0 in a number field and as no in a truth field.
std::string withLines(std::vector<std::pair<int, std::string>> changes,
                      int count = 20) {
  std::vector<std::string> lines(count, "x");
  for (auto& [number, text] : changes) lines[number - 1] = text;
  std::string out;
  for (auto& l : lines) out += l + "\r\n";
  return out;
}

TEST(DropFileTest, ReadsTheFieldsOfATypicalFile) {
  DropFileInfo info = read(dropFile("25", "Y", "1", "2400", "19200", "Y", "N"));
  EXPECT_EQ(info.recordNumber, 25);
  EXPECT_TRUE(info.ansi);
  EXPECT_FALSE(info.rip);
  EXPECT_EQ(info.commPort, 1);
  EXPECT_EQ(info.baudRate, 2400);
  EXPECT_EQ(info.lockedRate, 19200);
  EXPECT_TRUE(info.ctsFlow);
  EXPECT_EQ(info.portSpeed, 19200);
  EXPECT_EQ(info.linkSpeed, 2400);
}

// Blanks and quotes around the Y and a NUL after it do not matter, but a tab does. The s suffix
// keeps the NUL in the string.
TEST(DropFileTest, TruthFieldsAreAnExactCapitalY) {
  struct Case {
    std::string field;
    bool yes;
  } cases[] = {{"Y", true},     {"y", false},  {"YES", false},
               {"N", false},    {"", false},   {"  Y  ", true},
               {"Y\t", false},  {"\"Y\"", true}, {"Y\0"s, true}};
  for (const auto& c : cases) {
    DropFileInfo info = read(withLines({{6, c.field}, {15, c.field}, {20, c.field}}));
    EXPECT_EQ(info.ansi, c.yes) << testing::PrintToString(c.field);
    EXPECT_EQ(info.rip, c.yes) << testing::PrintToString(c.field);
    EXPECT_EQ(info.ctsFlow, c.yes) << testing::PrintToString(c.field);
  }
}

// The port takes the locked rate unless that is 0, the link the baud rate unless that is 0: 2400
// with 19200 gives 19200 and 2400, but 0 with 38400 gives 38400 twice.
TEST(DropFileTest, DerivesPortAndLinkSpeeds) {
  struct Case {
    std::string baud, locked;
    std::int32_t portSpeed, linkSpeed;
  } cases[] = {{"2400", "0", 2400, 2400},     {"2400", "19200", 19200, 2400},
               {"0", "38400", 38400, 38400},  {"0", "0", 0, 0},
               {"-1", "0", -1, -1},           {"40000", "0", 40000, 40000}};
  for (const auto& c : cases) {
    DropFileInfo info = read(withLines({{13, c.baud}, {14, c.locked}}));
    EXPECT_EQ(info.portSpeed, c.portSpeed) << c.baud << "," << c.locked;
    EXPECT_EQ(info.linkSpeed, c.linkSpeed) << c.baud << "," << c.locked;
  }
}

TEST(DropFileTest, FieldReadsShiftLaterReads) {
  // "25 ABC": ABC becomes the first discarded line, so line 5 is read as
  // the ANSI field and line 19 as the RIP field.
  DropFileInfo shifted = read(withLines({{1, "25 ABC"}, {5, "Y"}, {6, "N"},
                                         {12, "x"}, {11, "3"}, {19, "Y"},
                                         {20, "N"}}));
  EXPECT_EQ(shifted.recordNumber, 25);
  EXPECT_TRUE(shifted.ansi);
  EXPECT_EQ(shifted.commPort, 3);
  EXPECT_TRUE(shifted.rip);

  DropFileInfo comma = read(withLines({{1, "25,1"}, {5, "Y"}, {19, "Y"}}));
  EXPECT_EQ(comma.recordNumber, 25);
  EXPECT_TRUE(comma.ansi);
  EXPECT_TRUE(comma.rip);

  // A comma in line 17 splits it: the RIP answer comes from line 19.
  DropFileInfo split = read(withLines({{17, "SMITH, JOHN"}, {19, "Y"}, {20, "N"}}));
  EXPECT_TRUE(split.rip);
}

TEST(DropFileTest, OddNumberFields) {
  EXPECT_EQ(read(withLines({{1, "ABC"}})).recordNumber, 0);
  // Halves round to the even neighbour: 2.5 gives 2, but 3.5 gives 4.
  EXPECT_EQ(read(withLines({{1, "2.5"}})).recordNumber, 2);
  EXPECT_EQ(read(withLines({{1, "3.5"}})).recordNumber, 4);
  EXPECT_EQ(read(withLines({{12, "COM1"}})).commPort, 0);
  EXPECT_EQ(read(withLines({{1, " 25 "}})).recordNumber, 25);
}

TEST(DropFileTest, LastLineWithoutLineEndAndEmptyRipLine) {
  std::string data = withLines({{20, "Y"}});
  data.resize(data.size() - 2);
  EXPECT_TRUE(read(data).rip);
  EXPECT_FALSE(read(withLines({{20, ""}})).rip);
}

TEST(DropFileTest, FailuresEndTheRead) {
  FakeFiles files;
  EXPECT_THROW(readDropFile(files, "C:\\BBS\\"), Failure) << "missing file";
  std::string ctrlZ = withLines({});
  ctrlZ.insert(ctrlZ.rfind("x\r\n"), "\x1A");
  // The range depends on the field: 40000 fails as a record number but passes as a baud rate
  // above, where 3000000000 exceeds 32 signed bits.
  const std::string cases[] = {
      withLines({}, 19),
      ctrlZ,
      withLines({{1, "40000"}}),
      withLines({{12, "-40000"}}),
      withLines({{13, "3000000000"}}),
      withLines({{3, std::string(33000, 'L')}}),
  };
  for (const auto& data : cases) {
    files.files["C:\\BBS\\ZARNEX.SYS"] = data;
    EXPECT_THROW(readDropFile(files, "C:\\BBS\\"), Failure)
        << data.substr(0, 40);
  }
}

}  // namespace
}  // namespace doorman::test

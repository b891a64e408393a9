/*
 * Pins down how a 256-byte user record is split into fields and how record n is fetched from
 * USERS.DAT. The first tests feed hand-built strings straight to parseUserRecord; the later ones
 * go through readUserRecord with an in-memory FakeFiles, so the numbering, padding and file
 * creation around the parser are covered as well. Records are built with embedded 0x00 bytes,
 * which is why literals carry the s suffix: a plain literal would be cut at its first 0x00.
 */
#include "door/user_record.h"

#include <gtest/gtest.h>

#include "door/failure.h"
#include "support/fakes.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

// A 256-byte record: `name` at the start, `date` at offset 191, `alias` at
// offset 200; every other byte `fill`.
std::string record(const std::string& name, const std::string& alias = "JS\0"s,
                   const std::string& date = "01/02/93\0"s, char fill = '\0') {
  std::string r(256, fill);
  // Each replace swaps a range for one of equal length, so the record stays 256 bytes as long as
  // the fields fit. The nine date bytes fill offsets 191 to 199 and end right where the alias
  // begins.
  r.replace(0, name.size(), name);
  r.replace(191, date.size(), date);
  r.replace(200, alias.size(), alias);
  return r;
}

// The name splits after its first blank, which stays with the first name: "MARY ANN SMITH" gives
// "MARY " and "ANN SMITH". The date is nine raw bytes, 0x00 included. An alias has at least one
// byte, even 0x00, since its end is looked for from the second byte on; hence "\0XY\0" yields
// "\0XY".
TEST(UserRecordTest, TakesTheRecordApart) {
  struct Case {
    std::string record;
    std::string first, last, date, alias;
  } cases[] = {
      {record("JOHN DOE\0"s), "JOHN ", "DOE", "01/02/93\0"s, "JS"},
      {record("MARY ANN SMITH\0"s), "MARY ", "ANN SMITH", "01/02/93\0"s, "JS"},
      {record("SYSOP\0"s), "", "SYSOP", "01/02/93\0"s, "JS"},
      {record(" LEAD\0"s), " ", "LEAD", "01/02/93\0"s, "JS"},
      {record("JOHN \0"s), "JOHN ", "", "01/02/93\0"s, "JS"},
      {record("A B\0"s, "BIGJOE\0"s), "A ", "B", "01/02/93\0"s, "BIGJOE"},
      {record("A B\0"s, "\0\0"s), "A ", "B", "01/02/93\0"s, "\0"s},
      {record("A B\0"s, "\0XY\0"s), "A ", "B", "01/02/93\0"s, "\0XY"s},
      {record("A B\0"s, "J\0"s, "123456789"), "A ", "B", "123456789", "J"},
      {std::string(256, '\0'), "", "", std::string(9, '\0'), "\0"s},
      // Short input reads as if 0x00 bytes followed; more than one record
      // is one record.
      {"JOHN DOE", "JOHN ", "DOE", std::string(9, '\0'), "\0"s},
      {"", "", "", std::string(9, '\0'), "\0"s},
      {record("A B\0"s) + "C D" + std::string(300, ' '), "A ", "B",
       "01/02/93\0"s, "JS"},
  };
  for (const auto& c : cases) {
    UserInfo user = parseUserRecord(c.record);
    EXPECT_EQ(user.firstName, c.first);
    EXPECT_EQ(user.lastName, c.last);
    EXPECT_EQ(user.subscriptionDate, c.date);
    EXPECT_EQ(user.alias, c.alias);
  }
}

TEST(UserRecordTest, RecordsThatCannotBeTakenApartFail) {
  // One word, then a blank later in the record: the first 0x00 lies before
  // the first blank.
  EXPECT_THROW(parseUserRecord(record("SYSOP\0"s, "A B\0"s)), Failure);
  EXPECT_THROW(parseUserRecord(std::string(256, 'x')), Failure);
  // No 0x00 at positions 202 to 256.
  std::string noAliasEnd = record("A B\0"s);
  // Index 201 is position 202, so the alias keeps its "J" but has no end. The name still splits,
  // leaving the alias as the sole cause of failure.
  std::fill(noAliasEnd.begin() + 201, noAliasEnd.end(), 'z');
  EXPECT_THROW(parseUserRecord(noAliasEnd), Failure);
}

TEST(UserRecordTest, ReadsRecordNAtItsOffset) {
  FakeFiles files;
  const std::string path = "C:\\BBS\\MWORK\\USERS.DAT";
  // Records count from 1, so record 2 starts at offset 256. The third is cut to 100 bytes, which
  // keeps its name but drops the date and alias.
  files.files[path] = record("ONE A\0"s) + record("TWO B\0"s) +
                      record("THREE C\0"s).substr(0, 100);
  EXPECT_EQ(readUserRecord(files, "C:\\BBS\\", 1).firstName, "ONE ");
  EXPECT_EQ(readUserRecord(files, "C:\\BBS\\", 2).lastName, "B");
  // A partial last record is filled up with 0x00.
  UserInfo partial = readUserRecord(files, "C:\\BBS\\", 3);
  EXPECT_EQ(partial.lastName, "C");
  EXPECT_EQ(partial.alias, "\0"s);
  // Wholly past the end: all 0x00.
  UserInfo past = readUserRecord(files, "C:\\BBS\\", 9);
  EXPECT_EQ(past.firstName, "");
  EXPECT_EQ(past.subscriptionDate, std::string(9, '\0'));
  EXPECT_EQ(files.openCount, 0);
  EXPECT_TRUE(files.created.empty());
}

TEST(UserRecordTest, MissingFileIsCreatedButBadRecordNumbersFail) {
  FakeFiles files;
  files.directories.insert("C:\\BBS\\MWORK\\");
  UserInfo user = readUserRecord(files, "C:\\BBS\\", 1);
  EXPECT_EQ(user.alias, "\0"s);
  EXPECT_EQ(files.created, std::vector<std::string>{"C:\\BBS\\MWORK\\USERS.DAT"});

  FakeFiles fresh;
  fresh.directories.insert("C:\\BBS\\MWORK\\");
  // The throw alone would not show the order of steps; the created list does.
  EXPECT_THROW(readUserRecord(fresh, "C:\\BBS\\", 0), Failure);
  EXPECT_EQ(fresh.created.size(), 1u) << "created before the number is checked";
  EXPECT_THROW(readUserRecord(fresh, "C:\\BBS\\", -5), Failure);

  // Without the directory the file cannot be created, so even a valid record number fails.
  FakeFiles noDirectory;
  EXPECT_THROW(readUserRecord(noDirectory, "C:\\BBS\\", 1), Failure);
  EXPECT_TRUE(noDirectory.created.empty());
}

}  // namespace
}  // namespace doorman::test

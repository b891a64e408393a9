/*
 * Checks with tables how DOS paths are taken apart and which file names are accepted. parseDosPath
 * only splits and refuses nothing here: "1:\X" keeps "1:" as a component, though isValidFileName
 * rejects a colon. A caller that needs a usable name has to ask both.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace doorman {
namespace {

struct ParseCase {
  std::string path;
  // Upper case even when the path has a small letter, and empty without a drive.
  std::optional<char> drive;
  bool absolute;
  std::vector<std::string> components;
  // Empty when the path ends in a separator, even if there are components: "z:\A\\B\" has A and B
  // but no file name.
  std::string fileName;
};

TEST(DosPathTest, ParsesDriveAbsolutenessAndComponents) {
  const std::vector<ParseCase> cases = {
      {"C:\\BBS\\", 'C', true, {"BBS"}, ""},
      {"c:bbs", 'C', false, {"bbs"}, "bbs"},
      {"\\", std::nullopt, true, {}, ""},
      {"D:/DISP//25.ANS", 'D', true, {"DISP", "25.ANS"}, "25.ANS"},
      {"REL\\X", std::nullopt, false, {"REL", "X"}, "X"},
      {"C:", 'C', false, {}, ""},
      {"C:\\", 'C', true, {}, ""},
      {"z:\\A\\\\B\\", 'Z', true, {"A", "B"}, ""},
      {"C:..\\X", 'C', false, {"..", "X"}, "X"},
      {"/srv/bbs/A.ANS", std::nullopt, true, {"srv", "bbs", "A.ANS"}, "A.ANS"},
      {"", std::nullopt, false, {}, ""},
      // Only a letter and a colon at the very start make a drive.
      {"1:\\X", std::nullopt, false, {"1:", "X"}, "X"},
      {"\\C:X", std::nullopt, true, {"C:X"}, "C:X"},
      {"AB:X", std::nullopt, false, {"AB:X"}, "AB:X"},
  };
  // Both slashes separate, and doubled ones add no empty component. A drive alone does not make a
  // path absolute: "c:bbs" is relative.
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.path);
    const DosPath parsed = parseDosPath(c.path);
    EXPECT_EQ(parsed.drive, c.drive);
    EXPECT_EQ(parsed.absolute, c.absolute);
    EXPECT_EQ(parsed.components, c.components);
    EXPECT_EQ(parsed.fileName(), c.fileName);
  }
}

TEST(DosPathTest, ValidatesFileNames) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"25.ANS", true},
      {"USERS.DAT", true},
      {"README", true},
      {"a.b.c", true},
      {"MY FILE.TXT", true},
      {"~$-_!@#%&().{}'`^", true},
      {"\x80\xff.ANS", true},
      {"", false},
      {"*.ANS", false},
      {"2?.ANS", false},
      {std::string("A\0B", 3), false},
      {"A\x1f", false},
      {"A\tB", false},
  };
  // Bytes from 0x80 up pass, control characters fail. The name with a NUL is given its length, or
  // it would end at "A" and pass.
  for (const auto& [name, valid] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(isValidFileName(name), valid);
  }
  for (char c : std::string("\"*+,/:;<=>?[\\]|")) {
    SCOPED_TRACE(std::string(1, c));
    // Each character stands between two good letters, so it alone can be the reason for the
    // refusal.
    EXPECT_FALSE(isValidFileName(std::string("A") + c + "B"));
  }
}

}  // namespace
}  // namespace doorman

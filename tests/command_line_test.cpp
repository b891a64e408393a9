/*
 * Checks how the door's arguments become its two directories: they are joined into one upper-cased
 * line, which is split at its first blank, with a message for a missing directory and a closing
 * backslash where a path lacks one.
 */
#include "door/command_line.h"

#include <gtest/gtest.h>

namespace doorman {
namespace {

TEST(CommandLineTest, JoinsArgumentsAndUpperCasesLettersOnly) {
  EXPECT_EQ(commandLineText({"c:\\bbs", "d:\\disp"}), "C:\\BBS D:\\DISP");
  // Blanks at the front go but the one at the end stays, and the byte E4 passes unchanged.
  EXPECT_EQ(commandLineText({"  a\xe4z", "\tq "}), "A\xe4Z \tQ ");
  EXPECT_EQ(commandLineText({}), "");
  EXPECT_EQ(commandLineText({"", "", "x"}), "X");
}

TEST(CommandLineTest, SplitsAtTheFirstBlankAndTrimsBlanks) {
  // Only a space is a blank here: a tab neither splits nor is trimmed. Without a blank both names
  // come back empty, even for "C:\BBS".
  struct Case {
    const char* line;
    const char* systemDir;
    const char* displayDir;
  } cases[] = {
      {"C:\\BBS   D:\\DISP\\ ", "C:\\BBS", "D:\\DISP\\"},
      {"A B C", "A", "B C"},
      {"C: \\", "C:", "\\"},
      {"C:\\BBS", "", ""},
      {"", "", ""},
      {"C:\\BBS\tD:\\DISP", "", ""},
      {"C:\\BBS \tD:\\DISP\t", "C:\\BBS", "\tD:\\DISP\t"},
      {"C:\\BBS    ", "C:\\BBS", ""},
  };
  for (const auto& c : cases) {
    Directories dirs = splitDirectories(c.line);
    EXPECT_EQ(dirs.systemDir, c.systemDir) << c.line;
    EXPECT_EQ(dirs.displayDir, c.displayDir) << c.line;
  }
}

TEST(CommandLineTest, SaysWhichDirectoryIsMissing) {
  const std::string needs =
      ": the door needs a system directory and a display directory";
  EXPECT_EQ(directoriesMissing("C:\\BBS D:\\DISP"), "");
  EXPECT_EQ(directoriesMissing("C:\\BBS"),
            "the command line holds no blank" + needs);
  EXPECT_EQ(directoriesMissing(""), "the command line holds no blank" + needs);
  // Trailing blanks do split the line, so the message differs from the one for "C:\BBS" alone.
  EXPECT_EQ(directoriesMissing("C:\\BBS   "),
            "the display directory after the command line's blank is empty" +
                needs);
}

TEST(CommandLineTest, AppendsOneBackslash) {
  EXPECT_EQ(withTrailingBackslash("C:"), "C:\\");
  EXPECT_EQ(withTrailingBackslash("\\"), "\\");
  EXPECT_EQ(withTrailingBackslash("C:\\BBS"), "C:\\BBS\\");
  EXPECT_EQ(withTrailingBackslash("D:\\DISP\\"), "D:\\DISP\\");
}

}  // namespace
}  // namespace doorman

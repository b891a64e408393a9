// doorman-preview's parts: the picture of some bytes, the pages cut at the
// pauses and their file names, and the tool's command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "preview/ansi_picture.h"
#include "preview/pages.h"
#include "preview/preview_files.h"
#include "preview/preview_options.h"
#include "support/ansilove_command.h"
#include "support/temp_dir.h"

namespace doorman::preview {
namespace {

using namespace std::string_literals;
using test::ansiloveCommandPicture;

// The ansilove command serves as the reference: ansiPicture must give the same PNG byte for byte,
// not just a similar image.
TEST(AnsiPictureTest, IsTheAnsiloveCommandsPictureOfTheSameBytes) {
  const std::string cases[] = {
      "plain text\n\rsecond line\n\r",
      // Colours the door makes from @X codes, a bright background (blink),
      // and box characters of the PC character set.
      "\x1b[0;1;44;33mYellow on blue\x1b[0;5;41;37m blink\n\r"
      "\xc9\xcd\xcd\xbb\n\r\xba\xb0\xb1\xb2\xdb\xba\n\r\xc8\xcd\xcd\xbc\n\r",
      // The file's own sequences: clear, home, cursor moves.
      "\x1b[2J\x1b[H\x1b[10Cat ten\x1b[3;5Hrow 3\n\r",
      // 0xFF and bytes the door never drops.
      "\xff\x01\x02\x7f\n\r",
      // A line longer than 80 columns wraps.
      std::string(200, '#') + "\n\r",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    const std::string picture = ansiPicture(bytes);
    // Checks the eight-byte PNG signature first, so that two results that are both empty or both
    // error text cannot pass as equal.
    ASSERT_TRUE(picture.starts_with("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(picture, ansiloveCommandPicture(bytes));
  }
}

// Guards against a picture that ignores its input. The first pair differs in one digit, background
// 44 (blue) against 42 (green); the second pair differs in an added line.
TEST(AnsiPictureTest, DifferentColoursGiveDifferentPictures) {
  EXPECT_NE(ansiPicture("\x1b[0;1;44;33mtext\n\r"),
            ansiPicture("\x1b[0;1;42;33mtext\n\r"));
  EXPECT_NE(ansiPicture("text\n\r"), ansiPicture("text\n\rmore\n\r"));
}

// A pause end is the offset just past the pause's line end. In "a\n\rP\n\rb\n\r" the pause ends at
// 6, so bytes 0 to 5 make the first page and "b\n\r" the second. Output with no bytes at all still
// gives one page, an empty one.
TEST(PagesTest, CutAfterEachPause) {
  struct Case {
    std::string bytes;
    std::vector<std::size_t> pauseEnds;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {"no pause\n\r", {}, {"no pause\n\r"}},
      {"", {}, {""}},
      {"a\n\rP\n\rb\n\r", {6}, {"a\n\rP\n\r", "b\n\r"}},
      // A pause on the last line: nothing after it makes no page.
      {"a\n\rP\n\r", {6}, {"a\n\rP\n\r"}},
      {"P\n\rP\n\rend", {3, 6}, {"P\n\r", "P\n\r", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::vector<std::string> got;
    for (std::string_view page : cutPages(c.bytes, c.pauseEnds)) {
      // The pages come as views, so they are copied into strings to compare with the expected
      // list.
      got.emplace_back(page);
    }
    EXPECT_EQ(got, c.pages);
  }
}

// The number goes before the last dot of the file name, so "a.b.png" becomes "a.b-3.png". A dot in
// a directory name does not count, and a name that merely begins with a dot, such as ".png", has
// no extension and gets its number at the end.
TEST(PagesTest, PageNamesNumberTheOutputBeforeItsExtension) {
  EXPECT_EQ(pagePath("screen.png", 1), "screen-1.png");
  EXPECT_EQ(pagePath("out/screen.png", 12), "out/screen-12.png");
  EXPECT_EQ(pagePath("screen", 2), "screen-2");
  EXPECT_EQ(pagePath("dir.d/screen", 2), "dir.d/screen-2");
  EXPECT_EQ(pagePath(".png", 3), ".png-3");
  EXPECT_EQ(pagePath("a.b.png", 3), "a.b-3.png");
}

// Options and door arguments may be mixed in any order, and a value may follow as the next word,
// after "=" or, for -o, joined to the letter. The door arguments keep their order.
TEST(PreviewOptionsTest, ReadsEveryOption) {
  const PreviewOptions o =
      parsePreviewOptions({"--caller", "plain", "C:\\BBS", "--pages", "-o",
                           "s.png", "--bytes=s.bin", "C:\\DISP"});
  EXPECT_EQ(o.action, PreviewOptions::Action::draw);
  EXPECT_EQ(o.doorArgs, (std::vector<std::string>{"C:\\BBS", "C:\\DISP"}));
  EXPECT_EQ(o.output, "s.png");
  EXPECT_EQ(o.bytesPath, "s.bin");
  EXPECT_EQ(o.caller, CallerKind::kPlain);
  EXPECT_TRUE(o.pages);

  const PreviewOptions d = parsePreviewOptions({"-oa.png", "--", "-x", "y"});
  EXPECT_EQ(d.output, "a.png");
  // After "--" even a word with a dash is a door argument, so "-x" is passed on and not refused as
  // an unknown option.
  EXPECT_EQ(d.doorArgs, (std::vector<std::string>{"-x", "y"}));
  // Without --caller the kind stays unset, which differs from naming a kind: the drop file then
  // decides.
  EXPECT_FALSE(d.caller);
  EXPECT_FALSE(d.pages);
  EXPECT_EQ(parsePreviewOptions({"--caller=rip", "-o", "a", "s"}).caller,
            CallerKind::kRip);
}

// None of these lines has an -o, which would be a usage error in a drawing run; asking for help or
// the version must not throw for it.
TEST(PreviewOptionsTest, HelpAndVersionWinOverEverythingElse) {
  EXPECT_EQ(parsePreviewOptions({"--help"}).action,
            PreviewOptions::Action::help);
  EXPECT_EQ(parsePreviewOptions({"-h", "x"}).action,
            PreviewOptions::Action::help);
  EXPECT_EQ(parsePreviewOptions({"--version"}).action,
            PreviewOptions::Action::version);
  EXPECT_NE(previewUsage().find("--caller"), std::string::npos);
}

// One door argument is enough for the parser, as "--caller=rip -o a s" above shows. The lines here
// that end in a lone "a" therefore fail for their bad option and not for a missing argument.
TEST(PreviewOptionsTest, UnusableCommandLinesAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"C:\\BBS", "C:\\DISP"},                    // no -o
      {"-o", "s.png"},                            // no door arguments
      {"-o"},                                     // -o without its file
      {"-o", "", "a", "b"},                       // an empty file name
      {"--caller", "vt100", "-o", "s.png", "a"},  // unknown caller kind
      {"--caller=", "-o", "s.png", "a"},
      {"--colour", "-o", "s.png", "a"},     // unknown option
      {"--pages=yes", "-o", "s.png", "a"},  // a value where none goes
      {"--bytes", "", "-o", "s.png", "a"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_THROW(parsePreviewOptions(args), UsageError);
  }
}

struct WritePreviewTest : ::testing::Test {
  test::TempDir dir;
  PreviewOptions options;
  std::ostringstream err;
  // The fields are whether something is shown, the reason if not, the bytes, and the pause ends.
  // The first line is 5 bytes and the prompt 26 + 2, so the pause ends at 5 + 28 = 33; changing
  // the text means changing this number too.
  CallerScreen screen{true,
                      "",
                      "one\n\rPress any key to continue!\n\r"
                      "two\n\r",
                      {33}};
  void SetUp() override { options.output = dir.path() + "/screen.png"; }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(e.path().filename());
    }
    // A directory is listed in no fixed order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Without --pages the pause makes no cut: one picture holds both parts, and the bytes file holds
// the screen's bytes unchanged.
TEST_F(WritePreviewTest, OnePictureOfAllTheBytes) {
  options.bytesPath = dir.path() + "/screen.bin";
  EXPECT_EQ(writePreview(options, screen, err), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(files(), (std::vector<std::string>{"screen.bin", "screen.png"}));
  EXPECT_EQ(test::readFileBytes(options.output), ansiPicture(screen.bytes));
  EXPECT_EQ(test::readFileBytes(options.bytesPath), screen.bytes);
}

TEST_F(WritePreviewTest, OnePictureAPage) {
  options.pages = true;
  EXPECT_EQ(writePreview(options, screen, err), 0);
  // The numbered names replace the plain one: no screen.png is written beside them.
  EXPECT_EQ(files(),
            (std::vector<std::string>{"screen-1.png", "screen-2.png"}));
  EXPECT_EQ(test::readFileBytes(dir.path() + "/screen-1.png"),
            ansiPicture("one\n\rPress any key to continue!\n\r"));
  EXPECT_EQ(test::readFileBytes(dir.path() + "/screen-2.png"),
            ansiPicture("two\n\r"));
}

TEST_F(WritePreviewTest, NothingShownWritesNothingAndSaysWhy) {
  // A bytes file is asked for as well, to show that neither output is created when there is
  // nothing to show, not even an empty one.
  options.bytesPath = dir.path() + "/screen.bin";
  const CallerScreen nothing{false, "no display file", "", {}};
  EXPECT_EQ(writePreview(options, nothing, err), 1);
  EXPECT_EQ(err.str(), "doorman-preview: nothing is shown: no display file\n");
  EXPECT_TRUE(files().empty());
}

TEST_F(WritePreviewTest, AnUnwritableFileIsAnError) {
  // The directory "missing" does not exist, so opening the file fails. The message must name the
  // full path that was asked for.
  options.output = dir.path() + "/missing/screen.png";
  EXPECT_EQ(writePreview(options, screen, err), 1);
  EXPECT_NE(err.str().find("cannot write " + options.output), std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace doorman::preview

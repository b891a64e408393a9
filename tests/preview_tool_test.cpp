// The doorman-preview program on setups that the real door also runs: its
// picture must be libansilove's picture (the ansilove command's) of the
// bytes the door sent to a pseudo-terminal, and its bytes those bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "check/check_report.h"
#include "support/ansilove_command.h"
#include "support/caller.h"
#include "support/door_fixture.h"
#include "support/fake_environment.h"

namespace doorman::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Checks the preview tool against the real door. A Board is written out as a drop file, a user
// file and display files; the door runs on that tree with a pseudo-terminal as the caller's port,
// and the bytes it sends are the reference for the preview's --bytes output and, drawn by the
// ansilove command, for its PNG. doorSends() leaves its tree behind and preview() and check() read
// whatever tree the fixture holds then, so a test that wants another drop file calls use() in
// between.
const std::string kPrompt = "Press any key to continue!\n\r";

// Pictures compared whole; printing a PNG on failure would say nothing.
::testing::AssertionResult samePicture(const std::string& got,
                                       const std::string& want) {
  // Checked before the comparison, because two empty strings would otherwise count as the same
  // picture.
  if (!want.starts_with("\x89PNG")) {
    return ::testing::AssertionFailure() << "libansilove made no picture";
  }
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the pictures differ (" << got.size()
                                       << " and " << want.size() << " bytes)";
}

// One setup: the drop file's two answers and the display files by name. `name` only labels a
// failure, so some tests leave it empty.
struct Board {
  const char* name;
  std::string ansi, rip;  // the drop file's answers, "Y" or "N"
  std::map<std::string, std::string> displays;
};

// The fixture sits behind a pointer so that fresh() can swap the whole tree in the middle of a
// test, while `out` stays the same directory throughout.
struct PreviewToolTest : ::testing::Test {
  std::unique_ptr<DoorFixture> fixture = std::make_unique<DoorFixture>();
  TempDir out;

  // A new tree for the next setup, and no pictures left from the last.
  void fresh() {
    // use() names just the files of its own Board, so in a kept tree the "25" of one setup would
    // still lie there for the next.
    fixture = std::make_unique<DoorFixture>();
    for (const auto& e : fs::directory_iterator(out.path())) fs::remove(e);
  }

  void use(const Board& s, const std::string& port) {
    // A speed high enough that the drain wait is the bare second.
    fixture->drop(dropFile("25", s.ansi, port, kFastSpeed, "0", "N", s.rip));
    fixture->users(userFile(25, "JOHN SMITH", "JS"));
    for (const auto& [name, bytes] : s.displays) fixture->display(name, bytes);
  }

  // What the real door sends the caller, who presses a key at each pause.
  std::string doorSends(const Board& s) {
    // Port 1 makes the caller remote. The drop file stays like this afterwards, and a preview()
    // that follows reads it.
    use(s, "1");
    PtyPair pty;
    RunOptions options;
    options.args = fixture->args;
    options.env = fixture->env();
    options.env.push_back("DOORMAN_COM1=" + pty.slavePath());
    options.inputOpen = true;
    DoorProcess process(options);
    // Comes before wait(), since a door resting at a pause needs its key before it can end.
    const std::string sent = answerEveryPause(process, pty);
    // EXPECT and not ASSERT: a fatal assertion can only stand in a function that returns void.
    EXPECT_EQ(process.wait().status, 0);
    return sent;
  }

  // The port the preview is told about: a terminal, as a usable device
  // is; the dry run never opens it.
  PtyPair port;
  // Built from `port`, so it must stay declared after it: members are initialised in that order.
  // It is a whole NAME=value entry, which a test may replace before calling preview() or check().
  std::string portSetting = "DOORMAN_COM1=" + port.slavePath();

  RunResult preview(std::vector<std::string> args) {
    RunOptions options;
    options.program = DOORMAN_PREVIEW_BINARY;
    options.args = std::move(args);
    // The caller's options go first, then the fixture's own arguments.
    options.args.insert(options.args.end(), fixture->args.begin(),
                        fixture->args.end());
    options.env = fixture->env();
    options.env.push_back(portSetting);
    return runDoorman(options);
  }
  // What doorman-check says is shown on the same setup.
  CheckReport check() const {
    std::map<std::string, std::string> env;
    for (const std::string& e : fixture->env()) {
      // Splits at the first '=', so a value may hold more of them: "A=b=c" gives A the value
      // "b=c".
      env[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
    }
    // Set after the loop so that it wins over an entry of the fixture's, and the check judges the
    // same port that preview() passes on.
    env["DOORMAN_COM1"] = portSetting.substr(portSetting.find('=') + 1);
    return checkSetup(fixture->args, fakeEnvironment(env));
  }
  std::string file(const std::string& name) const {
    return readFileBytes(out.path() + "/" + name);
  }
};

// Two tests pick setups by position, 0 for the colours and 2 for the pauses, so new entries belong
// at the end.
const Board kSetups[] = {
    {"colours",
     "Y",
     "N",
     {{"25.ans",
       "@X1EYellow on blue@X07 and @X4Cred on red@X0F\r\n"
       "\x1b[1;32mthe file's own colour\x1b[0m\r\n"}}},
    {"blink for a bright background",
     "Y",
     "N",
     {{"25.ans", "@XC0black on bright red blinks@X07\r\n@X9Fagain\r\n"}}},
    {"a pause",
     "Y",
     "N",
     {{"25.ans", "first page@MORE@\r\n@X1Esecond page@PAUSE@\r\nlast\r\n"}}},
    {"a plain caller",
     "N",
     "N",
     {{"25", "@X1Ecolour codes vanish for @USER@\r\nplain text\r\n"},
      {"25.ans", "not this one\r\n"}}},
    {"CP437 box characters",
     "Y",
     "N",
     {{"25.ans",
       "\xc9\xcd\xcd\xcd\xcd\xbb\r\n\xba\xb0\xb1\xb2\xdb\xba\r\n"
       "\xc8\xcd\xcd\xcd\xcd\xbc\r\n\xff\xfe\x01\x02\r\n"s}}},
    {"a RIP caller",
     "Y",
     "Y",
     {{"25.rip", "!|1K|#|#|#\r\n"}, {"25.ans", "not this one\r\n"}}},
};

TEST_F(PreviewToolTest, PictureIsLibansilovesPictureOfTheDoorsBytes) {
  for (const Board& s : kSetups) {
    SCOPED_TRACE(s.name);
    fresh();
    const std::string sent = doorSends(s);
    // Stops here on an empty reference, which an empty screen.bin would match.
    ASSERT_FALSE(sent.empty());
    // The preview reads the same setup, as a remote caller.
    RunResult r = preview({"-o", out.path() + "/screen.png", "--bytes",
                           out.path() + "/screen.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    // Compared apart from the picture, so a failure tells whether the bytes went wrong or just
    // their drawing.
    EXPECT_EQ(file("screen.bin"), sent);
    EXPECT_TRUE(samePicture(file("screen.png"), ansiloveCommandPicture(sent)));
  }
}

TEST_F(PreviewToolTest, ALocalCallerSeesTheSameScreen) {
  const Board& colours = kSetups[0];
  const std::string sent = doorSends(colours);
  // Rewrites the drop file with port 0 after the door has run, so a local caller's preview is held
  // against what the remote caller received.
  use(colours, "0");
  RunResult r = preview({"-o", out.path() + "/screen.png"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(samePicture(file("screen.png"), ansiloveCommandPicture(sent)));
}

TEST_F(PreviewToolTest, PagesEndAfterEachPause) {
  const Board& paused = kSetups[2];
  const std::string sent = doorSends(paused);
  RunResult r = preview({"--pages", "-o", out.path() + "/screen.png"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> pages;
  std::size_t start = 0;
  // Each page keeps the prompt that ends it. The prompt has 28 bytes, so one found at offset 12
  // gives a page of bytes 0 to 39, and the next search starts at 40.
  for (std::size_t at; (at = sent.find(kPrompt, start)) != std::string::npos;) {
    pages.push_back(sent.substr(start, at + kPrompt.size() - start));
    start = at + kPrompt.size();
  }
  // What follows the last prompt is a page too, so two pauses make three pages.
  pages.push_back(sent.substr(start));
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string name = "screen-" + std::to_string(i + 1) + ".png";
    SCOPED_TRACE(name);
    EXPECT_TRUE(samePicture(file(name), ansiloveCommandPicture(pages[i])));
  }
  // With --pages the numbered names take the place of the plain one, and a fourth file would mean
  // a page too many.
  EXPECT_FALSE(fs::exists(out.path() + "/screen.png"));
  EXPECT_FALSE(fs::exists(out.path() + "/screen-4.png"));
}

TEST_F(PreviewToolTest, AnotherKindOfCallerIsDrawnAsTheDropFileWouldSetIt) {
  const std::map<std::string, std::string> displays{
      {"25.rip", "!|1K|#|#|#\r\n"},
      {"25.ans", "@X1Eansi@X07\r\n"},
      {"25", "@X1Eplain\r\n"}};
  const struct {
    const char* kind;
    Board asTheDropFileSays;
  } cases[] = {
      {"plain", {"plain", "N", "N", displays}},
      {"ansi", {"ansi", "Y", "N", displays}},
      {"rip", {"rip", "Y", "Y", displays}},
  };
  // Three door runs serve nine previews; in each group one drop file already names the kind that
  // --caller asks for.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string sent = doorSends(c.asTheDropFileSays);
    // Drawn for this kind from a drop file that names each other kind.
    for (const Board& drop : {Board{"", "N", "N", {}}, Board{"", "Y", "N", {}},
                              Board{"", "Y", "Y", {}}}) {
      // These boards hold no displays, so only the drop and user files are rewritten, and the
      // three display files from doorSends() stay. Calling fresh() here would lose them.
      use(drop, "1");
      RunResult r =
          preview({"--caller", c.kind, "-o", out.path() + "/screen.png",
                   "--bytes", out.path() + "/screen.bin"});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(file("screen.bin"), sent);
      EXPECT_TRUE(
          samePicture(file("screen.png"), ansiloveCommandPicture(sent)));
    }
  }
}

TEST_F(PreviewToolTest, ASetupThatShowsNothingGivesNoPictureAndCheckSaysWhy) {
  const struct {
    const char* name;
    Board board;
    // Empty keeps the fixture's working terminal and has the real door run as well.
    std::string port;  // the DOORMAN_COM1 setting
  } cases[] = {
      {"no display file",
       {"", "Y", "N", {{"26.ans", "someone else\r\n"}}},
       ""},
      {"an empty display file", {"", "Y", "N", {{"25.ans", "\x1a"}}}, ""},
      {"the first line cannot be expanded",
       {"", "Y", "N", {{"25.ans", std::string(40000, 'x') + "@USER@\r\n"}}},
       ""},
      // The first send finds no carrier: the caller gets nothing.
      {"a device that does not exist",
       {"", "Y", "N", {{"25.ans", "hello\r\n"}}},
       "DOORMAN_COM1=/nonexistent/doorman-preview-port"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    if (c.port.empty()) {
      EXPECT_EQ(doorSends(c.board), "") << "the real door sends nothing";
    } else {
      // fresh() does not set this back, so the case with its own port has to stay last.
      portSetting = c.port;
    }
    // Needed for the case with its own port, where doorSends() has not filled the new tree.
    use(c.board, "1");
    const CheckReport verdict = check();
    EXPECT_EQ(verdict.verdict, "nothing");
    RunResult r = preview({"-o", out.path() + "/screen.png", "--bytes",
                           out.path() + "/screen.bin"});
    EXPECT_EQ(r.status, 1);
    // The preview must give the very reason the check gives, word for word.
    EXPECT_EQ(r.err, "doorman-preview: nothing is shown: " + verdict.reason +
                         "\n");
    // Neither the picture nor the bytes file may be left behind. This relies on fresh() having
    // emptied the directory.
    EXPECT_TRUE(fs::is_empty(out.path()));
  }
}

TEST_F(PreviewToolTest, ADisplayThatEndsEarlyIsDrawnUpToThere) {
  const Board board{"ends early", "Y", "N",
                    {{"25.ans", "shown\r\n" + std::string(40000, 'x') +
                                    "@USER@\r\nnever\r\n"}}};
  const std::string sent = doorSends(board);
  // The long second line ends the display: none of its 40,000 x's goes out, nor does the line
  // after it.
  EXPECT_EQ(sent, "shown\n\r");
  EXPECT_EQ(check().verdict, "partial");
  RunResult r = preview({"-o", out.path() + "/screen.png"});
  // A partial screen still counts as success; status 1 is what the tests expect when nothing is
  // shown.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      samePicture(file("screen.png"), ansiloveCommandPicture(sent)));
}

TEST_F(PreviewToolTest, UsageErrorsExitWithTwo) {
  RunOptions options;
  options.program = DOORMAN_PREVIEW_BINARY;
  // Both directories are given but no -o, and that alone must be a usage error.
  options.args = {"C:\\BBS", "C:\\DISPLAY"};
  RunResult r = runDoorman(options);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--help"), std::string::npos);
  options.args = {"--version"};
  r = runDoorman(options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "doorman-preview " DOORMAN_VERSION "\n");
}

// The README's picture is the one this tool makes of the bundled example.
TEST(ReadmePictureTest, ToolStillMakesTheExamplesPicture) {
  TempDir out;
  RunOptions options;
  options.program = DOORMAN_PREVIEW_BINARY;
  options.args = {"-o", out.path() + "/example.png", "C:\\BBS", "C:\\DISPLAY"};
  // Drive C is the source tree's examples directory, so a change to the example's files can alter
  // the picture as much as a change to the tool.
  options.env = {"DOORMAN_DRIVE_C=" DOORMAN_SOURCE_DIR "/examples"};
  RunResult r = runDoorman(options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      samePicture(readFileBytes(out.path() + "/example.png"),
                  readFileBytes(DOORMAN_SOURCE_DIR "/docs/example-screen.png")))
      << "make it again: DOORMAN_DRIVE_C=$PWD/examples build/doorman-preview "
         "'C:\\BBS' 'C:\\DISPLAY' -o docs/example-screen.png";
}

}  // namespace
}  // namespace doorman::test

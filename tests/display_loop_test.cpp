/*
 * Runs the display loop over files held in memory, with fakes for screen, keyboard and link, and
 * compares what is shown with what is sent. Tests that run to the end go through display(), which
 * builds the state and the reader and returns both outputs. Those that expect an exception build
 * the parts themselves, because they inspect the fakes after the throw. Each line goes out with LF
 * CR behind it, and in local mode nothing is sent.
 */
#include "door/display_loop.h"

#include <gtest/gtest.h>

#include "door/failure.h"
#include "support/fakes.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

struct Shown {
  std::string screen;
  std::string sent;
};

// `runs`: the link takes runs of lines, as one that paces nothing does.
// `chunk`: bytes the display file gives per read.
Shown display(const std::string& file, bool local, int keys = 9,
              bool runs = false, int* runsSent = nullptr,
              std::size_t chunk = FakeFiles::kChunk) {
  FakeIo fake;
  fake.link.runs = runs;
  fake.keyboard.keys = keys;
  // Keys stand ready on the link as well as on the keyboard, so a pause finds one in remote and in
  // local mode.
  fake.link.incoming.assign(keys, 'k');
  RunState state;
  state.localMode = local;
  state.drop.ansi = true;
  // The first name carries its own blank, which joins it to the last name. The blank after SMITH
  // in the expected texts is the one that an expanded line gets at its end.
  state.user.firstName = "JOHN ";
  state.user.lastName = "SMITH";
  int open = 0;
  TextFileReader reader(std::make_unique<MemoryFile>(file, &open, chunk));
  runDisplayLoop(state, fake.io, reader);
  EXPECT_FALSE(state.pauseRequested);
  EXPECT_EQ(state.linesShown, state.linesRead);
  if (runsSent) *runsSent = fake.link.runsSent;
  return {fake.screen.out, fake.link.sent};
}

TEST(DisplayLoopTest, ShowsAndSendsEachLine) {
  // A CR ends a line, alone or with an LF behind it, unless it follows an LF. A bare LF is text:
  // "a\nb\n" is one line, shown with its own LFs and then one newline.
  struct Case {
    const char* name;
    std::string file;
    std::string screen;  // newLine shows as "\n"
    std::string sent;
  } cases[] = {
      {"two lines", "one\r\ntwo\r\n", "one\ntwo\n", "one\n\rtwo\n\r"},
      {"no end on the last line", "one\r\ntwo", "one\ntwo\n",
       "one\n\rtwo\n\r"},
      {"empty line", "\r\n", "\n", "\n\r"},
      {"empty file", "", "", ""},
      {"ctrl-z first", "\x1A" "art\r\n", "", ""},
      {"trailer after ctrl-z", "art\r\n\x1ASAUCE00 trailer\r\n", "art\n",
       "art\n\r"},
      {"lf-only lines are one line", "a\nb\n", "a\nb\n\n", "a\nb\n\n\r"},
      {"escape sequences pass", "\x1b[1;31mred\r\n", "\x1b[1;31mred\n",
       "\x1b[1;31mred\n\r"},
      {"nul bytes dropped", "a\0b\r\n"s, "ab\n", "ab\n\r"},
      {"a line with @ is expanded", "Hi @USER@\r\n", "Hi JOHN SMITH \n",
       "Hi JOHN SMITH \n\r"},
      {"plain lines around others",
       "a\r\nb\r\n@USER@\r\nc\nd\r\ne\rf\r\n\r\ng\r\n",
       "a\nb\nJOHN SMITH \nc\nd\ne\nf\n\ng\n",
       "a\n\rb\n\rJOHN SMITH \n\rc\nd\n\re\n\rf\n\r\n\rg\n\r"},
      {"lf cr is no line end", "a\n\rb\r\nc\r\n", "a\n\rb\nc\n",
       "a\n\rb\n\rc\n\r"},
  };
  for (const auto& c : cases) {
    Shown remote = display(c.file, false);
    EXPECT_EQ(remote.screen, c.screen) << c.name;
    EXPECT_EQ(remote.sent, c.sent) << c.name;
    // A link that takes runs gets the same bytes, and so does the screen,
    // whether the reads split the lines or hold them whole.
    for (const std::size_t chunk : {FakeFiles::kChunk, std::size_t{1} << 16}) {
      Shown byRuns = display(c.file, false, 9, true, nullptr, chunk);
      EXPECT_EQ(byRuns.screen, c.screen) << c.name << " " << chunk;
      EXPECT_EQ(byRuns.sent, c.sent) << c.name << " " << chunk;
      EXPECT_EQ(display(c.file, true, 9, false, nullptr, chunk).screen,
                c.screen)
          << c.name << " " << chunk;
    }
    Shown local = display(c.file, true);
    EXPECT_EQ(local.screen, c.screen) << c.name;
    EXPECT_EQ(local.sent, "") << c.name;
  }
}

TEST(DisplayLoopTest, PlainLinesGoInRunsOnlyToALineThatTakesThem) {
  // Lines across many of the reader's buffers, an "@" line now and then.
  std::string file;
  std::string sent;
  for (int i = 0; i < 5000; ++i) {
    const std::string text = "line " + std::to_string(i) + std::string(70, '.');
    if (i % 97 == 0) {
      file += text + "@USER@\r\n";
      sent += text + "JOHN SMITH \n\r";
    } else {
      file += text + "\r\n";
      sent += text + "\n\r";
    }
  }
  const std::size_t chunk = 4096;
  int runsSent = 0;
  EXPECT_EQ(display(file, false, 9, true, &runsSent, chunk).sent, sent);
  // The "@" lines are 0, 97 and so on to 4947, 52 in all, and plain lines follow each. That makes
  // 52 separate stretches, so at least 52 runs if each stretch goes that way.
  EXPECT_GT(runsSent, 50);
  // A paced line keeps the sysop's screen in step: one line at a time.
  EXPECT_EQ(display(file, false, 9, false, &runsSent, chunk).sent, sent);
  // display() overwrites the count from a new FakeIo, so the runs of the first call are not in it.
  EXPECT_EQ(runsSent, 0);
}

TEST(DisplayLoopTest, PausesAfterTheLineThatAskedForIt) {
  // Both tokens expand to nothing, which leaves "one", the two blanks around them and the one
  // added at the end. Two requests on one line make one pause, and a last line without a line end
  // still gets its own.
  Shown remote = display("one @MORE@ @PAUSE@\r\ntwo\r\nlast@PAUSE@", false);
  EXPECT_EQ(remote.sent,
            "one   \n\rPress any key to continue!\n\rtwo\n\r"
            "last \n\rPress any key to continue!\n\r");
  Shown local = display("one @MORE@\r\ntwo\r\n", true);
  EXPECT_EQ(local.screen, "one  \nPress any key to continue!\ntwo\n");
}

TEST(DisplayLoopTest, CarrierLossStopsTheDisplay) {
  FakeIo fake;
  fake.link.watching = true;
  // "one" with LF CR makes 5 bytes, so the link fails after the first 2 of the next line.
  fake.link.hangUpAfter = 7;
  RunState state;
  int open = 0;
  TextFileReader reader(
      std::make_unique<MemoryFile>("one\r\ntwo @MORE@\r\nthree\r\n", &open, FakeFiles::kChunk));
  EXPECT_THROW(runDisplayLoop(state, fake.io, reader), CarrierLost);
  EXPECT_EQ(fake.link.sent, "one\n\rtw");
  // The second line is on the screen whole although its sending broke off: the screen comes first.
  // The pause it asked for is not reached.
  EXPECT_EQ(fake.screen.out, "one\ntwo  \n");
}

TEST(DisplayLoopTest, ALineThatCannotBeExpandedIsNeitherShownNorSent) {
  FakeIo fake;
  RunState state;
  int open = 0;
  TextFileReader reader(
      std::make_unique<MemoryFile>("ok\r\na lone @ here\r\nnever\r\n", &open, FakeFiles::kChunk));
  // The lone @ makes the expansion throw before any of that line is written, and the loop does not
  // go on to the third.
  EXPECT_THROW(runDisplayLoop(state, fake.io, reader), Failure);
  EXPECT_EQ(fake.screen.out, "ok\n");
  EXPECT_EQ(fake.link.sent, "ok\n\r");
}

}  // namespace
}  // namespace doorman::test

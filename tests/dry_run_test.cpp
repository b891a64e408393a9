// The dry run on temporary trees: the door's own run, with nothing written,
// opened or waited for.
#include "tools/dry_run.h"

#include <gtest/gtest.h>

#include <map>

#include "support/door_tree.h"

namespace doorman::test {
namespace {

// Turns the fixture's NAME=value entries into a lookup function. Entries in `extra` come last and
// replace earlier ones of the same name. Each entry must contain an equals sign.
Environment fixtureEnvironment(const DoorTree& door,
                               std::vector<std::string> extra = {}) {
  std::map<std::string, std::string> values;
  std::vector<std::string> all = door.env();
  all.insert(all.end(), extra.begin(), extra.end());
  for (const std::string& entry : all) {
    // Cuts at the first equals sign, so a value may contain others.
    const std::size_t eq = entry.find('=');
    values[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // The map is captured by value because the function returned here outlives the local one.
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

struct DryRunTest : ::testing::Test {
  DoorTree door;
  DryRun run(const DryRunOptions& options = {}) {
    return dryRun(door.args, fixtureEnvironment(door), options);
  }
};

// One remote run covers both outputs. The caller gets the prompt and line ends of "\n\r"; the
// screen gets "\r\n" and no prompt. The snapshots taken around the run must be equal, as a dry run
// leaves the tree alone.
TEST_F(DryRunTest, RemoteCallerGetsTheDoorsBytesAndEachPauseIsAnswered) {
  door.drop(dropFile("25", "Y", "1", "2400", "0"));
  door.users(userFile(25, "JOHN SMITH", "JS"));
  door.display("25.ans", "Hi @FIRST@@MORE@\r\n@X1Fend\r\n");
  const auto before = door.snapshot();
  DryRun r = run();
  EXPECT_EQ(r.status, 0);
  const std::string prompt = "Press any key to continue!";
  EXPECT_EQ(r.callerBytes, "Hi JOHN  \n\r" + prompt +
                               "\n\r\x1b[0;41;37mend \n\r");
  ASSERT_EQ(r.callerPauses.size(), 1u);
  // A pause is recorded as the offset just behind its prompt: 11 bytes of text and line end plus
  // 26 of prompt give 37.
  EXPECT_EQ(r.callerPauses[0], std::string("Hi JOHN  \n\r").size() +
                                   prompt.size());
  EXPECT_EQ(r.screenBytes, "Hi JOHN  \r\n\x1b[0;41;37mend \r\n");
  EXPECT_TRUE(r.screenPauses.empty());
  ASSERT_TRUE(r.trace.link);
  EXPECT_EQ(r.trace.link->commPort, 1);
  EXPECT_EQ(r.trace.link->portSpeed, 2400);
  ASSERT_TRUE(r.trace.summary);
  EXPECT_EQ(r.trace.summary->result, RunEnding::kEnd);
  EXPECT_EQ(r.trace.summary->linesShown, 2);
  // The count includes the prompt and the colour sequences, not just the text of the file.
  EXPECT_EQ(r.trace.summary->bytesSent, r.callerBytes.size());
  EXPECT_EQ(r.trace.summary->drainSeconds, 0) << "the pause cleared it";
  EXPECT_EQ(door.snapshot(), before);
}

TEST_F(DryRunTest, AMissingUserFileIsNotedAndNotCreated) {
  door.drop(dropFile("25", "N", "0", "2400", "0"));
  // Only the directory is made. A real run would create the user file in it; the dry run reports
  // the path and goes on as if the file were empty.
  door.root.mkdir("c/bbs/mwork");
  door.display("25", "one@PAUSE@\r\ntwo\r\n");
  const auto before = door.snapshot();
  DryRun r = run();
  EXPECT_EQ(r.wouldCreate,
            std::vector<std::string>{"C:\\BBS\\MWORK\\USERS.DAT"});
  EXPECT_EQ(door.snapshot(), before);
  EXPECT_TRUE(r.trace.local);
  EXPECT_EQ(r.callerBytes, "");
  EXPECT_EQ(r.screenBytes,
            "one \r\nPress any key to continue!\r\ntwo\r\n");
  // In a local run the pause belongs to the screen: 6 bytes for the first line and 26 for the
  // prompt put it at 32.
  EXPECT_EQ(r.screenPauses,
            std::vector<std::size_t>{std::string("one \r\nPress any key "
                                                 "to continue!").size()});
  ASSERT_TRUE(r.trace.userPlace);
  EXPECT_EQ(r.trace.userPlace->bytesFound, 0u);
}

TEST_F(DryRunTest, AnotherCallerKindChangesTheFileAndTheColours) {
  door.drop(dropFile("7", "Y", "1", "9600", "0"));
  door.users(userFile(7, "ANN LEE"));
  door.display("7.ans", "@X1Fansi\r\n");
  door.display("7", "@X1Fplain\r\n");
  door.display("7.rip", "rip\r\n");
  struct Case {
    std::optional<CallerKind> caller;
    std::string chosen;
    std::string bytes;
  };
  const Case cases[] = {
      {std::nullopt, "7.ans", "\x1b[0;41;37mansi \n\r"},
      {CallerKind::kPlain, "7", "plain \n\r"},
      {CallerKind::kAnsi, "7.ans", "\x1b[0;41;37mansi \n\r"},
      {CallerKind::kRip, "7.rip", "rip\n\r"},
  };
  for (const Case& c : cases) {
    DryRunOptions options;
    options.caller = c.caller;
    DryRun r = run(options);
    EXPECT_EQ(r.trace.chosenDisplayFile(), c.chosen);
    EXPECT_EQ(r.callerBytes, c.bytes);
    // No pause clears the estimate here. Even the longest file, 11 bytes at 9600, gives 11 * 10 /
    // 9600 + 1 = 1.01, so 1 second.
    EXPECT_EQ(r.trace.summary->drainSeconds, 1);
  }
}

TEST_F(DryRunTest, AnotherCallerKindTakesThePlaceOfDoor32Emulation) {
  door.display("7.ans", "@X1Fansi\r\n");
  door.display("7", "@X1Fplain\r\n");
  door.display("7.rip", "rip\r\n");
  // Line 10 is the emulation, whatever the line ends; the file's own says
  // ANSI (1) or full screen (4).
  const std::string files[] = {
      "0\r\n-1\r\n0\r\nHOST\r\n7\r\nANN LEE\r\nAL\r\n1\r\n9\r\n1\r\n1\r\n",
      "0\n-1\n0\nHOST\n7\nANN LEE\nAL\n1\n9\n 4 \n1\n",
      "0\r-1\r0\rHOST\r7\rANN LEE\rAL\r1\r9\r1",
      "0\n-1\n0\nHOST\n7\nANN LEE\nAL\n1\n9\n1\x1a\n1\n",
  };
  const struct {
    CallerKind caller;
    std::string chosen;
    std::string shown;
  } cases[] = {
      {CallerKind::kPlain, "7", "plain \r\n"},
      {CallerKind::kAnsi, "7.ans", "\x1b[0;41;37mansi \r\n"},
      {CallerKind::kRip, "7.rip", "rip\r\n"},
  };
  for (const std::string& file : files) {
    // Each form overwrites the last under the same name, so the three callers run against one drop
    // file at a time.
    door.root.write("c/bbs/door32.sys", file);
    for (const auto& c : cases) {
      SCOPED_TRACE(file + " as " + c.chosen);
      DryRunOptions options;
      options.caller = c.caller;
      // The extra variable makes the door read DOOR32.SYS as its drop file. These files describe a
      // local caller, so the result is looked for in the screen bytes.
      const Environment env =
          fixtureEnvironment(door, {"DOORMAN_DROPFILE=DOOR32.SYS"});
      DryRun r = dryRun(door.args, env, options);
      EXPECT_EQ(r.trace.chosenDisplayFile(), c.chosen);
      EXPECT_EQ(r.screenBytes, c.shown);
    }
  }
}

TEST_F(DryRunTest, AFailureIsReportedWithTheLineItEndedOn) {
  door.drop(dropFile("25", "Y", "0", "2400", "0"));
  door.users(userFile(25, "JOHN SMITH"));
  door.display("25.ans", "fine\r\nmail me at me@example.com\r\nnever\r\n");
  DryRun r = run();
  ASSERT_TRUE(r.trace.summary);
  EXPECT_EQ(r.trace.summary->result, RunEnding::kFailure);
  EXPECT_EQ(r.trace.summary->line, 2);
  EXPECT_EQ(r.trace.summary->linesShown, 1);
  ASSERT_EQ(r.trace.tokens.size(), 1u);
  EXPECT_EQ(r.trace.tokens[0].note, TokenNote::kUnclosedEnds);
  EXPECT_EQ(r.trace.tokens[0].line, 2);
  // Columns count from 1: thirteen characters stand before the sign that opens the token.
  EXPECT_EQ(r.trace.tokens[0].column, 14u);
}

}  // namespace
}  // namespace doorman::test

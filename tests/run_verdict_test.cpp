// The verdict on a run on fakes: how much was shown and, when not all, why,
// in the words the check and the run log share.
#include "door/run_verdict.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/door_driver.h"
#include "support/fakes.h"

namespace doorman::test {
namespace {

// Key under which the loop stores the default display file; the cases erase or overwrite the file
// by the same key.
const std::string kDisplay = "D:\\DISP\\25.ANS";

// One change to a run that would otherwise show everything, with the verdict it must lead to.
struct Case {
  const char* name;
  std::function<void(FakeIo&, RunSettings&, Text&)> setUp;
  Shown shown;
  std::string reason;  // the reason, or its start when it ends in "..."
  long line = 0;
};

TEST(RunVerdictTest, SaysHowMuchWasShownAndWhyNotAll) {
  const Case cases[] = {
      {"the whole screen", [](FakeIo&, RunSettings&, Text&) {},
       Shown::kWhole, ""},
      {"no display file",
       [](FakeIo& f, RunSettings&, Text&) { f.files.files.erase(kDisplay); },
       Shown::kNothing,
       "no display file: 25.ANS and 25.BBS are not in D:\\DISP\\"},
      {"an empty display file",
       [](FakeIo& f, RunSettings&, Text&) { f.files.files[kDisplay] = ""; },
       Shown::kNothing, "the display file holds no text"},
      {"an unclosed @ ends the display at line 2",
       [](FakeIo& f, RunSettings&, Text&) {
         f.files.files[kDisplay] = "one\r\nmail me@example.com\r\nthree\r\n";
       },
       Shown::kPartial,
       "line 2, column 8: an \"@\" that is never closed follows other text",
       2},
      {"an unclosed @ on line 1",
       [](FakeIo& f, RunSettings&, Text&) {
         f.files.files[kDisplay] = "a lone @ here\r\n";
       },
       Shown::kNothing, "line 1, column 8: ...", 1},
      {"a hang-up in line 2",
       [](FakeIo& f, RunSettings&, Text&) { f.link.hangUpAfter = 7; },
       Shown::kPartial, "line 2: the caller hung up (carrier lost)", 2},
      {"no drop file",
       [](FakeIo& f, RunSettings&, Text&) {
         f.files.files.erase("C:\\BBS\\ZARNEX.SYS");
       },
       Shown::kNothing, "the drop file cannot be read: ..."},
      {"a drop file that ends early",
       [](FakeIo& f, RunSettings&, Text&) {
         f.files.files["C:\\BBS\\ZARNEX.SYS"] = "25\r\nx\r\n";
       },
       Shown::kNothing, "ZARNEX.SYS line 3 (read 3 (not used)): ..."},
      {"a user record without an alias end",
       [](FakeIo& f, RunSettings&, Text&) {
         f.files.files["C:\\BBS\\MWORK\\USERS.DAT"] =
             userFile(25, "JOHN SMITH", std::string(56, 'A'));
       },
       Shown::kNothing, "the user record: ..."},
      {"a drop file the door does not read",
       [](FakeIo&, RunSettings& s, Text&) {
         // The drop file, user file and display file all stay in place, so the setting alone must
         // stop the run.
         s.dropFile = DropFileKind::kUnknown;
       },
       Shown::kNothing, "DOORMAN_DROPFILE names a drop file the door does not "
                        "read (it reads ZARNEX.SYS or DOOR32.SYS): the run "
                        "ends at once"},
      {"one directory", [](FakeIo&, RunSettings&, Text& c) { c = "C:\\BBS"; },
       Shown::kNothing, "the command line holds no blank: ..."},
      {"a blank and no display directory after it",
       [](FakeIo&, RunSettings&, Text& c) { c = "C:\\BBS "; },
       Shown::kNothing,
       "the display directory after the command line's blank is empty: ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case; otherwise the hangUpAfter set by one would still hold in the next.
    FakeIo fake;
    fake.files.files["C:\\BBS\\ZARNEX.SYS"] =
        dropFile("25", "Y", "1", "2400", "0");
    fake.files.files["C:\\BBS\\MWORK\\USERS.DAT"] =
        userFile(25, "JOHN SMITH", "JS");
    fake.files.files[kDisplay] = "one\r\ntwo\r\n";
    RunSettings settings;
    Text commandLine = "C:\\BBS D:\\DISP";
    // Runs after the defaults are in place and before the door: any earlier, an erase would find
    // nothing and an overwritten file would be put back.
    c.setUp(fake, settings, commandLine);
    RunTrace trace;
    runDoor(fake.io, commandLine, settings, &trace);
    const RunVerdict verdict = runVerdict(trace);
    EXPECT_EQ(verdict.shown, c.shown);
    if (c.reason.ends_with("...")) {
      const std::string start = c.reason.substr(0, c.reason.size() - 3);
      EXPECT_TRUE(verdict.reason.starts_with(start)) << verdict.reason;
      // A reason equal to the start would pass the check above; some detail must follow it.
      EXPECT_GT(verdict.reason.size(), start.size());
    } else {
      // The whole screen's empty reason is compared here too, so a full run must give none.
      EXPECT_EQ(verdict.reason, c.reason);
    }
    EXPECT_EQ(verdict.line, c.line);
  }
}

}  // namespace
}  // namespace doorman::test

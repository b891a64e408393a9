// The run log's line, the same on every system: its fields, its quoting,
// and what a run's trace gives it.
#include "platform/run_log_line.h"

#include <gtest/gtest.h>

namespace doorman {
namespace {

TEST(RunLogLineTest, QuotesWhatNeedsIt) {
  RunLogEntry entry;
  entry.time = 86400 + 3661;  // 1970-01-02 01:01:01 UTC
  entry.pid = 42;
  entry.record = 25;
  entry.port = 1;
  entry.file = "MY FILE.ANS";
  entry.summary.result = RunEnding::kFailure;
  entry.reason = "a \"quoted\" \\ word\x01\xff";
  entry.line = 3;
  entry.summary.linesShown = 2;
  entry.summary.bytesSent = 120;
  entry.seconds = 1.234;
  EXPECT_EQ(runLogLine(entry),
            "time=1970-01-02T01:01:01Z pid=42 record=25 port=1 "
            "file=\"MY FILE.ANS\" result=failure "
            "reason=\"a \\\"quoted\\\" \\\\ word\\x01\\xFF\" line=3 lines=2 "
            "bytes=120 seconds=1.23\n");
}

TEST(RunLogLineTest, ARunThatEndsHasNoReasonAndNamesWhatItLacks) {
  RunLogEntry entry;
  entry.local = true;
  EXPECT_EQ(runLogLine(entry),
            "time=1970-01-01T00:00:00Z pid=0 record=none port=local "
            "file=none result=end lines=0 bytes=0 seconds=0.00\n");
  entry.local = false;
  entry.summary.result = RunEnding::kStopped;
  entry.reason = "stopped";
  EXPECT_EQ(runLogLine(entry),
            "time=1970-01-01T00:00:00Z pid=0 record=none port=none "
            "file=none result=stopped reason=stopped lines=0 bytes=0 "
            "seconds=0.00\n");
}

// The time is worked out without the system's calendar: leap days, the
// far side of January 2038 and the last second of a day.
TEST(RunLogLineTest, TimeIsUtcForAnyDate) {
  const struct {
    std::time_t time;
    const char* text;
  } cases[] = {
      {951782400, "2000-02-29T00:00:00Z"},
      {2147483648LL, "2038-01-19T03:14:08Z"},
      {4107542399LL, "2100-02-28T23:59:59Z"},
      {4107542400LL, "2100-03-01T00:00:00Z"},  // 2100 is no leap year
  };
  for (const auto& c : cases) {
    RunLogEntry entry;
    entry.time = c.time;
    const std::string line = runLogLine(entry);
    EXPECT_EQ(line.substr(0, line.find(' ')), std::string("time=") + c.text);
  }
}

TEST(RunLogLineTest, TheEntryTakesWhatTheTraceSays) {
  RunTrace trace;
  RunSummary summary;
  summary.linesShown = 7;
  EXPECT_FALSE(runLogEntry(trace, summary).record.has_value());
  EXPECT_FALSE(runLogEntry(trace, summary).local);

  trace.drop = DropFileInfo{};
  trace.drop->recordNumber = 25;
  trace.drop->commPort = 2;
  trace.namesTried = {{"C:\\D\\25.ANS", "25.ans"}, {"C:\\D\\25", ""}};
  RunLogEntry entry = runLogEntry(trace, summary);
  EXPECT_EQ(entry.record, 25);
  EXPECT_EQ(entry.port, 2);
  EXPECT_FALSE(entry.local);
  EXPECT_EQ(entry.file, "25.ans");
  EXPECT_EQ(entry.summary.linesShown, 7);

  trace.drop->commPort = -1;  // a local caller
  entry = runLogEntry(trace, summary);
  EXPECT_TRUE(entry.local);
  EXPECT_FALSE(entry.port.has_value());
}

// The sandbox comes last, once the run was set up; off, with its reason.
TEST(RunLogLineTest, SaysWhatTheSandboxCameTo) {
  const std::string start =
      "time=1970-01-01T00:00:00Z pid=0 record=none port=local file=none "
      "result=end lines=0 bytes=0 seconds=0.00";
  const struct {
    std::optional<SandboxOutcome> sandbox;
    std::string tail;
  } cases[] = {
      {std::nullopt, ""},
      {SandboxOutcome{true, ""}, " sandbox=on"},
      {SandboxOutcome{false, "DOORMAN_SANDBOX=off"},
       " sandbox=off sandbox_reason=\"DOORMAN_SANDBOX=off\""},
      {SandboxOutcome{false, "seccomp: Function not implemented"},
       " sandbox=off sandbox_reason=\"seccomp: Function not implemented\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    RunLogEntry entry;
    entry.local = true;
    entry.sandbox = c.sandbox;
    EXPECT_EQ(runLogLine(entry), start + c.tail + "\n");
  }
}

}  // namespace
}  // namespace doorman

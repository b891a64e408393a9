// DOORMAN_LOG with the real door: one whole logfmt line per run, with the
// run's result and reason, and no other change to the run.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "support/door_fixture.h"
#include "support/logfmt.h"
#include "support/loopback.h"

namespace doorman::test {
namespace {

// Starts the door binary with DOORMAN_LOG set, then reads the log back and checks its fields. The
// fixture prepares a local caller on record 25 whose display file pauses once; a test changes the
// drop file, display file or environment before it starts the door. The door appends to its log,
// so a test that runs it repeatedly either removes the log before each run or expects the lines to
// add up. The later tests turn to what surrounds the line: logs that cannot be written, many doors
// writing at once, a door killed as its connection closes, and no log at all.
const std::string kPrompt = "Press any key to continue!";

// A last piece without an LF still counts as a line here, so a line cut short shows up as one that
// fails to parse or lacks fields, not as a missing one.
std::vector<std::string> logLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(readFileBytes(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The fields of the log's one line; empty (and a failed expectation) when
// it holds another number of lines or the line is not well-formed.
std::map<std::string, std::string> onlyLine(const std::string& path) {
  const std::vector<std::string> lines = logLines(path);
  EXPECT_EQ(lines.size(), 1u);
  // EXPECT_EQ lets the function go on, so this return is what keeps lines[0] from being read out
  // of an empty vector.
  if (lines.size() != 1) return {};
  const auto fields = parseLogfmt(lines[0]);
  EXPECT_TRUE(fields) << lines[0];
  // A line that does not parse becomes an empty map, so a caller's fields["..."] gives empty
  // strings and fails its comparisons instead of crashing.
  return fields.value_or(std::map<std::string, std::string>{});
}

struct RunLogTest : ::testing::Test {
  DoorFixture door;
  std::string log;
  void SetUp() override {
    // Port 0 makes the caller local, so the pause in the display file is answered from the door's
    // own input. The tests that loop over cases call SetUp again to put these files back.
    door.drop(dropFile("25", "Y", "0", "2400", "0"));
    door.users(userFile(25, "JOHN SMITH", "JS"));
    door.display("25.ans", "one@MORE@\r\ntwo\r\n");
    log = door.root.path() + "/door.log";
  }
  RunOptions options(const std::string& logValue) const {
    RunOptions o;
    o.args = door.args;
    o.env = door.env();
    // DOORMAN_LOG goes in last; UnsetWritesNothing relies on that when it pops one entry to get a
    // run without a log.
    o.env.push_back("DOORMAN_LOG=" + logValue);
    o.timeoutMs = 20000;
    return o;
  }
};

TEST_F(RunLogTest, EachWayARunEndsAppendsOneLine) {
  struct Case {
    const char* name;
    const char* result;
    const char* reason;  // empty: no reason key
    std::function<void(RunLogTest&, RunOptions&)> run;
    const char* line = "";  // empty: no line key
    // Empty means that no display file was found, and the log must then say file=none.
    const char* file = "25.ans";
    const char* port = "local";
  };
  const auto run = [](RunLogTest&, RunOptions& o) {
    EXPECT_EQ(runDoorman(o).status, 0);
  };
  const Case cases[] = {
      {"end", "end", "",
       [](RunLogTest&, RunOptions& o) {
         o.input = "k";
         EXPECT_EQ(runDoorman(o).status, 0);
       }},
      {"failure", "failure",
       "line 2, column 8: an \"@\" that is never closed follows other text",
       [](RunLogTest& t, RunOptions& o) {
         t.door.display("25.ans", "ok\r\nmail me@example.com\r\n");
         EXPECT_EQ(runDoorman(o).status, 0);
       },
       "2"},
      {"input-ended", "input-ended", "line 1: the keyboard's input ended", run,
       "1"},
      {"carrier-lost", "carrier-lost",
       "line 1: the caller hung up (carrier lost)",
       [](RunLogTest& t, RunOptions& o) {
         t.door.drop(dropFile("25", "Y", "1", kFastSpeed, "0"));
         o.env.push_back("DOORMAN_COM1=" + t.door.root.path() + "/no-port");
         EXPECT_EQ(runDoorman(o).status, 0);
       },
       "1", "25.ans", "1"},
      // Runs that end as they should and show nothing say why all the same.
      {"end, no display file", "end",
       "no display file: 25.ANS and 25.BBS are not in D:\\DISP\\",
       [](RunLogTest& t, RunOptions& o) {
         ::unlink((t.door.displayDir() + "/25.ans").c_str());
         EXPECT_EQ(runDoorman(o).status, 0);
       },
       "", ""},
      // The drop file named the port, though the line was never opened.
      {"end, no display file, a remote caller", "end",
       "no display file: 25.ANS and 25.BBS are not in D:\\DISP\\",
       [](RunLogTest& t, RunOptions& o) {
         t.door.drop(dropFile("25", "Y", "1", kFastSpeed, "0"));
         ::unlink((t.door.displayDir() + "/25.ans").c_str());
         EXPECT_EQ(runDoorman(o).status, 0);
       },
       "", "", "1"},
      {"end, an empty display file", "end", "the display file holds no text",
       [](RunLogTest& t, RunOptions& o) {
         // The text ends at the 0x1A byte, so nothing is left to show. The file was still found,
         // so the log names it and there is no line key.
         t.door.display("25.ans", "\x1A" "trailer");
         EXPECT_EQ(runDoorman(o).status, 0);
       }},
      {"stopped", "stopped", "line 1: stopped by the host (SIGTERM or SIGHUP)",
       [](RunLogTest&, RunOptions& o) {
         o.inputOpen = true;
         DoorProcess process(o);
         for (int i = 0; i < 500 && process.output().find(kPrompt) ==
                                         std::string::npos;
              ++i) {
           ::usleep(10000);
         }
         process.signal(SIGTERM);
         // Status 0 shows that the door caught the signal and ended by itself, which is what gives
         // it the chance to write its line.
         EXPECT_EQ(process.wait().status, 0);
       },
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have replaced the drop file or deleted 25.ans. The log is removed as
    // well, because onlyLine accepts exactly one line.
    SetUp();
    ::unlink(log.c_str());
    RunOptions o = options(log);
    c.run(*this, o);
    auto fields = onlyLine(log);
    EXPECT_EQ(fields["result"], c.result);
    if (*c.reason) {
      EXPECT_EQ(fields["reason"], c.reason);
    } else {
      // Uses count because fields["reason"] would insert the key and give an empty string, hiding
      // the difference between an absent key and an empty value.
      EXPECT_EQ(fields.count("reason"), 0u);
    }
    if (*c.line) {
      EXPECT_EQ(fields["line"], c.line);
    } else {
      EXPECT_EQ(fields.count("line"), 0u);
    }
    EXPECT_EQ(fields["record"], "25");
    EXPECT_EQ(fields["file"], *c.file ? c.file : "none");
    EXPECT_EQ(fields["port"], c.port);
  }
}

TEST_F(RunLogTest, TheLineTellsTheRun) {
  door.drop(dropFile("25", "Y", "1", kFastSpeed, "0"));
  door.display("25.ans", "one\r\ntwo\r\n");
  PtyPair pty;
  RunOptions o = options(log);
  o.env.push_back("DOORMAN_COM1=" + pty.slavePath());
  DoorProcess process(o);
  // Each line is three letters plus LF CR, so 5 bytes; two of them make the bytes=10 expected
  // below.
  EXPECT_EQ(pty.read(10), "one\n\rtwo\n\r");
  EXPECT_EQ(process.wait().status, 0);
  auto fields = onlyLine(log);
  EXPECT_EQ(fields["port"], "1");
  EXPECT_EQ(fields["result"], "end");
  EXPECT_EQ(fields["lines"], "2");
  EXPECT_EQ(fields["bytes"], "10");
  EXPECT_EQ(fields["pid"], std::to_string(process.pid()));
  // The leading "0" keeps std::stod from throwing when the field is missing: an empty field reads
  // as 0 and fails the check, while 1.02 becomes 01.02, the same number.
  EXPECT_GE(std::stod("0" + fields["seconds"]), 0.9) << "after the drain wait";
  // A time such as 1970-01-02T01:01:01Z is 20 characters long.
  EXPECT_EQ(fields["time"].size(), 20u);
  EXPECT_TRUE(fields["time"].ends_with('Z'));
}

// A run that was set up says what the sandbox came to; one that ended
// before has no sandbox to tell of.
TEST_F(RunLogTest, TheLineSaysWhatTheSandboxCameTo) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* sandbox;  // empty: no sandbox key
    const char* reason;   // empty: no sandbox_reason key
    bool display = true;
  };
  // In a build that defines DOORMAN_SANDBOX_OFF, the macro's value is itself the reason the log
  // must give, and the first case expects "off".
  const Case cases[] = {
#ifdef DOORMAN_SANDBOX_OFF
      {"on where the system allows it", {}, "off", DOORMAN_SANDBOX_OFF},
#else
      {"on where the system allows it", {}, "on", ""},
#endif
      {"turned off", {"DOORMAN_SANDBOX=off"}, "off", "DOORMAN_SANDBOX=off"},
      {"ended before the set-up", {}, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ::unlink(log.c_str());
    // Without a display file the run ends before its set-up, so neither sandbox key may appear.
    if (!c.display) ::unlink((door.displayDir() + "/25.ans").c_str());
    RunOptions o = options(log);
    o.env.insert(o.env.end(), c.env.begin(), c.env.end());
    o.input = "k";
    EXPECT_EQ(runDoorman(o).status, 0);
    auto fields = onlyLine(log);
    EXPECT_EQ(fields.count("sandbox"), *c.sandbox ? 1u : 0u);
    if (*c.sandbox) {
      EXPECT_EQ(fields["sandbox"], c.sandbox);
    }
    EXPECT_EQ(fields.count("sandbox_reason"), *c.reason ? 1u : 0u);
    if (*c.reason) {
      EXPECT_EQ(fields["sandbox_reason"], c.reason);
    }
  }
}

TEST_F(RunLogTest, ADoor32RunLogsItsRecord) {
  // Record 7 differs from the fixture's 25, so a record or file name taken from the old drop file
  // would show.
  door.door32(Door32Lines{.commType = "0", .record = "7"}.file("\n"));
  door.display("7.ans", "hi\r\n");
  RunOptions o = options(log);
  EXPECT_EQ(runDoorman(o).status, 0);
  auto fields = onlyLine(log);
  EXPECT_EQ(fields["record"], "7");
  EXPECT_EQ(fields["port"], "local");
  EXPECT_EQ(fields["file"], "7.ans");
  EXPECT_EQ(fields["result"], "end");
}

TEST_F(RunLogTest, ALogThatCannotBeWrittenChangesNothing) {
  // The yardstick: the same door and the same key without DOORMAN_LOG. Each run with a bad log
  // must match its status and output.
  RunOptions plain;
  plain.args = door.args;
  plain.env = door.env();
  plain.input = "k";
  const RunResult expected = runDoorman(plain);
  door.root.mkdir("a-directory");
  ::mkfifo((door.root.path() + "/fifo").c_str(), 0644);
  // Each path fails in its own way: a directory that does not exist, a directory in place of a
  // file, a FIFO that nobody reads, where a plain open for writing would block, and a device that
  // opens but refuses each write for lack of space.
  for (const std::string& bad :
       {door.root.path() + "/no/such/dir/log", door.root.path() + "/a-directory",
        door.root.path() + "/fifo", std::string("/dev/full")}) {
    SCOPED_TRACE(bad);
    RunOptions o = options(bad);
    o.input = "k";
    const RunResult r = runDoorman(o);
    EXPECT_EQ(r.status, expected.status);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(RunLogTest, FiftyDoorsEndingAtOnceGiveFiftyWholeLines) {
  door.display("25.ans", "one\r\n");
  std::vector<std::unique_ptr<DoorProcess>> doors;
  // All fifty doors share these options and so the same log path; their appends must not overwrite
  // or split one another.
  RunOptions o = options(log);
  o.inputOpen = true;
  door.display("25.ans", "one@MORE@\r\n");
  for (int i = 0; i < 50; ++i) doors.push_back(std::make_unique<DoorProcess>(o));
  // Every door waits at its pause; one key each lets them all end at once.
  for (auto& d : doors) {
    for (int i = 0; i < 500 && d->output().find(kPrompt) == std::string::npos;
         ++i) {
      ::usleep(10000);
    }
  }
  for (auto& d : doors) d->writeInput("k");
  for (auto& d : doors) EXPECT_EQ(d->wait().status, 0);
  const auto lines = logLines(log);
  EXPECT_EQ(lines.size(), 50u);
  std::set<std::string> pids;
  for (const std::string& line : lines) {
    const auto fields = parseLogfmt(line);
    ASSERT_TRUE(fields) << line;
    EXPECT_EQ(fields->at("result"), "end");
    pids.insert(fields->at("pid"));
  }
  // The doors are all alive together at the pause, so their process ids differ; fifty distinct
  // ones mean that each door wrote its own line.
  EXPECT_EQ(pids.size(), 50u);
}

// The calling thread (and the children it starts) on one processor, for
// as long as the object lives.
class OneProcessor {
 public:
  OneProcessor() {
    ::sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first processor the thread may already use, since processor 0 can be outside the
    // allowed set.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    // Process id 0 stands for the calling thread. Children inherit the mask across fork and exec,
    // which is how the door lands on the same processor.
    pinned_ = ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  // Puts the whole earlier set back, so later tests in this process are not held to one processor.
  ~OneProcessor() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
  bool pinned() const { return pinned_; }

 private:
  // Starts empty, so if reading the mask fails no processor is chosen, setting the empty mask
  // fails too, and pinned() is false.
  cpu_set_t saved_{};
  bool pinned_ = false;
};

TEST_F(RunLogTest, AHostThatKillsTheDoorWhenItsLineClosesStillGetsTheLine) {
  // A host that listens for the door's connection and kills the door the
  // instant that connection ends, on the same processor as the door, so
  // the host runs as soon as the door closes its line.
  door.drop(dropFile("25", "Y", "1", kFastSpeed, "0"));
  door.display("25.ans", "one@MORE@\r\n");  // the pause clears the drain wait
  // Must exist before the doors start, because they take their processor set from this thread.
  const OneProcessor processor;
  ASSERT_TRUE(processor.pinned());
  // Whether the host runs before the door's next step is up to the scheduler, so one good run
  // would prove little.
  constexpr int kRuns = 40;
  for (int run = 1; run <= kRuns; ++run) {
    int port = 0;
    const int listener = bindLoopback(false, port);
    ASSERT_GE(listener, 0);
    // Listening starts before the door does, or its connection would be refused.
    ASSERT_EQ(::listen(listener, 1), 0);
    RunOptions o = options(log);
    o.inputOpen = true;
    o.env.push_back("DOORMAN_COM1=tcp:127.0.0.1:" + std::to_string(port));
    DoorProcess process(o);
    pollfd p{listener, POLLIN, 0};
    // Waits at most 10 seconds, so a door that never connects fails the test instead of leaving it
    // stuck in accept4.
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    const int host = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    ASSERT_GE(host, 0);
    ::send(host, "k", 1, MSG_NOSIGNAL);  // answers the pause
    char buffer[256];
    // Reads until the door closes its end or the connection fails; the kill follows at once. The
    // line is kept only if the door wrote it before closing the connection.
    while (::recv(host, buffer, sizeof buffer, 0) > 0) {
    }
    ::kill(process.pid(), SIGKILL);
    ::close(host);
    // The status is not checked: the door may die of the kill or have finished just before it.
    process.wait();
    // The log is not removed between runs, so after run 3 it must hold three lines.
    ASSERT_EQ(logLines(log).size(), static_cast<std::size_t>(run))
        << "run " << run << " lost its line";
  }
  for (const std::string& line : logLines(log)) {
    const auto fields = parseLogfmt(line);
    ASSERT_TRUE(fields) << line;
    EXPECT_EQ(fields->at("result"), "end");
    EXPECT_EQ(fields->at("lines"), "1");
  }
}

TEST_F(RunLogTest, UnsetWritesNothing) {
  RunOptions o = options(log);
  // Drops the DOORMAN_LOG entry that options() added last.
  o.env.pop_back();
  o.input = "k";
  const auto before = door.snapshot();
  EXPECT_EQ(runDoorman(o).status, 0);
  EXPECT_EQ(door.snapshot(), before);
}

}  // namespace
}  // namespace doorman::test

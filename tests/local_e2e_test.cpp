// The real binary in local runs: standard output is a pipe, so the screen
// is the raw bytes with every LF and CR written as CR LF.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "support/door_fixture.h"
#include "support/door_process.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

// A local caller (port 0) with ANSI on record 25.
const std::string kLocalDrop = dropFile("25", "Y", "0", "2400", "0");

// gtest builds a new fixture for each test, so every test gets its own door. SetUp supplies a
// valid drop file and a record 25 for JOHN SMITH, alias JS. A test then adds the display file and
// changes only what it is about.
struct LocalRunTest : ::testing::Test {
  DoorFixture door;
  void SetUp() override {
    door.drop(kLocalDrop);
    door.users(userFile(25, "JOHN SMITH", "JS"));
  }
};

TEST_F(LocalRunTest, ShowsTheDisplayFileWithTokensExpanded) {
  // Only the lines holding an "@" gain a blank at their end, so "plain" and the empty line come
  // out unchanged. Nothing from the 0x1A byte onwards reaches the screen.
  door.display("25.ans",
               "Hello @USER@ (@ALIAS@)\r\n@X1Fcolour\r\n\r\nplain\r\n"
               "\x1A" "SAUCE00 trailer never shown");
  RunResult r = door.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Hello JOHN SMITH (JS) \r\n\x1b[0;41;37mcolour \r\n\r\nplain\r\n");
  EXPECT_EQ(r.err, "");
}

// A line of 32,767 bytes with an "@" cannot take the blank that expansion
// appends: the display ends at that line. One byte shorter still shows.
TEST_F(LocalRunTest, AFullLengthLineWithAnAtEndsTheDisplay) {
  // 2 + 32,764 makes 32,766 bytes, and the added blank brings that to 32,767, the longest that
  // still shows. The "@@" itself expands to nothing, so the screen gets the 32,764 y's and the
  // blank.
  const std::string fits = "@@" + std::string(32764, 'y');
  const std::string full = "@@" + std::string(32765, 'z');
  door.display("25.ans", "before\r\n" + fits + "\r\n" + full + "\r\nafter\r\n");
  RunResult r = door.run();
  EXPECT_EQ(r.status, 0);
  // "after" must be missing too: the overlong line stops the whole display and is not merely
  // skipped, yet the exit status stays 0.
  EXPECT_EQ(r.out, "before\r\n" + std::string(32764, 'y') + " \r\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(LocalRunTest, LineFeedsAndCarriageReturnsInsideALineShowAsNewLines) {
  // The LF and CR in the middle each count as a new line, so "\n\r" leaves an empty line between b
  // and c. The closing "\r\n" is the end of the line and counts once.
  door.display("25.ans", "a\nb\n\rc\r\n");
  RunResult r = door.run();
  EXPECT_EQ(r.out, "a\r\nb\r\n\r\nc\r\n");
}

TEST_F(LocalRunTest, FallsBackToBbsAndMatchesNamesWithoutCase) {
  // The mixed-case extension tests both things at once: no .ans file is written here, and the name
  // must still be found.
  door.display("25.Bbs", "fallback\r\n");
  EXPECT_EQ(door.run().out, "fallback\r\n");
}

TEST_F(LocalRunTest, PausesTakeOneKeyEachFromStandardInput) {
  door.display("25.ans", "one@MORE@\r\ntwo@PAUSE@\r\nthree\r\n");
  // One byte for each of the two pauses. Neither key is echoed, so x and y must not turn up in the
  // expected screen.
  RunResult r = door.run("xy");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "one \r\nPress any key to continue!\r\n"
            "two \r\nPress any key to continue!\r\nthree\r\n");
}

// A local run enters the sandbox at the same point as a remote one.
TEST_F(LocalRunTest, ThePauseRunsInTheSandbox) {
  door.display("25.ans", "one@MORE@\r\ntwo\r\n");
  RunOptions options;
  options.args = door.args;
  options.env = door.env();
  // Standard input has to stay open so that the process is still waiting at the pause when its
  // status is read.
  options.inputOpen = true;
  DoorProcess process(options);
  // Waits for the prompt in steps of 10 ms, at most 500 times or about 5 seconds. If it never
  // appears, the checks below still run and report the failure.
  for (int i = 0; i < 500 && process.output().find("continue!") ==
                                 std::string::npos;
       ++i) {
    ::usleep(10000);
  }
#ifdef DOORMAN_SANDBOX_OFF
  EXPECT_EQ(processStatus(process.pid(), "Seccomp"), "0");
#else
  EXPECT_EQ(processStatus(process.pid(), "NoNewPrivs"), "1");
  // Seccomp mode 2 means that a system call filter is in force; 0 means none.
  EXPECT_EQ(processStatus(process.pid(), "Seccomp"), "2");
#endif
  // The key lets the run finish, so it must come after the status checks, which need a live
  // process.
  process.writeInput("k");
  const RunResult r = process.wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "one \r\nPress any key to continue!\r\ntwo\r\n");
}

TEST_F(LocalRunTest, InputEndingDuringAPauseEndsTheRunQuietly) {
  door.display("25.ans", "one@MORE@\r\ntwo\r\n");
  RunResult r = door.run("");
  EXPECT_EQ(r.status, 0);
  // No line break follows the prompt and "two" is not shown, unlike a pause that a key ends.
  EXPECT_EQ(r.out, "one \r\nPress any key to continue!");
}

TEST_F(LocalRunTest, CreatesAMissingUserFileAndNothingElse) {
  door.display("25.ans", "[@USER@]\r\n");
  const std::string users = door.systemDir() + "/mwork/users.dat";
  ::unlink(users.c_str());
  RunResult r = door.run();
  // With no record to read, @USER@ expands to nothing, but the line held an "@" and so still gets
  // its blank.
  EXPECT_EQ(r.out, "[] \r\n");
  struct stat st {};
  const std::string created = door.systemDir() + "/mwork/USERS.DAT";
  ASSERT_EQ(::stat(created.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  // The mask 0777 drops the file type bits. 0644 has no group or other write bit, so a umask of
  // 0022 leaves it at 0644.
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~0022u);
}

TEST_F(LocalRunTest, NeverModifiesTheUserFile) {
  door.display("25.ans", "@USER@\r\n");
  // Taken after the display file is written, so that any difference comes from the run itself.
  auto before = door.snapshot();
  EXPECT_EQ(door.run().out, "JOHN SMITH \r\n");
  EXPECT_EQ(door.snapshot(), before);
}

// The bundled example, as scripts/example runs it, with a key for each of
// its two pauses. The Windows build's end-to-end test compares doorman.exe
// with the same file. DOORMAN_UPDATE_GOLDEN=1 writes it afresh.
TEST(ExampleRunTest, TheBundledExampleShowsItsGoldenScreen) {
  RunOptions options;
  options.args = {"C:\\BBS", "C:\\DISPLAY"};
  options.env = {"DOORMAN_DRIVE_C=" + std::string(DOORMAN_EXAMPLES_DIR)};
  options.input = "xy";
  const RunResult r = runDoorman(options);
  EXPECT_EQ(r.status, 0);
  const std::string path =
      std::string(DOORMAN_GOLDEN_DIR) + "/example-local-screen.bin";
  // Any value counts, even "0", because only the presence of the variable is tested. The return
  // skips the comparison, so an updating run checks nothing but the exit status.
  if (std::getenv("DOORMAN_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << r.out;
    return;
  }
  // EXPECT_EQ would print both screens in full on a mismatch; this names the file instead.
  EXPECT_TRUE(r.out == readFileBytes(path)) << "golden file " << path;
}

// Every bad input ends the run quietly: exit status 0, nothing on standard
// output or error, no file written or created.
TEST(BadInputTest, EndsQuietlyWithNothingWritten) {
  struct Case {
    const char* name;
    std::function<void(DoorFixture&)> setUp;
    // nullopt keeps the fixture's own arguments, while an empty vector replaces them with none at
    // all, as "no arguments" needs.
    std::optional<std::vector<std::string>> args = std::nullopt;
  } cases[] = {
      {"no arguments", [](DoorFixture&) {}, std::vector<std::string>{}},
      {"one argument", [](DoorFixture&) {}, std::vector<std::string>{"c:\\bbs"}},
      {"missing drop file",
       [](DoorFixture& d) { ::unlink((d.systemDir() + "/zarnex.sys").c_str()); }},
      {"drop file is a directory",
       [](DoorFixture& d) {
         ::unlink((d.systemDir() + "/zarnex.sys").c_str());
         d.root.mkdir("c/bbs/ZARNEX.SYS");
       }},
      {"truncated drop file",
       [](DoorFixture& d) { d.drop(kLocalDrop.substr(0, 40)); }},
      {"drop file of garbage",
       [](DoorFixture& d) {
         std::string junk;
         // The junk is the same in every run. As 7919 is odd, each stretch of 256 bytes holds
         // every byte value once, including NUL, CR and LF.
         for (int i = 0; i < 5000; ++i) junk += static_cast<char>(i * 7919 % 256);
         d.drop(junk);
       }},
      {"record number too large",
       [](DoorFixture& d) { d.drop(dropFile("40000", "Y", "0", "2400", "0")); }},
      {"no display file",
       [](DoorFixture& d) {
         ::unlink((d.displayDir() + "/25.ans").c_str());
       }},
      {"display file is a directory",
       [](DoorFixture& d) {
         ::unlink((d.displayDir() + "/25.ans").c_str());
         d.root.mkdir("d/disp/25.ANS");
       }},
      {"display line over 32767 bytes",
       [](DoorFixture& d) { d.display("25.ans", std::string(40000, 'x')); }},
      {"display line that cannot be expanded",
       [](DoorFixture& d) { d.display("25.ans", "a lone @ here\r\n"); }},
      {"user record without an alias end",
       [](DoorFixture& d) {
         d.users(userFile(25, "JOHN SMITH", std::string(56, 'A')));
       }},
      {"unset drive",
       [](DoorFixture&) {},
       std::vector<std::string>{"x:\\bbs", "d:\\disp"}},
      {"missing user directory",
       [](DoorFixture& d) {
         ::unlink((d.systemDir() + "/mwork/users.dat").c_str());
         ::rmdir((d.systemDir() + "/mwork").c_str());
       }},
      {"unknown drop file setting",
       [](DoorFixture& d) { d.dropFileSetting = "DOOR.SYS"; }},
      {"blank drop file setting",
       [](DoorFixture& d) { d.dropFileSetting = " "; }},
      {"no DOOR32.SYS",
       [](DoorFixture& d) { d.dropFileSetting = "DOOR32.SYS"; }},
      {"DOOR32.SYS with a bad comm type",
       [](DoorFixture& d) { d.door32(Door32Lines{.commType = "9"}.file()); }},
      {"DOOR32.SYS with a handle that is not a number",
       [](DoorFixture& d) { d.door32(Door32Lines{.handle = "x"}.file()); }},
      {"DOOR32.SYS with record 0",
       [](DoorFixture& d) { d.door32(Door32Lines{.record = "0"}.file()); }},
      {"short DOOR32.SYS",
       [](DoorFixture& d) { d.door32("0\n-1\n0\nHost\n25\nJOHN SMITH\n"); }},
  };
  // Each case starts from a door that would show its line, and setUp then breaks one thing. Empty
  // output therefore comes from that fault and not from an incomplete setup.
  for (const auto& c : cases) {
    DoorFixture door;
    door.drop(kLocalDrop);
    door.users(userFile(25, "JOHN SMITH", "JS"));
    door.display("25.ans", "shown only when all is well\r\n");
    c.setUp(door);
    if (c.args) door.args = *c.args;
    // Must follow setUp, or the damage done there would count as a change made by the run.
    auto before = door.snapshot();
    RunResult r = door.run();
    EXPECT_EQ(r.status, 0) << c.name;
    // Tells a quiet exit from a crash. The case name goes with each check because all cases share
    // this one loop.
    EXPECT_EQ(r.signal, 0) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(door.snapshot(), before) << c.name;
  }
}

}  // namespace
}  // namespace doorman::test

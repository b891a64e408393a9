// The real door asked what it is: "--help" and "--version" alone print and
// touch nothing else; every other command line runs the door as a host's
// would, silent.
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/door_fixture.h"

namespace doorman::test {
namespace {

// A local caller whose user file is missing, so a run creates it.
struct UsageTest : ::testing::Test {
  DoorFixture door;
  std::string log;
  void SetUp() override {
    door.drop(dropFile("25", "Y", "0", "2400", "0"));
    door.root.mkdir("c/bbs/mwork");
    door.display("25.ans", "shown\r\n");
    log = door.root.path() + "/door.log";
  }
  RunResult run(const std::vector<std::string>& args) {
    RunOptions options;
    options.args = args;
    options.env = door.env();
    options.env.push_back("DOORMAN_LOG=" + log);
    return runDoorman(options);
  }
};

TEST_F(UsageTest, EachWordAlonePrintsAndDoesNothingElse) {
  struct Case {
    const char* word;
    std::string out;  // all of it, or its first line when it is long
  };
  const Case cases[] = {
      {"--version", "doorman " DOORMAN_VERSION "\n"},
      {"--help", "usage: doorman SYSTEMDIR DISPLAYDIR\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto before = door.snapshot();
    const RunResult r = run({c.word});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
    EXPECT_EQ(door.snapshot(), before) << "no file read into being, no log";
  }
  const std::string help = run({"--help"}).out;
  for (const char* named :
       {"SYSTEMDIR", "DISPLAYDIR", "DOORMAN_COM<n>", "DOORMAN_DROPFILE",
        "DOORMAN_DRIVE_<X>", "DOORMAN_LOG", "DOORMAN_SANDBOX", "man doorman",
        "doorman-check"}) {
    EXPECT_NE(help.find(named), std::string::npos) << named;
  }
}

TEST_F(UsageTest, AnyOtherCommandLineIsAnOrdinaryRun) {
  const std::vector<std::string> lines[] = {
      {"--help", "x"}, {"--HELP"}, {"--Version"}, {"-h"},
      {"--verbose"},   {"--version", "--help"},
  };
  for (const auto& args : lines) {
    SCOPED_TRACE(::testing::PrintToString(args));
    ::unlink(log.c_str());
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(readFileBytes(log).find(" result="), std::string::npos)
        << "the run wrote its log line";
  }
  // And the door's own command line still shows the screen.
  EXPECT_EQ(run(door.args).out, "shown\r\n");
}

}  // namespace
}  // namespace doorman::test

// A gibibyte display file streamed through a local run in little memory.
#include "support/fault_checks.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

// --- A gibibyte display file.

// Streams 1 GiB through a local run to /dev/null and checks that the peak
// memory stays where a tiny run's is. Takes some seconds: exclude it with
// ctest -E Slow, or set DOORMAN_SKIP_SLOW=1.
TEST_F(FaultTest, SlowGibibyteDisplayInLittleMemory) {
  if (std::getenv("DOORMAN_SKIP_SLOW")) GTEST_SKIP() << "DOORMAN_SKIP_SLOW";
  Tally tally("gibibyte-display");
  constexpr std::uint64_t kBlock = 1 << 20;
  constexpr std::uint64_t kSize = kBlock * 1024;
  DoorFixture door;
  standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
  door.display("25.ans", "tiny\r\n");
  long tinyKb = 0;
  tally.run("a tiny display, for comparison", [&] {
    RunOptions options = localOptions(door);
    options.outputPath = "/dev/null";
    const RunResult r = runDoorman(options);
    expectCleanEnd(r, tally);
    tinyKb = r.maxRssKb;
  });
  // The big file lives outside the fixture, whose snapshot reads every
  // file: 13,107 lines of 80 bytes and one of 16 fill each 1 MiB block,
  // and a pause at the very end shows that the door read it all.
  TempDir big;
  const std::string path = big.mkdir("disp") + "/25.ans";
  {
    std::string block;
    for (int i = 0; i < 13107; ++i) {
      std::string line = std::to_string(100000 + i) + " ";
      line += std::string(78 - line.size(), 'x') + "\r\n";
      block += line;
    }
    block += "0123456789abcd\r\n";
    ASSERT_EQ(block.size(), kBlock);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 1024; ++i) {
      ASSERT_EQ(::write(fd, block.data(), block.size()),
                static_cast<ssize_t>(block.size()));
    }
    ASSERT_EQ(::write(fd, "@PAUSE@\r\n", 9), 9);
    ::close(fd);
  }
  tally.run("1 GiB to /dev/null", [&] {
    const Snapshot before = door.snapshot();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    RunOptions options;
    options.args = door.args;
    options.env = {"DOORMAN_DRIVE_C=" + door.root.path() + "/c",
                   "DOORMAN_DRIVE_D=" + big.path()};
    options.outputPath = "/dev/null";
    options.inputOpen = true;
    const double start = secondsNow();
    DoorProcess process(options);
    // The door sits in the final pause once it has read every byte.
    const std::string io = "/proc/" + std::to_string(process.pid()) + "/io";
    const std::string stat = "/proc/" + std::to_string(process.pid()) + "/stat";
    std::uint64_t read = 0;
    long ownPeakKb = 0;
    while (read < kSize && secondsNow() - start < 60) {
      sleepMs(20);
      const std::string state = readFileBytes(stat);
      const std::size_t paren = state.rfind(") ");
      if (paren == std::string::npos || state[paren + 2] == 'Z') break;
      std::ifstream in(io);
      std::string key;
      std::uint64_t value = 0;
      while (in >> key >> value) {
        if (key == "rchar:") read = value;
      }
      // The door's own high-water mark, without what the fork carried over
      // from the test process into ru_maxrss.
      std::istringstream status(readFileBytes(
          "/proc/" + std::to_string(process.pid()) + "/status"));
      for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
          ownPeakKb = std::strtol(line.c_str() + 6, nullptr, 10);
        }
      }
    }
    EXPECT_GE(read, kSize) << "the door did not read the whole file";
    process.writeInput("k");
    const RunResult r = process.wait(60000);
    const double took = secondsNow() - start;
    expectCleanEnd(r, tally);
    std::cout << "gibibyte display: " << took << " s, peak RSS "
              << r.maxRssKb << " KiB (VmHWM at the final pause " << ownPeakKb
              << " KiB; a tiny display: " << tinyKb << " KiB)" << std::endl;
    if (!kSanitized) {
      EXPECT_LE(r.maxRssKb, tinyKb + 4 * 1024) << "memory grew with the file";
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, st.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    expectNothingWritten(door, before);
  });
  ::unlink(path.c_str());
}

}  // namespace
}  // namespace doorman::test

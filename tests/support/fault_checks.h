// What the fault-injection tests share: the properties every run must
// hold, a tally of each fault class's cases, the standard fixture and the
// display whose bytes the tests know.
//
// Every run must end through the one shutdown path: exit status 0 and no
// signal, nothing on standard error, no file written (only a missing user
// file may be created, empty), the serial port's settings as they were
// whenever the test still holds the line, and a small peak memory. Each
// test counts its cases and prints "fault class NAME: H of N held".
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/door_fixture.h"

namespace doorman::test {

using namespace std::string_literals;
using Snapshot = std::map<std::string, std::string>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The door's peak resident set, whatever the fault. The figure includes
// what the test process had resident when it forked the door, a few MiB.
// The sanitizers' shadow memory and quarantine need far more.
constexpr long kRssLimitKb = kSanitized ? 1024 * 1024 : 32 * 1024;

constexpr int kNobody = 65534;
inline const std::string kPrompt = "Press any key to continue!";

inline double secondsNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

inline void sleepMs(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

inline int failedParts() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) {
    if (result->GetTestPartResult(i).failed()) ++failed;
  }
  return failed;
}

// Counts the cases of one fault class and the ones that held every
// property; prints the tally when the test ends.
class Tally {
 public:
  explicit Tally(std::string name) : name_(std::move(name)) {}
  ~Tally() {
    std::cout << "fault class " << name_ << ": " << held_ << " of " << ran_
              << " held";
    if (skipped_ > 0) std::cout << ", " << skipped_ << " skipped";
    if (peakRssKb_ > 0) std::cout << " (peak RSS " << peakRssKb_ << " KiB)";
    std::cout << std::endl;
  }
  Tally(const Tally&) = delete;
  Tally& operator=(const Tally&) = delete;

  // Runs one case; a fatal assertion inside ends only that case.
  void run(const std::string& label, const std::function<void()>& body) {
    SCOPED_TRACE(name_ + ": " + label);
    const int before = failedParts();
    body();
    ++ran_;
    if (failedParts() == before) ++held_;
  }
  void skip(const std::string& label, const std::string& why) {
    ++skipped_;
    std::cout << "[  SKIPPED ] " << name_ << ": " << label << " (" << why
              << ")" << std::endl;
  }
  void noteRss(long kb) { peakRssKb_ = std::max(peakRssKb_, kb); }

 private:
  std::string name_;
  int ran_ = 0;
  int held_ = 0;
  int skipped_ = 0;
  long peakRssKb_ = 0;
};

// Every run: ended by its own return with status 0, said nothing on
// standard error, stayed small.
inline void expectCleanEnd(const RunResult& r, Tally& tally) {
  EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal << " ("
                         << strsignal(r.signal) << ")";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_GT(r.maxRssKb, 0);
  EXPECT_LE(r.maxRssKb, kRssLimitKb);
  tally.noteRss(r.maxRssKb);
}

// Nothing under the fixture changed, except that a missing user file may
// have been created empty (which also touches its directory). Entries in
// `ignored` are changed by the test itself.
inline void expectNothingWritten(const DoorFixture& door, const Snapshot& before,
                          const std::set<std::string>& ignored = {}) {
  Snapshot after = door.snapshot();
  const std::string mwork = door.systemDir() + "/mwork";
  const std::string created = mwork + "/USERS.DAT";
  bool userFileCreated = false;
  for (const auto& [path, state] : after) {
    if (before.count(path) || ignored.count(path)) continue;
    EXPECT_EQ(path, created) << "a file was created";
    const auto mode = std::stoul(state.substr(0, state.find(' ')));
    EXPECT_TRUE(S_ISREG(mode)) << path;
    const std::size_t content = state.find(' ', state.find(' ') + 1);
    EXPECT_EQ(state.substr(content + 1), "") << path << " is not empty";
    userFileCreated = userFileCreated || path == created;
  }
  for (const auto& [path, state] : before) {
    if (ignored.count(path)) continue;
    if (userFileCreated && path == mwork) continue;
    auto it = after.find(path);
    if (it == after.end()) {
      ADD_FAILURE() << path << " was removed";
      continue;
    }
    // Mode and modification time lead each state; the bytes follow.
    EXPECT_TRUE(it->second == state)
        << path << " changed: " << it->second.substr(0, 60) << " was "
        << state.substr(0, 60);
  }
}

// The standard fixture: record 25, JOHN SMITH alias JS, ANSI.
inline void standardFiles(DoorFixture& door, const std::string& drop) {
  door.drop(drop);
  door.users(userFile(25, "JOHN SMITH", "JS"));
}

inline RunOptions localOptions(const DoorFixture& door) {
  RunOptions options;
  options.args = door.args;
  options.env = door.env();
  return options;
}

inline RunOptions remoteOptions(const DoorFixture& door, const PtyPair& pty) {
  RunOptions options = localOptions(door);
  options.env.push_back("DOORMAN_COM1=" + pty.slavePath());
  options.inputOpen = true;
  return options;
}

// A display file and what it turns into: the bytes the caller gets and the
// bytes the sysop's screen (a pipe) gets in a remote run.
struct Display {
  std::string file;
  std::string sent;
  std::string shown;
  std::vector<std::size_t> promptEnds;  // offsets in `sent` after a prompt

  void line(const std::string& inFile, const std::string& out) {
    file += inFile + "\r\n";
    sent += out + "\n\r";
    shown += out + "\r\n";
  }
  void plain(const std::string& text) { line(text, text); }
  // `text` followed by @MORE@: sent with its blank, then the prompt.
  void pause(const std::string& text) {
    file += text + "@MORE@\r\n";
    sent += text + " \n\r" + kPrompt;
    promptEnds.push_back(sent.size());
    sent += "\n\r";
    shown += text + " \r\n";
  }
};

// A line of 999 bytes that tells its number.
inline std::string bigLine(int i) {
  std::string line = std::to_string(1000 + i) + ":";
  line += std::string(999 - line.size(), static_cast<char>('a' + i % 26));
  return line;
}

inline bool waitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

// Waits until the door's standard output holds `text`.
inline bool waitForOutput(const DoorProcess& process, const std::string& text,
                   int timeoutMs = 10000) {
  for (int waited = 0; waited < timeoutMs; waited += 5) {
    if (process.output().find(text) != std::string::npos) return true;
    sleepMs(5);
  }
  return false;
}

// A test may write to a door that has ended; the write must fail, not kill.
struct FaultTest : ::testing::Test {
  void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }
};

}  // namespace doorman::test

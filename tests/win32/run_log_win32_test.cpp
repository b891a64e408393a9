// The run log on Windows: one whole line a run appended to the file, from
// many doors at once; "syslog" and what is no file write nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/run_log-win32.h"
#include "support/temp_dir.h"

namespace doorman {
namespace {

using test::readFileBytes;
using test::TempDir;

// A line feed ends each line and is dropped, and a final one adds no empty entry: "a\nb\n" gives
// two lines. A carriage return would stay in the text.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

TEST(RunLogWin32, AppendsOneLineARun) {
  TempDir dir;
  const std::string path = dir.write("doors.log", "earlier line\n");
  // Each pass makes its own log on the same path, as two separate runs would, so the earlier line
  // must survive both: 1 + 2 = 3 lines.
  for (int run = 0; run < 2; ++run) {
    RunLog log(path);
    log.runEnded(RunSummary{});
  }
  const std::vector<std::string> got = lines(readFileBytes(path));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "earlier line");
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(got[i].rfind("time=", 0), 0u) << got[i];
    EXPECT_NE(got[i].find(" pid=" + std::to_string(::GetCurrentProcessId()) +
                          " record=none port=none file=none result=end "),
              std::string::npos)
        << got[i];
  }
}

TEST(RunLogWin32, LinesFromDoorsWritingAtOnceStayWhole) {
  TempDir dir;
  const std::string path = dir.path() + "\\doors.log";
  constexpr int kDoors = 8;
  constexpr int kRuns = 50;
  std::vector<std::thread> doors;
  for (int d = 0; d < kDoors; ++d) {
    // The door's number is copied, because the loop changes it while the threads run; the path is
    // shared by reference and outlives them, as they are joined below.
    doors.emplace_back([&path, d] {
      for (int r = 0; r < kRuns; ++r) {
        RunLog log(path);
        RunSummary summary;
        // Door 3's run 7 gives 3007. The numbers cannot collide as long as a door has at most 1000
        // runs.
        summary.linesShown = d * 1000 + r;  // tells each line apart
        log.runEnded(summary);
      }
    });
  }
  for (std::thread& door : doors) door.join();
  const std::vector<std::string> got = lines(readFileBytes(path));
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kDoors * kRuns));
  // One counter for each possible number; the highest in use is 7 * 1000 + 49 = 7049, below the
  // size of 8000.
  std::vector<int> seen(kDoors * 1000, 0);
  for (const std::string& line : got) {
    ASSERT_EQ(line.rfind("time=", 0), 0u) << line;
    const std::size_t at = line.find(" lines=");
    ASSERT_NE(at, std::string::npos) << line;
    // The 7 skips " lines=" itself, and stoi stops at the first character after the digits.
    ++seen[std::stoi(line.substr(at + 7))];
    EXPECT_NE(line.find(" seconds="), std::string::npos) << line;
  }
  for (int d = 0; d < kDoors; ++d) {
    // Exactly one of each: a lost line would leave 0, a doubled one 2.
    for (int r = 0; r < kRuns; ++r) EXPECT_EQ(seen[d * 1000 + r], 1);
  }
}

TEST(RunLogWin32, SyslogAndWhatIsNoFileWriteNothing) {
  TempDir dir;
  const std::string sub = dir.mkdir("a directory");
  // No syslog on Windows, and no file named syslog either (in the working
  // directory, here the temporary one).
  const std::wstring saved = [] {
    // The working directory belongs to the whole process, so it is kept here and put back before
    // the temporary directory goes; Windows does not remove a directory that is in use as one.
    wchar_t cwd[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, cwd);
    return std::wstring(cwd);
  }();
  ::SetCurrentDirectoryA(dir.path().c_str());
  for (const std::string& target :
       {std::string("syslog"), sub, std::string("NUL"),
        dir.path() + "\\no such directory\\doors.log"}) {
    RunLog log(target);
    EXPECT_NO_THROW(log.runEnded(RunSummary{})) << target;
  }
  ::SetCurrentDirectoryW(saved.c_str());
  EXPECT_EQ(::GetFileAttributesA((dir.path() + "\\syslog").c_str()),
            INVALID_FILE_ATTRIBUTES);
  // The missing parent directory must not have been created on the way to the log file.
  EXPECT_EQ(::GetFileAttributesA((dir.path() + "\\no such directory").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace doorman

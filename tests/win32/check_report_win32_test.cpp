// doorman-check.exe on the setups of support/check_cases.h gives the same
// reports, text and JSON, as the check on Linux: the golden files of
// tests/golden/, but for the host's paths (Windows paths, under the
// temporary tree's ROOT), the words for a line that Windows names
// otherwise, and the sandbox, which Windows has none of. And on Windows
// the report says that syslog is Linux only.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "support/check_cases.h"
#include "support/temp_dir.h"
#include "win32/support/win_process.h"

namespace doorman::test {
namespace {

using nlohmann::json;

std::string golden(const std::string& name) {
  return readFileBytes(systemPath(DOORMAN_GOLDEN_DIR "/" + name));
}

WinRun runCheck(const DoorTree& tree, const std::vector<std::string>& env,
                std::vector<std::string> options = {}) {
  WinRunOptions o;
  o.program = systemPath(DOORMAN_CHECK_EXE);
  o.args = std::move(options);
  o.args.insert(o.args.end(), tree.args.begin(), tree.args.end());
  o.env = tree.env();
  o.env.insert(o.env.end(), env.begin(), env.end());
  return runProgram(o);
}

// The host's paths: the tree's root as ROOT, and its separators as the
// golden files have them.
std::string hostPaths(std::string text, const DoorTree& tree) {
  text = replaceAll(text, tree.root.path(), "ROOT");
  for (std::size_t at = text.find("ROOT"); at != std::string::npos;
       at = text.find("ROOT", at + 4)) {
    for (std::size_t i = at + 4;
         i < text.size() && text[i] != '\n' && text[i] != '"'; ++i) {
      if (text[i] == '\\') text[i] = '/';
    }
  }
  return text;
}

// Every string of `report` with hostPaths.
json withHostPaths(json report, const DoorTree& tree) {
  if (report.is_string()) return hostPaths(report.get<std::string>(), tree);
  if (!report.is_structured()) return report;
  for (auto& value : report) value = withHostPaths(value, tree);
  return report;
}

// What the check on Windows says of a line where Linux's says otherwise.
const std::vector<std::pair<std::string, std::string>>& windowsWords(
    const std::string& golden) {
  static const std::map<std::string,
                        std::vector<std::pair<std::string, std::string>>>
      words = {
          {"partial-remote",
           {{"the terminal device /dev/null", "the COM port /dev/null"},
            {"/dev/null is not a terminal",
             "the COM port /dev/null does not exist"}}},
      };
  static const std::vector<std::pair<std::string, std::string>> none;
  const auto found = words.find(golden);
  return found == words.end() ? none : found->second;
}

// The golden report `name` as the check on Windows gives it: with the
// words above, and the sandbox off (Windows has none).
std::string windowsReport(std::string text, const std::string& name,
                          bool json) {
  for (const auto& [linux, windows] : windowsWords(name)) {
    text = replaceAll(text, linux, windows);
  }
  return withSandboxOff(text, json, "the Windows build has no sandbox");
}

TEST(CheckReportWin32, ReportsMatchTheLinuxGoldenFiles) {
  for (const CheckCase& c : checkCases()) {
    SCOPED_TRACE(c.golden);
    DoorTree tree;
    c.setUp(tree);
    if (!c.args.empty()) tree.args = c.args;
    const std::string name = c.golden;
    const WinRun text = runCheck(tree, c.env);
    EXPECT_EQ(text.status, static_cast<unsigned long>(c.status));
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(hostPaths(text.out, tree),
              windowsReport(golden(name + ".txt"), name, false));
    const WinRun report = runCheck(tree, c.env, {"--json"});
    EXPECT_EQ(report.status, static_cast<unsigned long>(c.status));
    EXPECT_EQ(report.err, "");
    EXPECT_EQ(withHostPaths(json::parse(report.out), tree).dump(2),
              json::parse(windowsReport(golden(name + ".json"), name, true))
                  .dump(2));
  }
}

TEST(CheckReportWin32, SyslogIsLinuxOnly) {
  DoorTree tree;
  tree.drop(dropFile("25", "Y", "0", "2400", "0"));
  tree.users(userFile(25, "JOHN SMITH", "JS"));
  tree.display("25.ans", "hi\r\n");
  const WinRun text = runCheck(tree, {"DOORMAN_LOG=syslog"});
  EXPECT_EQ(text.status, 0u);
  EXPECT_TRUE(text.out.starts_with(
      "doorman-check: C:\\BBS D:\\DISP\n"
      "   ! DOORMAN_LOG=syslog: syslog is Linux only: on Windows the door "
      "writes no run log\n\n1. Directories\n"))
      << text.out;
  const WinRun report = runCheck(tree, {"DOORMAN_LOG=syslog"}, {"--json"});
  EXPECT_EQ(json::parse(report.out)["runLog"],
            json({{"target", "syslog"},
                  {"problem", "syslog is Linux only: on Windows the door "
                              "writes no run log"}}));
}

}  // namespace
}  // namespace doorman::test

// The setups whose doorman-check reports are kept in tests/golden/, as text
// (NAME.txt) and as JSON (NAME.json), with the temporary tree's path shown
// as ROOT. Every system's check gives these reports; only the host's paths
// and, where a system names a line otherwise, the line's words differ.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/door_tree.h"

namespace doorman::test {

struct CheckCase {
  const char* golden;  // the files' name, without .txt or .json
  int status;
  std::function<void(DoorTree&)> setUp;
  std::vector<std::string> env = {};
  std::vector<std::string> args = {};  // empty: the tree's
};

const std::vector<CheckCase>& checkCases();

std::string replaceAll(std::string text, const std::string& from,
                       const std::string& to);

// The golden files' last step: the sandbox on, as a native Linux build
// finds it.
extern const std::string kSandboxOn;

// A golden report (`json`: the JSON one) as a build that runs the door
// without the sandbox, for `reason`, gives it.
std::string withSandboxOff(std::string golden, bool json,
                           const std::string& reason);

}  // namespace doorman::test

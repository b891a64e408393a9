// Running a program of this build as a child under Windows (wine, in the
// tests), with the arguments and environment a test gives and its standard
// output and error kept.
#pragma once

#include <string>
#include <vector>

namespace doorman::test {

struct WinRun {
  unsigned long status = 0;  // the exit code; 0xFFFFFFFF when it was killed
  std::string out;           // standard output, the bytes as written
  std::string err;
};

struct WinRunOptions {
  std::string program;  // a path of this system's
  std::vector<std::string> args;
  // NAME=VALUE on top of the test's own environment, less every DOORMAN_
  // setting of its own.
  std::vector<std::string> env;
  std::string cwd;  // empty: the test's own
  int timeoutMs = 60000;
};

// Standard input is the null device; output and error go to files that are
// read back once the program ends (or is killed at its time-out).
WinRun runProgram(const WinRunOptions& options);

// A path of the build machine's (as CMake gives it) as this system names
// it: a Linux absolute path is reached through drive Z:, where wine keeps
// the root; any other path is as it is.
std::string systemPath(const std::string& path);

}  // namespace doorman::test

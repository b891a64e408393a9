// Running this build's Windows programs under wine (scripts/wine) from a
// test on Linux: their paths, Linux paths as wine names them, and the
// environment a run gets.
#pragma once

#include <string>
#include <vector>

#include "support/door_process.h"

namespace doorman::test {

// The Windows programs of this build.
std::string doorExe();
std::string testHostExe();
std::string linkRunnerExe();
// The shim that gives a pseudo-terminal modem lines (LD_PRELOAD).
std::string modemShim();

// Where scripts/wine keeps its prefix and session (DOORMAN_WINE_DIR, else
// under TMPDIR, per user), and the prefix.
std::string wineDir();
std::string winePrefix();

// An absolute Linux path as wine names it: on drive Z:, the root.
std::string winePath(const std::string& path);

// Options that run the Windows program `exe` with `args` under wine: the
// test's wine settings and `env` in a clean environment, no DOORMAN_COM1
// of its own (the run's host or value names the line).
RunOptions wineRun(const std::string& exe, std::vector<std::string> args,
                   std::vector<std::string> env = {});

// Runs `args` under wine to its end (a tool such as reg); its exit status.
int runWine(const std::vector<std::string>& args);

}  // namespace doorman::test

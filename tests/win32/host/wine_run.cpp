/*
 * Builds the settings with which programs run through DOORMAN_WINE. wineRun() only returns them,
 * for a Windows program given by its Linux path, while runWine() runs a command at once and
 * returns its status. Both pass on the directory from wineDir(), so that they share one prefix.
 */
#include "wine_run.h"

#include <unistd.h>

#include <cstdlib>

namespace doorman::test {

std::string doorExe() { return DOORMAN_DOOR_EXE; }
std::string testHostExe() { return DOORMAN_TEST_HOST_EXE; }
std::string linkRunnerExe() { return DOORMAN_LINK_RUNNER_EXE; }
std::string modemShim() { return DOORMAN_MODEM_SHIM; }

// A variable that is set but empty counts as unset: with neither set, user 1000 gets
// /tmp/doorman-wine-1000.
std::string wineDir() {
  // As scripts/wine finds it.
  if (const char* dir = std::getenv("DOORMAN_WINE_DIR"); dir && *dir) {
    return dir;
  }
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/doorman-wine-" +
         std::to_string(::getuid());
}

std::string winePrefix() { return wineDir() + "/prefix"; }

// Only slashes change: /tmp/a.exe becomes Z:\tmp\a.exe.
std::string winePath(const std::string& path) {
  std::string out = "Z:";
  for (const char c : path) out += c == '/' ? '\\' : c;
  return out;
}

RunOptions wineRun(const std::string& exe, std::vector<std::string> args,
                   std::vector<std::string> env) {
  RunOptions options;
  options.program = DOORMAN_WINE;
  options.args = {winePath(exe)};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = {"DOORMAN_WINE_DIR=" + wineDir()};
  if (const char* home = std::getenv("HOME")) {
    options.env.push_back(std::string("HOME=") + home);
  }
  options.env.insert(options.env.end(), env.begin(), env.end());
  options.lineSetByWrapper = true;
  return options;
}

// The arguments go as they are, without winePath(), so a plain "reg" stays a command name.
int runWine(const std::vector<std::string>& args) {
  RunOptions options;
  options.program = DOORMAN_WINE;
  options.args = args;
  options.env = {"DOORMAN_WINE_DIR=" + wineDir()};
  options.lineSetByWrapper = true;
  return runDoorman(options).status;
}

}  // namespace doorman::test

// doorman-check: runs the door's own logic on its command line and
// environment without a caller, and says what the door would do and where
// and why it would stop. Exit status 0: the whole screen is shown; 1: the
// display ends early or shows nothing; 2: a usage error. The same on every
// system (getopt_long is in mingw-w64's C runtime too); the program's
// entry, which takes the arguments as the door does, is each system's
// (check_main-posix.cpp, check_main-win32.cpp), and where the report goes
// too (check/report_output.h).
#include "check/check_main.h"

#include <getopt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check/check_report.h"
#include "check/report_json.h"
#include "check/report_output.h"
#include "check/report_text.h"

namespace {

constexpr char kUsage[] =
    "usage: doorman-check [--json] SYSDIR DISPDIR\n"
    "\n"
    "Runs the door's own logic on the door's command line and environment\n"
    "(DOORMAN_DRIVE_<X>, DOORMAN_COM<n>) without a caller, writing nothing\n"
    "and opening no serial device, and reports step by step what the door\n"
    "would do for this caller and where and why it would stop, and whether\n"
    "it would run sandboxed on this machine (tried in a child process).\n"
    "\n"
    "  --json     the report as one JSON object\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 the whole screen is shown, 1 the display ends early or\n"
    "shows nothing, 2 a usage error.\n";

void writeError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

namespace doorman {

int checkMain(int argc, char** argv) {
  static const option kOptions[] = {{"json", no_argument, nullptr, 'j'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  ReportOutput out;
  bool json = false;
  for (;;) {
    const int c = getopt_long(argc, argv, "", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'j':
        json = true;
        break;
      case 'h':
        out.write(kUsage);
        return 0;
      case 'V':
        out.write("doorman-check " DOORMAN_VERSION "\n");
        return 0;
      default:
        writeError(kUsage);
        return 2;
    }
  }
  if (optind >= argc) {
    writeError(kUsage);
    return 2;
  }
  const std::vector<std::string> args(argv + optind, argv + argc);
  try {
    const Environment env = processEnvironment();
    CheckReport report = checkSetup(args, env);
    report.sandbox = trySandbox(env);
    out.write(json ? reportJson(report) : reportText(report, out.colour()));
    return report.verdict == "whole" ? 0 : 1;
  } catch (const std::exception& error) {
    writeError(std::string("doorman-check: ") + error.what() + "\n");
    return 2;
  }
}

}  // namespace doorman

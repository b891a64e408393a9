// doorman-check: runs the door's own logic on its command line and
// environment without a caller, and says what the door would do and where
// and why it would stop. Exit status 0: the whole screen is shown; 1: the
// display ends early or shows nothing; 2: a usage error.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check/check_report.h"
#include "check/report_json.h"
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

void write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace doorman;
  static const option kOptions[] = {{"json", no_argument, nullptr, 'j'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  bool json = false;
  for (;;) {
    const int c = getopt_long(argc, argv, "", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'j':
        json = true;
        break;
      case 'h':
        write(stdout, kUsage);
        return 0;
      case 'V':
        write(stdout, "doorman-check " DOORMAN_VERSION "\n");
        return 0;
      default:
        write(stderr, kUsage);
        return 2;
    }
  }
  if (optind >= argc) {
    write(stderr, kUsage);
    return 2;
  }
  const std::vector<std::string> args(argv + optind, argv + argc);
  try {
    const Environment env = processEnvironment();
    CheckReport report = checkSetup(args, env);
    report.sandbox = trySandbox(env);
    const bool colour =
        ::isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr;
    write(stdout, json ? reportJson(report) : reportText(report, colour));
    return report.verdict == "whole" ? 0 : 1;
  } catch (const std::exception& error) {
    write(stderr, std::string("doorman-check: ") + error.what() + "\n");
    return 2;
  }
}

/*
 * Decides from the argument list alone whether the door answers with a text or goes on to a run;
 * main asks before it sets up signals, files or the caller's line.
 */
#include "door/usage.h"

namespace doorman {

namespace {

// The adjacent literals join into one string, so each line carries its own line end. The copy made
// from it stops at the first 0x00, so the text must hold none.
constexpr char kUsage[] =
    "usage: doorman SYSTEMDIR DISPLAYDIR\n"
    "\n"
    "Shows one caller's display screen and returns to the board with exit\n"
    "status 0. The board starts it; it prints no message of its own.\n"
    "\n"
    "  SYSTEMDIR   holds the drop file ZARNEX.SYS (or DOOR32.SYS) and the\n"
    "              user file MWORK\\USERS.DAT\n"
    "  DISPLAYDIR  holds the display screens, named by the caller's record\n"
    "              number: 25.RIP, 25.ANS, 25, else 25.BBS\n"
    "\n"
    "Environment:\n"
    "  DOORMAN_COM<n>     the caller's line for serial port n: a device,\n"
    "                     stdio, fd:N, tcp:HOST:PORT or unix:PATH, with\n"
    "                     ,telnet ,utf8 ,pace[=N] after it\n"
    "  DOORMAN_DROPFILE   DOOR32.SYS: read DOOR32.SYS in place of ZARNEX.SYS\n"
    "  DOORMAN_DRIVE_<X>  the directory that stands for DOS drive X:\n"
    "  DOORMAN_LOG        a file to append one line about each run to, or\n"
    "                     syslog\n"
    "  DOORMAN_SANDBOX    off: run without the sandbox (man doorman)\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "The manual: man doorman. What the door would do for a setup, and why\n"
    "it shows nothing: doorman-check SYSTEMDIR DISPLAYDIR.\n";

}  // namespace

std::optional<std::string> usageAnswer(const std::vector<std::string>& args,
                                       std::string_view version) {
  // The count is checked first, so args[0] exists below; "--help" with a second word is a normal
  // run.
  if (args.size() != 1) return std::nullopt;
  if (args[0] == "--help") return std::string(kUsage);
  // The line end is added here: version "1.2" gives "doorman 1.2" and a newline.
  if (args[0] == "--version") {
    return "doorman " + std::string(version) + "\n";
  }
  // The match is exact, so "--Help" ends here too.
  return std::nullopt;
}

}  // namespace doorman

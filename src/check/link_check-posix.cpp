/*
 * Judges a device line from its path, its file status and the user's access rights, without
 * opening it. describeLink reads the value first, and whatever is not a device goes back as it
 * came. The tests then run from existence to terminal, access and rate; the first that fails gives
 * the problem, and a device that passes them all is usable.
 */
#include "check/link_check-posix.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>

namespace doorman {

namespace {

// Whether the character device is a terminal, from the kernel's device
// classes: Unix98 pseudo-terminal slaves, or a device sysfs files as tty.
bool isTerminalDevice(dev_t device) {
  const unsigned major = ::major(device);
  if (major >= 136 && major <= 143) return true;
  // For device 4:64 this is /sys/dev/char/4:64/subsystem, a link whose target ends in "/tty" for a
  // terminal.
  const std::string link = "/sys/dev/char/" + std::to_string(major) + ":" +
                           std::to_string(::minor(device)) + "/subsystem";
  char target[PATH_MAX];
  // readlink writes no closing zero, so the returned length bounds the text; an error or an empty
  // target counts as no terminal.
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  const std::string path(target, static_cast<std::size_t>(n));
  return path.size() >= 4 && path.compare(path.size() - 4, 4, "/tty") == 0;
}

}  // namespace

LinkCheck checkLink(const Environment& env, const LineRequest& request) {
  return checkLink(env, request, kernelCalls());
}

LinkCheck checkLink(const Environment& env, const LineRequest& request,
                    const TerminalCalls& calls) {
  LinkCheck check = describeLink(env, request, [](const std::string& device) {
    return "the terminal device " + device;
  });
  if (check.kind != "device") return check;
  struct stat st {};
  // stat follows symbolic links, so a link to a device is judged by its target.
  if (check.line.empty() || ::stat(check.line.c_str(), &st) != 0) {
    check.problem = "the device " + check.line +
                    " does not exist: the door would see no carrier";
  } else if (!S_ISCHR(st.st_mode) || !isTerminalDevice(st.st_rdev)) {
    check.problem = check.line +
                    " is not a terminal: the door would see no carrier";
  } else if (::access(check.line.c_str(), R_OK | W_OK) != 0) {
    check.problem = "the device " + check.line +
                    " cannot be opened for reading and writing by this "
                    "user: the door would see no carrier";
  } else if (request.portSpeed > 0 && !isStandardRate(request.portSpeed) &&
             !setsAnyRate(calls)) {
    check.problem = "the rate " + std::to_string(request.portSpeed) +
                    " bit/s is not a standard one, and this system sets no "
                    "other (it refuses termios2): the door would see no "
                    "carrier";
  } else {
    check.usable = true;
  }
  return check;
}

}  // namespace doorman

#include "check/link_check.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>

#include "serial/termios_link.h"

namespace doorman {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Values that name a line in some other way than a path.
bool namesAnotherKind(const std::string& value) {
  return value == "stdio" || startsWith(value, "stdio,") ||
         startsWith(value, "fd:") || startsWith(value, "tcp:") ||
         value.find(",telnet") != std::string::npos ||
         value.find(",utf8") != std::string::npos;
}

// Whether the character device is a terminal, from the kernel's device
// classes: Unix98 pseudo-terminal slaves, or a device sysfs files as tty.
bool isTerminalDevice(dev_t device) {
  const unsigned major = ::major(device);
  if (major >= 136 && major <= 143) return true;
  const std::string link = "/sys/dev/char/" + std::to_string(major) + ":" +
                           std::to_string(::minor(device)) + "/subsystem";
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  const std::string path(target, static_cast<std::size_t>(n));
  return path.size() >= 4 && path.compare(path.size() - 4, 4, "/tty") == 0;
}

}  // namespace

LinkCheck checkLink(const Environment& env, const LineRequest& request) {
  LinkCheck check;
  const std::string variable = "DOORMAN_COM" + std::to_string(request.commPort);
  const bool set = env && env(variable).has_value();
  check.source = set ? variable
                 : request.hostLine.empty() ? "default"
                                            : "drop file";
  check.line = portDevice(env, request.commPort, request.hostLine);
  if (namesAnotherKind(check.line)) {
    check.kind = "not a device path";
    check.problem = "\"" + check.line +
                    "\" is not a device path, and this door opens only "
                    "device paths: it would see no carrier";
    return check;
  }
  check.kind = "device";
  struct stat st {};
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
  } else {
    check.usable = true;
  }
  return check;
}

}  // namespace doorman

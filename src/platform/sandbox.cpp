#include "platform/sandbox.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/sandbox_filter.h"  // made by sandbox_filter_maker
#include "platform/sandbox_rules.h"

namespace doorman {

namespace {

// The filter was made on the machine that built the door, with its
// headers' numbers for the checks' arguments: they are this system's own.
static_assert(sandbox_filter::kNoExec == sandbox_rules::kNoExec);
static_assert(std::ranges::equal(sandbox_filter::kTerminalRequests,
                                 sandbox_rules::kTerminalRequests));
static_assert(std::size(sandbox_filter::kProgram) <= BPF_MAXINSNS);

std::string systemWords(int error) { return std::strerror(error); }

// Whether the system takes seccomp filters at all: 0, or its errno.
// qemu-user answers ENOSYS, a kernel without filters EINVAL.
int seccompRefused() {
  std::uint32_t action = SECCOMP_RET_ERRNO;
  if (::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0) {
    return 0;
  }
  return errno;
}

}  // namespace

std::optional<std::string> sandboxTurnedOff(const Environment& env) {
  if (const std::optional<std::string> value =
          env ? env("DOORMAN_SANDBOX") : std::nullopt;
      value && value->size() == 3) {
    std::string lower = *value;
    for (char& c : lower) c = static_cast<char>(c | 0x20);
    if (lower == "off") return "DOORMAN_SANDBOX=" + *value;
  }
#ifdef __SANITIZE_ADDRESS__
  // LeakSanitizer checks the heap as the process exits, from a tracer it
  // starts then: clone, prctl and ptrace, which the filter refuses, and it
  // ends the door with an error. The filter itself is tried in this build
  // all the same (platform tests), in children that exit without the check.
  return std::string(
      "the sanitizer build: LeakSanitizer's check at exit needs clone, prctl "
      "and ptrace");
#else
  return std::nullopt;
#endif
}

SandboxOutcome enterSandbox() {
  if (const int error = seccompRefused()) {
    return {false, "seccomp: " + systemWords(error)};
  }
  // The local time zone is read now: a first localtime_r in the sandbox
  // could not open it and would take the time as UTC.
  ::tzset();
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    return {false, "no_new_privs: " + systemWords(errno)};
  }
  // The kernel only reads the program.
  sock_fprog program{
      static_cast<unsigned short>(std::size(sandbox_filter::kProgram)),
      const_cast<sock_filter*>(sandbox_filter::kProgram)};
  // Every thread gets the filter: the name lookup's may still be running.
  // One that cannot take it is named by its id, and none gets it.
  if (const long rc = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                SECCOMP_FILTER_FLAG_TSYNC, &program);
      rc != 0) {
    return {false, "seccomp: " + systemWords(rc < 0 ? errno : ESRCH)};
  }
  return {true, {}};
}

SandboxOutcome trySandbox(const Environment& env) {
  if (auto off = sandboxTurnedOff(env)) return {false, *off};
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return {false, "no pipe to try it: " + systemWords(errno)};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    SandboxOutcome outcome = enterSandbox();
    if (outcome.on) {
      const int fd = ::open("/", O_RDONLY | O_CLOEXEC);
      if (fd >= 0 || errno != EPERM) {
        outcome = {false, "the filter was loaded, but a file could still "
                          "be opened"};
      }
    }
    const std::string report = (outcome.on ? "1" : "0") + outcome.reason;
    [[maybe_unused]] const ssize_t n =
        ::write(fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  if (child < 0) {
    ::close(fds[0]);
    return {false, "no child to try it: " + systemWords(errno)};
  }
  std::string report;
  char buffer[256];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      report.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (report.empty()) return {false, "the child that tried it said nothing"};
  return {report[0] == '1', report.substr(1)};
}

void Sandbox::finished() {
  if (outcome_) return;
  outcome_ = off_ ? SandboxOutcome{false, *off_} : enterSandbox();
}

}  // namespace doorman

#include "platform/sandbox.h"

// The kernel's own termios2 and its requests, as serial/terminal.cpp
// uses them: <termios.h> cannot be included beside them.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace doorman {

namespace {

// Every call the run makes once it is set up, by the part of the run that
// needs it. A name this system does not have (poll on arm64, the *_time64
// calls on a 64-bit system, send and recv where the C library sends
// through sendto and recvfrom) is passed over.
constexpr const char* kAllowed[] = {
    // Reading the display file, the caller's line, the keyboard and the
    // stop pipe.
    "read", "recvfrom", "recv",
    // Writing to the caller's line, the screen, the log's file and its
    // socket to syslog, and the stop pipe (in the signal handler).
    "write", "sendto", "send",
    // The door's one wait: poll on the line, the keyboard and the stop
    // pipe, with a time limit.
    "poll", "ppoll", "ppoll_time64",
    // A wait that SIGSTOP and SIGCONT cut short goes on.
    "restart_syscall",
    // The clock, where the C library reads it through the kernel: the PC
    // clock, the waits' deadlines, the log's time and seconds.
    "clock_gettime", "clock_gettime64", "time",
    // Memory for the C++ runtime: the heap, large blocks mapped apart.
    "brk", "munmap",
    // The C library's locks, and the name lookup's thread, which may still
    // be running (a TCP line named by host): its lock, its malloc arena
    // growing (mprotect, below) and its end.
    "futex", "futex_time64", "madvise", "rt_sigprocmask", "exit",
    // Closing the files, the line, the log and the pipes at the end.
    "close",
    // The stop signal's handler returning.
    "rt_sigreturn", "sigreturn",
    // The door's end.
    "exit_group",
};

#ifdef __SANITIZE_ADDRESS__
// The sanitizer build's runtimes also need: a pipe, through which
// UndefinedBehaviorSanitizer's check of a call's object learns whether
// memory may be read, and the signal stack and the thread's id, which
// AddressSanitizer looks up at every throw.
constexpr const char* kSanitizerAllowed[] = {"pipe2", "pipe", "sigaltstack",
                                             "gettid"};
#endif

// Memory may be mapped (large blocks) and protected (a thread's malloc
// arena growing), but never made executable.
constexpr const char* kMappings[] = {"mmap", "mmap2", "mprotect"};

// The terminal requests of the rest of the run: putting back the caller's
// line (termios2 where the system takes it, termios where it does not) and
// the keyboard's settings (the C library's tcsetattr reads them back),
// the modem lines (the carrier, DCD, and at the end DTR and RTS as they
// were), and the output queue that a device's send waits on. Not among
// them: TIOCSTI (typing into a terminal), taking a controlling terminal,
// or any other request.
constexpr unsigned long kTerminalRequests[] = {
    TCGETS, TCSETS, TCSETS2, TIOCMGET, TIOCMSET, TIOCOUTQ,
};

struct FilterFree {
  void operator()(void* ctx) const { seccomp_release(ctx); }
};
using Filter = std::unique_ptr<void, FilterFree>;

std::string systemWords(int error) { return std::strerror(error); }

// Builds the filter; 0, or the negative errno of the step that failed.
int build(scmp_filter_ctx ctx) {
  // A call of another system call table (a 32-bit call of a 64-bit
  // process) fails as every refused call does.
  int rc = seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH,
                            SCMP_ACT_ERRNO(EPERM));
  // Every thread gets the filter: the name lookup's may still be running.
  if (rc == 0) rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1);
  // no_new_privs is set before, by the door itself.
  if (rc == 0) rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_NNP, 0);
  for (const char* name : kAllowed) {
    if (rc != 0) break;
    const int nr = seccomp_syscall_resolve_name(name);
    if (nr < 0) continue;
    rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 0);
  }
#ifdef __SANITIZE_ADDRESS__
  for (const char* name : kSanitizerAllowed) {
    if (rc != 0) break;
    const int nr = seccomp_syscall_resolve_name(name);
    if (nr < 0) continue;
    rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 0);
  }
#endif
  for (const char* name : kMappings) {
    if (rc != 0) break;
    const int nr = seccomp_syscall_resolve_name(name);
    if (nr < 0) continue;
    rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 1,
                          SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  }
  const int ioctl = seccomp_syscall_resolve_name("ioctl");
  for (const unsigned long request : kTerminalRequests) {
    if (rc != 0) break;
    // The kernel reads the request as 32 bits.
    rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, ioctl, 1,
                          SCMP_A1(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, request));
  }
  return rc;
}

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
  const Filter filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
  if (!filter) return {false, "libseccomp cannot make a filter here"};
  if (const int rc = build(filter.get()); rc != 0) {
    return {false, "libseccomp: " + systemWords(-rc)};
  }
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    return {false, "no_new_privs: " + systemWords(errno)};
  }
  if (const int rc = seccomp_load(filter.get()); rc != 0) {
    return {false, "seccomp: " + systemWords(-rc)};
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

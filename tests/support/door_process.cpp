/*
 * Runs a program as a forked child and collects what it leaves behind. The constructor prepares
 * paths, arguments and environment, forks, sets up the child's descriptors, signals, process group
 * and user, then execs; the parent keeps the writing end of the input pipe. Output goes to files
 * in a temporary directory, which wait() reads once the child has been reaped. The waited_ flag
 * tells the destructor whether a child is still left to kill and reap.
 */
#include "support/door_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#ifndef DOORMAN_BINARY
// execve searches no PATH, so this bare name is looked up in the child's working directory, after
// any change to `cwd`.
#define DOORMAN_BINARY "doorman"
#endif
#ifndef DOORMAN_CHECK_BINARY
#define DOORMAN_CHECK_BINARY "doorman-check"
#endif

namespace doorman::test {

namespace {
// Sizes a plain array on the child's stack, since the child must not allocate after the fork; the
// constructor refuses longer lists before forking.
constexpr std::size_t kMaxInherited = 16;
}
const char* checkProgram() { return DOORMAN_CHECK_BINARY; }

DoorProcess::DoorProcess(const RunOptions& options) {
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  ownOutput_ = options.outputPath.empty() && options.terminal.empty();
  int brokenOutput[2] = {-1, -1};
  if (options.outputBrokenPipe) {
    if (::pipe2(brokenOutput, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    ::close(brokenOutput[0]);
  }
  const std::string outPath = options.outputPath.empty()
                                  ? outputs_.path() + "/out"
                                  : options.outputPath;
  const std::string errPath = outputs_.path() + "/err";
  std::vector<std::string> argv{options.program.empty() ? doormanBinary()
                                                        : options.program};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env{"TZ=UTC"};
  bool pathSet = false;
  for (const auto& e : options.env) pathSet = pathSet || e.starts_with("PATH=");
  if (!pathSet) env.push_back("PATH=/usr/bin:/bin");
  env.insert(env.end(), options.env.begin(), options.env.end());
  // A port the test did not name must never fall back to a real /dev/ttyS*.
  bool door32 = false;
  for (const auto& e : env) {
    door32 = door32 || e == "DOORMAN_DROPFILE=DOOR32.SYS";
  }
  const int firstPort = door32 || options.lineSetByWrapper ? 2 : 1;
  for (int port = firstPort; port <= 64; ++port) {
    // The "=" is part of the match: without it, a test that sets DOORMAN_COM10 would count as
    // having named port 1 too.
    const std::string name = "DOORMAN_COM" + std::to_string(port) + "=";
    bool named = false;
    for (const auto& e : env) named = named || e.starts_with(name);
    if (!named) env.push_back(name + "/nonexistent/doorman-test-port");
  }
  // Built before the fork: the child only makes system calls, so a test
  // that runs threads can start the door too.
  std::vector<char*> av, ev;
  // These pointers lead into the strings of `argv` and `env`, so neither vector may change from
  // here to the exec.
  for (auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  for (auto& e : env) ev.push_back(const_cast<char*>(e.c_str()));
  av.push_back(nullptr);
  ev.push_back(nullptr);
  if (options.inherit.size() > kMaxInherited) {
    throw std::runtime_error("too many inherited descriptors");
  }
  // Read before the fork, like everything the child needs.
  const int openMax =
      static_cast<int>(std::min(::sysconf(_SC_OPEN_MAX), 65536L));
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // The door gets the dispositions and mask a shell would give it.
    for (int sig : {SIGPIPE, SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
      ::signal(sig, SIG_DFL);
    }
    sigset_t mask;
    sigemptyset(&mask);
    if (options.pendingSignal != 0) sigaddset(&mask, options.pendingSignal);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    // Raised in the child because a fork clears pending signals; blocked first, it stays pending,
    // and both mask and pending signal survive the exec.
    if (options.pendingSignal != 0) ::raise(options.pendingSignal);
    ::dup2(input[0], 0);
    int out = options.outputBrokenPipe
                  ? brokenOutput[1]
                  : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // A number of 2 or less is itself a standard descriptor, and closing it would undo the setup
    // above.
    if (out > 2) ::close(out);
    if (err > 2) ::close(err);
    if (!options.terminal.empty()) {
      const int console = ::open(options.terminal.c_str(), O_RDWR | O_NOCTTY);
      // Every setup step checked in the child ends in status 127, the same as a failed exec.
      if (console < 0) _exit(127);
      ::dup2(console, 0);
      ::dup2(console, 1);
      if (console > 2) ::close(console);
    }
    // Moved out of the way first, so that no target overwrites a source.
    int moved[kMaxInherited];
    // With {3, 4} and {4, 3}, copying directly would overwrite 3 before it was read; copies at 100
    // and above keep both sources intact.
    for (std::size_t i = 0; i < options.inherit.size(); ++i) {
      moved[i] = ::fcntl(options.inherit[i].second, F_DUPFD_CLOEXEC, 100);
    }
    for (std::size_t i = 0; i < options.inherit.size(); ++i) {
      if (moved[i] < 0 || ::dup2(moved[i], options.inherit[i].first) < 0) {
        _exit(127);
      }
    }
    // Nothing else of the test's (or of the shell that started it) reaches
    // the door: a descriptor a test names as closed is closed.
    for (int fd = 3; fd < openMax; ++fd) {
      bool named = false;
      for (const auto& given : options.inherit) {
        named = named || given.first == fd;
      }
      if (!named) ::close(fd);
    }
    // The child leads a process group of its own: a run that times out
    // ends with whatever it started.
    if (options.sessionLeader
            ? ::setsid() < 0 || ::ioctl(0, TIOCSCTTY, 0) != 0
            : ::setpgid(0, 0) != 0) {
      _exit(127);
    }
    // Closed only now, because taking the controlling terminal above needs descriptor 0.
    if (options.inputClosed) ::close(0);
    if (options.outputClosed) ::close(1);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(127);
    // Groups go before the user: once root is given up, setgroups and setgid would be refused.
    if (options.gid >= 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(options.gid) != 0)) {
      _exit(127);
    }
    if (options.uid >= 0 && ::setuid(options.uid) != 0) _exit(127);
    ::execve(av[0], av.data(), ev.data());
    // _exit, not exit, so that the test's own exit handlers and buffered output do not run a
    // second time in the child.
    _exit(127);
  }
  ::close(input[0]);
  if (brokenOutput[1] >= 0) ::close(brokenOutput[1]);
  input_ = input[1];
  if (!options.input.empty()) writeInput(options.input);
  if (!options.inputOpen) closeInput();
}

DoorProcess::~DoorProcess() {
  // After wait() the process number may belong to another process, so only an uncollected child is
  // signalled.
  if (!waited_) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  closeInput();
}

void DoorProcess::writeInput(const std::string& bytes) {
  // Keys are few; the pipe's buffer holds them without blocking.
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(input_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
}

// Resetting to -1 makes a second call harmless; otherwise it could close an unrelated descriptor
// that got the same number.
void DoorProcess::closeInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

// Reaches the door alone, unlike the timeout's kill, which goes to its whole group.
void DoorProcess::signal(int sig) { ::kill(pid_, sig); }

bool DoorProcess::ended() const {
  if (waited_) return true;
  // When the child still runs, waitid also returns 0 and leaves si_pid at zero, so the number must
  // be compared too.
  siginfo_t info{};
  return ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

std::string DoorProcess::output() const {
  return readFileBytes(outputs_.path() + "/out");
}

RunResult DoorProcess::wait(int timeoutMs) {
  RunResult result;
  int status = 0;
  rusage usage{};
  // Counts sleeps, not real time: a timeout of 25 checks at 0, 10, 20 and 30, and kills at 30.
  for (int waited = 0;; waited += 10) {
    pid_t r = ::wait4(pid_, &status, WNOHANG, &usage);
    if (r == pid_) break;
    if (waited >= timeoutMs) {
      ::kill(-pid_, SIGKILL);
      ::wait4(pid_, &status, 0, &usage);
      break;
    }
    ::usleep(10000);
  }
  waited_ = true;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.maxRssKb = usage.ru_maxrss;
  if (ownOutput_) result.out = readFileBytes(outputs_.path() + "/out");
  result.err = readFileBytes(outputs_.path() + "/err");
  return result;
}

std::string doormanBinary() { return DOORMAN_BINARY; }

std::string processStatus(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key + ":")) {
      // For "Seccomp:" and a tab before "2", the search starts at index 8, past the colon, and
      // finds the value at 9.
      const std::size_t value = line.find_first_not_of(" \t", key.size() + 1);
      return value == std::string::npos ? "" : line.substr(value);
    }
  }
  return "";
}

ReachableCopy::ReachableCopy(const std::string& program) {
  namespace fs = std::filesystem;
  path_ = dir_.path() + "/" + fs::path(program).filename().string();
  fs::copy_file(program, path_);
  fs::permissions(dir_.path(), fs::perms(0755));
  fs::permissions(path_, fs::perms(0755));
}

RunResult runDoorman(const RunOptions& options) {
  DoorProcess process(options);
  return process.wait(options.timeoutMs);
}

}  // namespace doorman::test

// The sandbox, entered in a child process: every call the rest of a run
// makes still works there, and the calls that would hand the board to a
// caller who found a fault (opening or creating a file, starting a
// program, making or connecting a socket, tracing, changing identity,
// typing into a terminal, executable memory) fail with EPERM.
#include "platform/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/run_log.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace doorman {
namespace {

// What a child that entered the sandbox was given, made before it.
struct Held {
  int pipeIn = -1;
  int pipeOut = -1;
  int terminal = -1;
  int socket = -1;
  std::string dir;
  uid_t uid = 0;  // the test's own: setuid to it changes nothing
};

// 0 when the call worked, else its errno.
int result(long rc) { return rc < 0 ? errno : 0; }

struct Call {
  const char* name;
  bool allowed;
  std::function<int(const Held&)> make;
};

// The refused calls go to the kernel as themselves, not through a C
// library wrapper that might pick another call.
const std::vector<Call>& calls() {
  static const std::vector<Call> table = {
#ifdef SYS_open
      {"open for reading", false,
       [](const Held&) {
         return result(::syscall(SYS_open, "/etc/passwd", O_RDONLY));
       }},
#endif
      {"openat for reading", false,
       [](const Held&) {
         return result(
             ::syscall(SYS_openat, AT_FDCWD, "/etc/passwd", O_RDONLY));
       }},
      {"openat for creating", false,
       [](const Held& h) {
         const std::string path = h.dir + "/made";
         return result(::syscall(SYS_openat, AT_FDCWD, path.c_str(),
                                 O_WRONLY | O_CREAT, 0644));
       }},
      {"execve", false,
       [](const Held&) {
         char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
         return result(::syscall(SYS_execve, "/bin/true", argv, nullptr));
       }},
      {"fork", false,
       [](const Held&) {
         const pid_t pid = ::fork();
         if (pid == 0) ::_exit(0);
         return result(pid);
       }},
      {"socket", false,
       [](const Held&) {
         return result(::syscall(SYS_socket, AF_UNIX, SOCK_STREAM, 0));
       }},
      {"connect", false,
       [](const Held& h) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, "/nobody/listens");
         return result(::syscall(SYS_connect, h.socket, &address,
                                 sizeof address));
       }},
      {"ptrace", false,
       [](const Held&) {
         return result(::syscall(SYS_ptrace, PTRACE_TRACEME, 0, 0, 0));
       }},
      {"setuid", false,
       [](const Held& h) { return result(::syscall(SYS_setuid, h.uid)); }},
      {"ioctl TIOCSTI on the terminal", false,
       [](const Held& h) {
         const char key = 'x';
         return result(::syscall(SYS_ioctl, h.terminal, TIOCSTI, &key));
       }},
      {"mmap of executable memory", false,
       [](const Held&) {
         void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         return p == MAP_FAILED ? errno : 0;
       }},
      {"read", true,
       [](const Held& h) {
         char byte;
         return result(::read(h.pipeIn, &byte, 1));
       }},
      {"write", true,
       [](const Held& h) { return result(::write(h.pipeOut, "x", 1)); }},
      {"ppoll", true,
       [](const Held& h) {
         pollfd p{h.pipeIn, POLLIN, 0};
         const timespec none{};
         return result(::ppoll(&p, 1, &none, nullptr));
       }},
      {"the clock, from the kernel", true,
       [](const Held&) {
         timespec now{};
#ifdef SYS_clock_gettime64
         return result(::syscall(SYS_clock_gettime64, CLOCK_REALTIME, &now));
#else
         return result(::syscall(SYS_clock_gettime, CLOCK_REALTIME, &now));
#endif
       }},
      {"tcgetattr and tcsetattr on a pseudo-terminal", true,
       [](const Held& h) {
         termios t{};
         if (::tcgetattr(h.terminal, &t) != 0) return errno;
         t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
         return result(::tcsetattr(h.terminal, TCSANOW, &t));
       }},
      {"mmap and munmap of plain memory", true,
       [](const Held&) {
         void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         if (p == MAP_FAILED) return errno;
         return result(::munmap(p, 4096));
       }},
      {"malloc and free", true,
       [](const Held&) {
         std::vector<char> big(8 << 20, 'x');  // past the heap: mmap
         return big.back() == 'x' ? 0 : -1;
       }},
  };
  return table;
}

// Enters the sandbox in a child, makes every call and reports each
// result; the child's own exit is the last call. Returns the results by
// name, with "entered" 0 when the sandbox was entered, and "exit" the
// child's exit status.
std::map<std::string, int> inSandbox(const Held& held, std::string& reason) {
  int report[2];
  EXPECT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const SandboxOutcome outcome = enterSandbox();
    std::string out = (outcome.on ? "0 " : "1 ") + outcome.reason + "\n";
    if (outcome.on) {
      for (const Call& call : calls()) {
        out += std::to_string(call.make(held)) + "\n";
      }
    }
    [[maybe_unused]] const ssize_t n =
        ::write(report[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string got;
  char buffer[512];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::map<std::string, int> results;
  results["exit"] = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = got.find('\n', at)) != got.npos;
       at = end + 1) {
    lines.push_back(got.substr(at, end - at));
  }
  if (lines.empty()) return results;
  results["entered"] = lines[0][0] - '0';
  reason = lines[0].substr(2);
  for (std::size_t i = 0; i + 1 < lines.size() && i < calls().size(); ++i) {
    results[calls()[i].name] = std::stoi(lines[i + 1]);
  }
  return results;
}

TEST(SandboxTest, RefusesWhatARunNeverDoesAndAllowsWhatItDoes) {
  test::TempDir dir;
  test::PtyPair pty;
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::write(pipeFds[1], "k", 1), 1);  // for the read
  Held held{pipeFds[0], pipeFds[1], pty.openSlave(),
            ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), dir.path(),
            ::getuid()};
  ASSERT_GE(held.socket, 0);
  std::string reason;
  const std::map<std::string, int> results = inSandbox(held, reason);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ::close(held.socket);
  EXPECT_EQ(results.at("exit"), 0) << "exit_group works";
#ifdef DOORMAN_EMULATED
  // qemu-user has no seccomp call: a filter for the emulated system could
  // not hold the emulator's own calls.
  EXPECT_EQ(results.at("entered"), 1);
  EXPECT_EQ(reason, DOORMAN_EMULATED);
#else
  ASSERT_EQ(results.at("entered"), 0) << reason;
  for (const Call& call : calls()) {
    SCOPED_TRACE(call.name);
    ASSERT_TRUE(results.contains(call.name)) << "the child stopped before it";
    const int error = results.at(call.name);
    if (call.allowed) {
      EXPECT_EQ(error, 0) << std::strerror(error);
    } else {
      EXPECT_EQ(error, EPERM) << std::strerror(error);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/made"));
#endif
}

// The run log, made before the sandbox, still writes its line from inside
// it: appended to its file, or sent to syslog on its socket.
TEST(SandboxTest, TheRunLogIsWrittenFromInside) {
  test::TempDir dir;
  const std::string file = dir.path() + "/door.log";
  const std::string socketPath = dir.path() + "/syslog";
  const int syslog = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(syslog, reinterpret_cast<sockaddr*>(&address),
                   sizeof address),
            0);
  for (const std::string& target : {file, std::string("syslog")}) {
    SCOPED_TRACE(target);
    const pid_t child = ::fork();
    if (child == 0) {
      RunLog log(target, socketPath);
      const bool on = enterSandbox().on;
      log.runEnded(RunSummary{});
      ::_exit(on ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
#ifndef DOORMAN_EMULATED
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child was sandboxed";
#endif
  }
  EXPECT_TRUE(test::readFileBytes(file).starts_with("time=")) << file;
  char datagram[4096];
  const ssize_t n = ::recv(syslog, datagram, sizeof datagram, MSG_DONTWAIT);
  ::close(syslog);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(datagram, static_cast<std::size_t>(n)).find(
                " result=end "),
            std::string::npos);
}

TEST(SandboxTest, DoormanSandboxOffTurnsItOff) {
  const struct {
    const char* value;  // nullptr: unset
    const char* reason;  // nullptr: stays on
  } cases[] = {
      {nullptr, nullptr},
      {"off", "DOORMAN_SANDBOX=off"},
      {"OFF", "DOORMAN_SANDBOX=OFF"},
      {"Off", "DOORMAN_SANDBOX=Off"},
      {"on", nullptr},
      {"", nullptr},
      {"0", nullptr},
      {"off ", nullptr},
      {"of", nullptr},
  };
  // Without DOORMAN_SANDBOX=off: on, but in the sanitizer build.
#if defined(DOORMAN_SANDBOX_OFF) && !defined(DOORMAN_EMULATED)
  const std::optional<std::string> build = DOORMAN_SANDBOX_OFF;
#else
  const std::optional<std::string> build;
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    const Environment env = [&](const std::string& name)
        -> std::optional<std::string> {
      if (name != "DOORMAN_SANDBOX" || !c.value) return std::nullopt;
      return std::string(c.value);
    };
    EXPECT_EQ(sandboxTurnedOff(env),
              c.reason ? std::optional<std::string>(c.reason) : build);
  }
}

TEST(SandboxTest, ATrialInAChildSaysWhatTheDoorWouldComeTo) {
  const Environment none = [](const std::string&) {
    return std::optional<std::string>();
  };
  const SandboxOutcome here = trySandbox(none);
#ifdef DOORMAN_SANDBOX_OFF
  EXPECT_FALSE(here.on);
  EXPECT_EQ(here.reason, DOORMAN_SANDBOX_OFF);
#else
  EXPECT_TRUE(here.on) << here.reason;
  EXPECT_EQ(here.reason, "");
#endif
  // The test's own process is still free to open files.
  const int fd = ::open("/", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  ::close(fd);
  const SandboxOutcome off = trySandbox([](const std::string& name) {
    return name == "DOORMAN_SANDBOX" ? std::optional<std::string>("off")
                                     : std::nullopt;
  });
  EXPECT_FALSE(off.on);
  EXPECT_EQ(off.reason, "DOORMAN_SANDBOX=off");
}

}  // namespace
}  // namespace doorman

/*
 * Lends a pseudo-terminal's slave a COM number of its own for the life of the object. The
 * constructor claims a number by locking its file, starts the process that holds the slave, then
 * writes the registry value and the dosdevices link; if one of these last two fails, holder and
 * lock are given up again. The destructor removes link and value before release() frees the
 * number, so a test that claims it next does not meet the old mapping.
 */
#include "mapped_port.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "wine_run.h"

namespace doorman::test {

namespace {

constexpr int kFirstPort = 20;
constexpr int kLastPort = 99;
constexpr const char* kPortsKey = "HKLM\\Software\\Wine\\Ports";

// A process of its own that makes `slave` its controlling terminal and
// holds it until it is killed; back once it does.
pid_t holdAsControllingTerminal(const std::string& slave) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A flock belongs to the open file, so a copy of lock_ kept here would hold the number for as
    // long as this process lives.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != ready[1]) ::close(fd);
    }
    // setsid() must come first: opening a terminal makes it the controlling one only for a session
    // leader that has none yet.
    if (::setsid() < 0 || ::open(slave.c_str(), O_RDWR) < 0) _exit(1);
    const char held = 1;
    if (::write(ready[1], &held, 1) != 1) _exit(1);
    ::close(ready[1]);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char held = 0;
  // A child that exits early closes its write end, and read() returns 0 instead of waiting.
  const bool ok = pid > 0 && ::read(ready[0], &held, 1) == 1;
  ::close(ready[0]);
  if (!ok && pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return ok ? pid : -1;
}

}  // namespace

MappedPort::MappedPort() {
  namespace fs = std::filesystem;
  const std::string locks = wineDir() + "/ports";
  fs::create_directories(locks);
  int number = kFirstPort;
  for (; number <= kLastPort; ++number) {
    const std::string path = locks + "/COM" + std::to_string(number) + ".lock";
    lock_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) == 0) break;
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
  }
  if (lock_ < 0) throw std::runtime_error("no free COM number");
  name_ = "COM" + std::to_string(number);
  holder_ = holdAsControllingTerminal(pty_.slavePath());
  if (holder_ < 0) throw std::runtime_error("holding " + pty_.slavePath());
  try {
    // The registry first: it also starts wine's session when none runs,
    // and with it the prefix's dosdevices.
    if (runWine({"reg", "add", kPortsKey, "/v", name_, "/d",
                 pty_.slavePath(), "/f"}) != 0) {
      throw std::runtime_error("reg add " + name_);
    }
    link_ = winePrefix() + "/dosdevices/com" + std::to_string(number);
    // create_symlink() fails on a name that exists, so a leftover link goes first.
    fs::remove(link_);
    fs::create_symlink(pty_.slavePath(), link_);
  } catch (...) {
    release();
    throw;
  }
}

void MappedPort::release() {
  if (holder_ > 0) {
    ::kill(holder_, SIGKILL);
    ::waitpid(holder_, nullptr, 0);
  }
  holder_ = -1;
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

MappedPort::~MappedPort() {
  std::error_code ignored;
  std::filesystem::remove(link_, ignored);
  runWine({"reg", "delete", kPortsKey, "/v", name_, "/f"});
  release();
}

}  // namespace doorman::test

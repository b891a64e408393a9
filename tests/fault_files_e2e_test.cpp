// Files that cannot be read, are directories or FIFOs, or are swapped
// while the door opens them, and a user file locked by another program.
#include "support/fault_checks.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

// --- Files that cannot be read, are directories or FIFOs, or vanish.

// Whether this process can make a child drop to the unprivileged user.
bool canRunAsNobody() {
  const pid_t child = ::fork();
  if (child == 0) {
    _exit(::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// kReadable: the control, everything in order (as nobody when the
// unreadable cases run so), to show that those fail for the one file alone.
enum class Kind { kReadable, kUnreadable, kDirectory, kFifo };

TEST_F(FaultTest, FilesThatCannotBeRead) {
  Tally tally("bad-files");
  // Root reads a file of mode 000 all the same, so as root the door runs
  // as nobody for those cases.
  const bool root = ::geteuid() == 0;
  const bool asNobody = root && canRunAsNobody();
  const ReachableCopy reachable(doormanBinary());
  struct Case {
    std::string label;
    std::string relative;  // the file as the fixture writes it
    std::string stored;    // the name to put in its place
    Kind kind;
    bool remote;
  };
  const std::vector<Case> cases = {
      {"control: all readable", "", "", Kind::kReadable, false},
      {"control: all readable, remote", "", "", Kind::kReadable, true},
      {"drop file unreadable", "c/bbs/zarnex.sys", "", Kind::kUnreadable,
       false},
      {"drop file a directory", "c/bbs/zarnex.sys", "c/bbs/ZARNEX.SYS",
       Kind::kDirectory, false},
      {"drop file a FIFO", "c/bbs/zarnex.sys", "c/bbs/ZARNEX.SYS",
       Kind::kFifo, false},
      {"user file unreadable", "c/bbs/mwork/users.dat", "",
       Kind::kUnreadable, false},
      {"user file a directory", "c/bbs/mwork/users.dat",
       "c/bbs/mwork/USERS.DAT", Kind::kDirectory, false},
      {"user file a FIFO", "c/bbs/mwork/users.dat", "c/bbs/mwork/USERS.DAT",
       Kind::kFifo, false},
      {"display file unreadable", "d/disp/25.ans", "", Kind::kUnreadable,
       false},
      {"display file unreadable, remote (port opened first)",
       "d/disp/25.ans", "", Kind::kUnreadable, true},
      {"display file a directory", "d/disp/25.ans", "d/disp/25.ANS",
       Kind::kDirectory, false},
      {"display file a FIFO", "d/disp/25.ans", "d/disp/25.ANS", Kind::kFifo,
       false},
      {"display file a FIFO, remote", "d/disp/25.ans", "d/disp/25.ANS",
       Kind::kFifo, true},
  };
  for (const auto& c : cases) {
    const bool permissions =
        c.kind == Kind::kUnreadable || c.kind == Kind::kReadable;
    if (permissions && root && !asNobody) {
      tally.skip(c.label, "root, and no way to run the door as another user");
      continue;
    }
    tally.run(c.label, [&] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", c.remote ? "1" : "0",
                                   kFastSpeed, "0"));
      door.display("25.ans", "shown only when all is well\r\n");
      const std::string path = door.root.path() + "/" + c.relative;
      if (c.kind == Kind::kUnreadable) {
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
      } else if (c.kind != Kind::kReadable) {
        ASSERT_EQ(::unlink(path.c_str()), 0);
        const std::string stored = door.root.path() + "/" + c.stored;
        if (c.kind == Kind::kDirectory) {
          door.root.mkdir(c.stored);
        } else {
          ASSERT_EQ(::mkfifo(stored.c_str(), 0644), 0);
        }
      }
      PtyPair pty;
      const termios settings = pty.settings();
      RunOptions options =
          c.remote ? remoteOptions(door, pty) : localOptions(door);
      if (permissions && asNobody) {
        ASSERT_EQ(::chmod(door.root.path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(pty.slavePath().c_str(), kNobody, -1), 0);
        options.uid = kNobody;
        options.gid = kNobody;
        options.program = reachable.path();
      }
      const Snapshot before = door.snapshot();
      options.timeoutMs = 10000;
      const RunResult r = runDoorman(options);
      expectCleanEnd(r, tally);
      const bool shown = c.kind == Kind::kReadable;
      EXPECT_EQ(r.out, shown ? "shown only when all is well\r\n" : "");
      EXPECT_EQ(pty.read(100, 100),
                shown && c.remote ? "shown only when all is well\n\r" : "")
          << "what is sent";
      EXPECT_TRUE(sameSettings(pty.settings(), settings));
      expectNothingWritten(door, before);
    });
  }
  // A missing user file is the one file the door may create.
  tally.run("user file missing (created empty)", [&] {
    DoorFixture door;
    standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
    door.display("25.ans", "[@USER@]\r\n");
    ASSERT_EQ(::unlink((door.systemDir() + "/mwork/users.dat").c_str()), 0);
    const Snapshot before = door.snapshot();
    const RunResult r = door.run();
    expectCleanEnd(r, tally);
    EXPECT_EQ(r.out, "[] \r\n");
    expectNothingWritten(door, before);
    EXPECT_EQ(door.snapshot().count(door.systemDir() + "/mwork/USERS.DAT"),
              1u);
  });
}

// Files whose display file is found by the choice but is gone when the
// door opens it.

// The real binary while a thread keeps swapping the display file's name
// between a file, a FIFO, a directory and nothing: whatever the door finds
// at the choice and at the open, it shows the whole file or nothing, and
// never waits on the FIFO.
TEST_F(FaultTest, DisplayFileSwappedWhileTheDoorRuns) {
  Tally tally("display-swapped-by-a-racing-thread");
  DoorFixture door;
  standardFiles(door, dropFile("25", "Y", "0", "2400", "0"));
  const std::string dir = door.displayDir();
  door.display("real.txt", "shown\r\n");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);
  door.root.mkdir("d/disp/dir");
  ASSERT_EQ(::symlink("real.txt", (dir + "/25.ans").c_str()), 0);
  const std::set<std::string> ignored{dir, dir + "/25.ans", dir + "/.next"};
  const Snapshot before = door.snapshot();
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const char* targets[] = {"real.txt", "fifo", "dir", "gone"};
    const std::string next = dir + "/.next";
    const std::string name = dir + "/25.ans";
    for (unsigned i = 0; !stop; ++i) {
      ::unlink(next.c_str());
      if (::symlink(targets[i % 4], next.c_str()) == 0) {
        ::rename(next.c_str(), name.c_str());
      }
      ::usleep(50);
    }
  });
  int shown = 0;
  for (int run = 0; run < 40; ++run) {
    tally.run("run " + std::to_string(run), [&] {
      RunOptions options = localOptions(door);
      options.timeoutMs = 10000;
      const RunResult r = runDoorman(options);
      expectCleanEnd(r, tally);
      EXPECT_TRUE(r.out == "" || r.out == "shown\r\n") << r.out;
      if (r.out != "") ++shown;
    });
  }
  stop = true;
  swapper.join();
  expectNothingWritten(door, before, ignored);
  std::cout << "display swapped: shown in " << shown << " of 40 runs"
            << std::endl;
}

// --- A user file locked by another program.

enum Locks { kPosix = 1, kFlock = 2, kOpenFile = 4 };

// Another program that holds the user file open for writing, locked, until
// the object goes.
class LockHolder {
 public:
  LockHolder(const std::string& path, int locks) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release_[1]);
      const int fd = ::open(path.c_str(), O_RDWR);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      bool locked = fd >= 0;
      if (locks & kPosix) locked = locked && ::fcntl(fd, F_SETLK, &whole) == 0;
      if (locks & kOpenFile) {
        locked = locked && ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
      }
      if (locks & kFlock) {
        locked = locked && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      }
      const char answer = locked ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = ::write(ready[1], &answer, 1);
      char byte;
      n = ::read(release_[0], &byte, 1);
      _exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char answer = 0;
    locked_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() {
    ::close(release_[1]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool locked() const { return locked_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool locked_ = false;
};

TEST_F(FaultTest, UserFileLockedByAnotherProgram) {
  Tally tally("user-file-locked");
  struct Case {
    std::string label;
    int locks;
    bool remote;
  };
  const std::vector<Case> cases = {
      {"POSIX write lock", kPosix, false},
      {"flock", kFlock, false},
      {"POSIX write lock and flock", kPosix | kFlock, false},
      {"open file description lock", kOpenFile, false},
      {"POSIX write lock and flock, remote", kPosix | kFlock, true},
  };
  for (const auto& c : cases) {
    tally.run(c.label, [&] {
      DoorFixture door;
      standardFiles(door, dropFile("25", "Y", c.remote ? "1" : "0",
                                   kFastSpeed, "0"));
      door.display("25.ans", "[@USER@]\r\n");
      const std::string users = door.systemDir() + "/mwork/users.dat";
      LockHolder holder(users, c.locks);
      ASSERT_TRUE(holder.locked());
      const Snapshot before = door.snapshot();
      PtyPair pty;
      const termios settings = pty.settings();
      RunOptions options =
          c.remote ? remoteOptions(door, pty) : localOptions(door);
      options.timeoutMs = 10000;
      DoorProcess process(options);
      std::string got;
      if (c.remote) got = pty.read(16, 5000);
      const RunResult r = process.wait(10000);
      expectCleanEnd(r, tally);
      EXPECT_EQ(r.out, "[JOHN SMITH] \r\n") << "the record was read";
      if (c.remote) {
        EXPECT_EQ(got, "[JOHN SMITH] \n\r");
        EXPECT_TRUE(sameSettings(pty.settings(), settings));
      }
      expectNothingWritten(door, before);
      // The other program still holds its locks.
      const int fd = ::open(users.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      struct flock probe {};
      probe.l_type = F_RDLCK;
      probe.l_whence = SEEK_SET;
      if (c.locks & kPosix) {
        ASSERT_EQ(::fcntl(fd, F_GETLK, &probe), 0);
        EXPECT_EQ(probe.l_type, F_WRLCK);
        EXPECT_EQ(probe.l_pid, holder.pid());
      }
      if (c.locks & kOpenFile) {
        probe = {};
        probe.l_type = F_RDLCK;
        probe.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &probe), 0);
        EXPECT_EQ(probe.l_type, F_WRLCK);
      }
      if (c.locks & kFlock) {
        EXPECT_NE(::flock(fd, LOCK_SH | LOCK_NB), 0);
      }
      ::close(fd);
    });
  }
}

}  // namespace
}  // namespace doorman::test

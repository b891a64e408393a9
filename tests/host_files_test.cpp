/*
 * Checks how HostFiles turns DOS-style and host paths into real files on a case-sensitive file
 * system, and what it creates when the wanted file is missing. The fixture lays out one tree of
 * files, links, a FIFO and directories before each of its tests, and files() maps drive letters
 * onto it. The tests then go through findFile, openRead and openShared, and compare directory
 * listings to prove that nothing was created unasked. One test builds its own small directories
 * instead, to compare the two creation modes of openShared.
 */
#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "door/failure.h"
#include "support/entry_kinds.h"
#include "support/fake_environment.h"
#include "support/read_input.h"
#include "support/temp_dir.h"

namespace doorman {
namespace {

namespace fs = std::filesystem;
using test::fakeEnvironment;
using test::readAll;

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, and the
// calling test goes on.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// Lists names of every kind, dot files and dangling links included, but not "." and "..".
// Subdirectories are not entered, so a change deeper down does not show.
std::set<std::string> entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A tree under a fresh temporary directory, mapped as drive C:
//   Bbs/Disp/   25.ans 25.Ans 30.ANS 30.ans Welcome.Txt \x8e.ANS
//               Link.Ans -> 25.ans, Gone.Ans -> missing, .hidden.ans,
//               Pipe.Ans (FIFO), DirName.Ans/ (directory)
//   Bbs/mwork/  (empty)
//   Bbs/Sys/mwork/users.dat
//   Bbs/Disp.Ans/ beside a file disp.ans in Bbs: kinds decide the match
class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path();
    disp_ = root_ + "/Bbs/Disp";
    // Creates the missing parents too, so Bbs exists before anything else is put in it.
    fs::create_directories(disp_);
    fs::create_directories(disp_ + "/DirName.Ans");
    fs::create_directories(root_ + "/Bbs/mwork");
    fs::create_directories(root_ + "/Bbs/Sys/mwork");
    // The near-identical names get different contents, so a test that reads a file can tell which
    // of the variants was opened.
    writeFile(disp_ + "/25.ans", "lower");
    writeFile(disp_ + "/25.Ans", "mixed");
    writeFile(disp_ + "/30.ANS", "upper");
    writeFile(disp_ + "/30.ans", "lower30");
    writeFile(disp_ + "/Welcome.Txt", "Hello, caller!\r\n");
    writeFile(disp_ + "/\x8e.ANS", "high");
    writeFile(disp_ + "/.hidden.ans", "dot");
    writeFile(root_ + "/Bbs/disp.ans", "file beside the directory");
    writeFile(root_ + "/Bbs/Sys/mwork/users.dat", "existing user data");
    // Link targets are relative to the directory that holds the link, so this one resolves to
    // Disp/25.ans wherever the temporary directory lies.
    fs::create_symlink("25.ans", disp_ + "/Link.Ans");
    fs::create_symlink("missing.ans", disp_ + "/Gone.Ans");
    ASSERT_EQ(::mkfifo((disp_ + "/Pipe.Ans").c_str(), 0644), 0);
  }

  // Drive D points straight at Disp, with a trailing slash that the path mapping has to cope with.
  // Drive E is left out on purpose by the tests that need an unset drive.
  HostFiles files() {
    return HostFiles(fakeEnvironment({{"DOORMAN_DRIVE_C", root_},
                                      {"DOORMAN_DRIVE_D", disp_ + "/"},
                                      {"DOORMAN_DRIVE_F", ""}}));
  }

  test::TempDir tmp_;
  std::string root_;
  std::string disp_;
};

TEST_F(HostFilesTest, FindFileAnswersTheStoredName) {
  struct Case {
    std::string path;
    std::string found;
  };
  // Cases that lead to no ordinary file still expect an answer, not a Failure; only malformed
  // paths and bad drives throw. "C:bbs" without a separator after the colon starts at the drive's
  // directory, just as "C:\bbs" does.
  const std::vector<Case> cases = {
      // No exact match: the first case variant in byte order ('A' < 'a').
      {"C:\\BBS\\DISP\\25.ANS", "25.Ans"},
      {"C:\\BBS\\DISP\\25.aNS", "25.Ans"},
      // An exact match wins over an earlier variant.
      {"C:\\BBS\\DISP\\25.ans", "25.ans"},
      {"C:\\BBS\\DISP\\30.ans", "30.ans"},
      {"C:\\BBS\\DISP\\30.ANS", "30.ANS"},
      {"C:/bbs//disp/WELCOME.TXT", "Welcome.Txt"},
      {"c:bbs\\disp\\welcome.txt", "Welcome.Txt"},
      {"D:WELCOME.TXT", "Welcome.Txt"},
      {"D:\\WELCOME.TXT", "Welcome.Txt"},
      {"C:\\BBS\\DISP\\..\\DISP\\.\\WELCOME.TXT", "Welcome.Txt"},
      {"C:\\BBS\\DISP\\\x8e.ans", "\x8e.ANS"},
      // A symbolic link to a regular file is an ordinary file.
      {"C:\\BBS\\DISP\\LINK.ANS", "Link.Ans"},
      // Kinds decide: a directory is no file, a file is no directory.
      {"C:\\BBS\\DISP.ANS", "disp.ans"},
      {"C:\\BBS\\DISP\\DIRNAME.ANS", ""},
      {"C:\\BBS\\DISP\\PIPE.ANS", ""},
      {"C:\\BBS\\DISP\\GONE.ANS", ""},
      {"C:\\BBS\\DISP\\.HIDDEN.ANS", ""},
      {"C:\\BBS\\DISP\\.hidden.ans", ""},
      {"C:\\BBS\\DISP\\.", ""},
      {"C:\\BBS\\DISP\\..", ""},
      {"C:\\BBS\\DISP\\99.ANS", ""},
      {"C:\\BBS\\NOPE\\25.ANS", ""},
      {"C:\\BBS\\DISP\\25.ANS\\25.ANS", ""},
      {"C:\\BBS\\DISP\\DIRNAME.ANS\\X", ""},
      // The drive's own directory is taken as given.
      {"C:\\..\\" + fs::path(root_).filename().string() + "\\BBS\\DISP.ANS",
       "disp.ans"},
  };
  // One object answers all the cases, so no lookup may depend on those before it.
  HostFiles host = files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(host.findFile(c.path), c.found);
  }
}

TEST_F(HostFilesTest, HostPathsAreMatchedToo) {
  HostFiles host = files();
  EXPECT_EQ(host.findFile(root_ + "\\BBS\\DISP\\25.ANS"), "25.Ans");
  EXPECT_EQ(host.findFile(root_ + "/bbs/disp/welcome.txt"), "Welcome.Txt");

  // Relative host paths start at the working directory.
  const fs::path saved = fs::current_path();
  // The working directory belongs to the whole process. It has to be put back on both ways out, or
  // later tests would run from inside this temporary tree.
  fs::current_path(root_);
  std::string relative, missing;
  try {
    relative = host.findFile("BBS\\DISP\\WELCOME.TXT");
    // Disp lies under Bbs and not directly under root_, so this path has no first directory to
    // match.
    missing = host.findFile("DISP\\WELCOME.TXT");
  } catch (...) {
    fs::current_path(saved);
    throw;
  }
  fs::current_path(saved);
  EXPECT_EQ(relative, "Welcome.Txt");
  EXPECT_EQ(missing, "");
}

TEST_F(HostFilesTest, BadDrivesAndNamesFail) {
  // Each of these must throw from all three calls, even from findFile, which merely reports no
  // match for a well-formed name. A path that ends in a separator, or that is only a drive, names
  // no file.
  const std::vector<std::string> paths = {
      "E:\\X.ANS",  // unset
      "F:\\X.ANS",  // empty
      "e:X.ANS",
      "C:\\BBS\\DISP\\*.ANS",
      "C:\\BBS\\DISP\\25.AN?",
      "C:\\BBS\\DISP\\A+B",
      "C:\\BBS\\DISP\\A;B",
      "C:\\BBS\\DISP\\A:B",
      std::string("C:\\BBS\\DISP\\A\x01"),
      "C:\\BBS\\DISP\\",
      "C:\\BBS\\NOPE\\",
      "C:",
      "C:\\",
      "",
  };
  HostFiles host = files();
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_THROW(host.findFile(path), Failure);
    EXPECT_THROW(host.openRead(path), Failure);
    EXPECT_THROW(host.openShared(path), Failure);
  }
  // SetUp leaves seven regular files, two links, a FIFO and a directory here. The count matters
  // because openShared is able to create files.
  EXPECT_EQ(entries(disp_).size(), 11u);  // nothing was created
}

TEST_F(HostFilesTest, OpenReadReadsSequentiallyAndAtOffsets) {
  HostFiles host = files();
  auto file = host.openRead("C:\\BBS\\DISP\\WELCOME.TXT");
  // "Hello, caller!" is 14 bytes, and CR LF makes 16.
  EXPECT_EQ(file->size(), 16u);
  EXPECT_EQ(readAll(*file), "Hello, caller!\r\n");
  char buffer[32] = {};
  // readAll has moved the sequential position to the end, so read gives nothing more, while readAt
  // below still reaches earlier bytes.
  EXPECT_EQ(file->read(buffer, sizeof buffer), 0u);
  // "Hello, " takes offsets 0 to 6, so "caller" starts at 7.
  EXPECT_EQ(file->readAt(7, buffer, 6), 6u);
  EXPECT_EQ(std::string(buffer, 6), "caller");
  EXPECT_EQ(file->readAt(14, buffer, sizeof buffer), 2u);  // short at the end
  EXPECT_EQ(std::string(buffer, 2), "\r\n");
  EXPECT_EQ(file->readAt(16, buffer, sizeof buffer), 0u);
  EXPECT_EQ(file->readAt(1000, buffer, sizeof buffer), 0u);
  // The largest 64-bit offset would wrap if the buffer size were added to it, and would turn into
  // -1 as a signed offset. It must count as past the end, like 1000.
  EXPECT_EQ(file->readAt(~std::uint64_t{0}, buffer, sizeof buffer), 0u);

  // The contents show that openRead picks the same variant as findFile: 25.ANS has no exact match
  // and gives 25.Ans, which holds "mixed".
  EXPECT_EQ(readAll(*host.openRead("C:\\BBS\\DISP\\25.ANS")), "mixed");
  EXPECT_EQ(readAll(*host.openRead("C:\\BBS\\DISP\\25.ans")), "lower");
  EXPECT_EQ(readAll(*host.openRead("C:\\BBS\\DISP\\LINK.ANS")), "lower");
}

// findFile answers quietly for names like these, but openRead has no file to hand back and must
// throw. For the FIFO it must do so without waiting, since a plain blocking open for reading would
// hang until a writer came.
TEST_F(HostFilesTest, OpenReadRefusesWhatIsNoOrdinaryFile) {
  const std::vector<std::string> paths = {
      "C:\\BBS\\DISP\\DIRNAME.ANS", "C:\\BBS\\DISP\\PIPE.ANS",
      "C:\\BBS\\DISP\\GONE.ANS",    "C:\\BBS\\DISP\\.HIDDEN.ANS",
      "C:\\BBS\\DISP\\99.ANS",      "C:\\BBS\\NOPE\\25.ANS",
      "C:\\BBS\\DISP\\..",
  };
  HostFiles host = files();
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_THROW(host.openRead(path), Failure);
  }
}

TEST_F(HostFilesTest, OpenReadOfAnUnreadableFileFails) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  writeFile(disp_ + "/Locked.Ans", "secret");
  // Mode 0 takes away read permission but leaves the name and kind visible, so the lookup succeeds
  // and only the open fails.
  ASSERT_EQ(::chmod((disp_ + "/Locked.Ans").c_str(), 0), 0);
  HostFiles host = files();
  EXPECT_EQ(host.findFile("C:\\BBS\\DISP\\LOCKED.ANS"), "Locked.Ans");
  EXPECT_THROW(host.openRead("C:\\BBS\\DISP\\LOCKED.ANS"), Failure);
}

TEST_F(HostFilesTest, OpenSharedCreatesAMissingFileInAnExistingDirectory) {
  // The mask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  HostFiles host = files();
  auto file = host.openShared("C:\\BBS\\MWORK\\USERS.DAT");
  EXPECT_EQ(file->size(), 0u);
  EXPECT_EQ(readAll(*file), "");
  // The directory is matched whatever its case, but the new file takes its name exactly as the
  // caller spelled it.
  EXPECT_EQ(entries(root_ + "/Bbs/mwork"), std::set<std::string>{"USERS.DAT"});
  struct stat st {};
  ASSERT_EQ(::stat((root_ + "/Bbs/mwork/USERS.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // 07777 drops the file type and keeps the permission bits. With a mask of 022 the expected mode
  // is 0644; with 077 it is 0600.
  EXPECT_EQ(st.st_mode & 07777, 0644 & ~mask);

  // A second open finds the file made by the first, whatever the case.
  auto again = host.openShared("C:\\BBS\\MWORK\\users.dat");
  EXPECT_EQ(entries(root_ + "/Bbs/mwork"), std::set<std::string>{"USERS.DAT"});
}

TEST_F(HostFilesTest, OpenSharedCreatesNothingWithoutTheDirectory) {
  HostFiles host = files();
  const auto before = entries(root_ + "/Bbs");
  EXPECT_THROW(host.openShared("C:\\BBS\\NOWORK\\USERS.DAT"), Failure);
  // Bbs does hold an mwork, but not under NOWORK; a match must not skip the missing level, nor may
  // the missing directories be made.
  EXPECT_THROW(host.openShared("C:\\BBS\\NOWORK\\MWORK\\USERS.DAT"), Failure);
  EXPECT_EQ(entries(root_ + "/Bbs"), before);
}

TEST_F(HostFilesTest, OpenSharedRefusesWhatIsNoOrdinaryFile) {
  // The name as given is taken by something else: creating it fails, and
  // opening what is there must neither follow a dangling link into a new
  // file nor wait on a FIFO.
  HostFiles host = files();
  EXPECT_THROW(host.openShared("C:\\BBS\\DISP\\Gone.Ans"), Failure);
  // This is the target of Gone.Ans. An open that creates through the link would bring it into
  // being here.
  EXPECT_FALSE(fs::exists(disp_ + "/missing.ans"));
  EXPECT_THROW(host.openShared("C:\\BBS\\DISP\\DirName.Ans"), Failure);
  EXPECT_THROW(host.openShared("C:\\BBS\\DISP\\Pipe.Ans"), Failure);
  EXPECT_EQ(entries(disp_).size(), 11u);
}

// What openShared gave: the bytes read, or the failure's words.
struct SharedOutcome {
  bool opened = false;
  // Holds the contents when opened is true, and the failure's message otherwise.
  std::string text;
  // Compares both members, so two failures are equal only if their messages are the same too.
  bool operator==(const SharedOutcome&) const = default;
};

// Turns only Failure into an outcome. Any other exception passes through and fails the test.
SharedOutcome openSharedOnce(HostFiles& host, const std::string& dosPath) {
  try {
    auto file = host.openShared(dosPath);
    return {true, readAll(*file)};
  } catch (const Failure& failure) {
    return {false, failure.what()};
  }
}

TEST(HostFilesSharedTest, NeverWritingDecidesAsTheRealOpenDoes) {
  // Each kind of name that can stand where the user file goes, and a
  // directory that takes no new entry: the mode that never writes must
  // reach the outcome of the real one, and change nothing.
  struct Case {
    std::string name;
    // Puts the entry in place before either mode runs. It returns false when the case cannot be
    // set up here, and must then give the reason in why.
    std::function<bool(const std::string& dir, std::string& why)> make;
    bool opens;
    std::string bytes;  // what an open reads
  };
  std::vector<Case> cases = {
      {"missing", [](const std::string&, std::string&) { return true; }, true,
       ""},
      {"in another case",
       [](const std::string& dir, std::string& why) {
         return test::makeEntry(dir + "/users.dat", test::Entry::kOrdinary,
                                "lower", why);
       },
       true, "lower"},
      {"a directory in another case",
       [](const std::string& dir, std::string& why) {
         // A directory named users.dat is no match for the file, so USERS.DAT is created beside it
         // and reads as empty.
         return test::makeEntry(dir + "/users.dat", test::Entry::kDirectory,
                                "", why);
       },
       true, ""},
      {"a directory that takes no new entry",
       [](const std::string& dir, std::string& why) {
         if (::geteuid() == 0) {
           why = "root writes into any directory";
           return false;
         }
         // Without write permission on the directory no entry can be added, so creating the
         // missing file must fail.
         return ::chmod(dir.c_str(), 0555) == 0;
       },
       false, ""},
  };
  // Adds one case per kind of entry, standing under the exact name asked for. The lambda copies
  // kind, since it is stored and called after this loop has ended.
  for (const test::EntryKind& kind : test::entryKinds()) {
    cases.push_back(
        {kind.name,
         [kind](const std::string& dir, std::string& why) {
           return test::makeEntry(dir + "/USERS.DAT", kind.entry, "records",
                                  why);
         },
         test::readable(kind.entry), "records"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    const std::string dir = tmp.path() + "/mwork";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    std::string why;
    if (!c.make(dir, why)) {
      // A skipped case has to say why; a setup that fails without a reason counts as a test
      // failure.
      EXPECT_FALSE(why.empty()) << "could not set up the case";
      std::cout << "[ SKIPPED  ] " << c.name << ": " << why << "\n";
      continue;
    }
    const auto env = fakeEnvironment({{"DOORMAN_DRIVE_C", tmp.path()}});
    const std::string dosPath = "C:\\MWORK\\USERS.DAT";
    const auto before = entries(dir);
    // The mode that never writes has to go first. After the real one, a created file would already
    // be there and the missing case would no longer be tested.
    HostFiles never(env, HostFiles::Creation::kNever);
    const SharedOutcome dry = openSharedOnce(never, dosPath);
    EXPECT_EQ(entries(dir), before) << "the mode that never writes wrote";
    HostFiles real(env);
    const SharedOutcome done = openSharedOnce(real, dosPath);
    // Compares the message as well as success, so the dry run must fail in the same words as the
    // real open.
    EXPECT_EQ(dry, done);
    EXPECT_EQ(done.opened, c.opens) << done.text;
    if (c.opens) {
      EXPECT_EQ(done.text, c.bytes);
    }
    const bool created = entries(dir) != before;
    // wouldCreate must hold one entry exactly when the real open added one: for "missing" the
    // listing goes from nothing to USERS.DAT, so 1 is expected; for "in another case" it stays the
    // same, so 0.
    EXPECT_EQ(never.wouldCreate().size(), created ? 1u : 0u);
    ::chmod(dir.c_str(), 0755);
  }
}

TEST_F(HostFilesTest, OpenSharedLeavesAnExistingFileUntouched) {
  const std::string path = root_ + "/Bbs/Sys/mwork/users.dat";
  // Sets access and modification time to a fixed moment long past. A write just after SetUp could
  // otherwise fall within the same second and go unnoticed.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  HostFiles host = files();
  {
    // The inner block closes the file before stat, so that a change made on closing would show as
    // well.
    auto file = host.openShared("C:\\BBS\\SYS\\MWORK\\USERS.DAT");
    EXPECT_EQ(file->size(), 18u);
    EXPECT_EQ(readAll(*file), "existing user data");
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_size, 18);
  EXPECT_EQ(entries(root_ + "/Bbs/Sys/mwork"),
            std::set<std::string>{"users.dat"});
}

TEST_F(HostFilesTest, OpenSharedReadsAFileAnotherProgramHoldsLocked) {
  const std::string path = root_ + "/Bbs/Sys/mwork/users.dat";
  // The child reports on ready once it has tried to lock; the parent ends the wait by closing its
  // end of release.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other program: holds the file open for writing, with a POSIX
    // write lock and a flock, until told to let go.
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(path.c_str(), O_RDWR);
    // Zero start and length, counted from SEEK_SET, cover the whole file however long it grows.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Both calls fail rather than wait when the lock is taken, so the child always gets to send
    // its answer.
    const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 &&
                        ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const char answer = locked ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = ::write(ready[1], &answer, 1);
    char byte;
    // Nothing is ever written to this pipe. The read returns when the parent closes the last write
    // end, which is why the child closed its own copy first.
    n = ::read(release[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char answer = 0;
  // The parent has closed its copy of the write end, so a child that dies early gives end of file
  // here instead of a hang.
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);

  std::string bytes;
  // The failure is only noted, because an assertion that left the test here would skip releasing
  // and reaping the child.
  bool threw = false;
  struct flock probe {};
  // Asks whether a read lock could be placed. Only another process's write lock stands in its way,
  // and F_GETLK then overwrites probe with that lock's type and owner.
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  try {
    HostFiles host = files();
    auto file = host.openShared("C:\\BBS\\SYS\\MWORK\\USERS.DAT");
    bytes = readAll(*file);
    // The lock was really held while the file was read.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::fcntl(fd, F_GETLK, &probe);
    ::close(fd);
  } catch (const Failure&) {
    threw = true;
  }
  ::close(release[1]);
  int status = 0;
  ::waitpid(child, &status, 0);

  // Checked after the child has been reaped. If it never got its locks, the results below would
  // prove nothing.
  ASSERT_EQ(answer, 'y');
  EXPECT_FALSE(threw);
  EXPECT_EQ(bytes, "existing user data");
  EXPECT_EQ(probe.l_type, F_WRLCK);
  EXPECT_EQ(probe.l_pid, child);
}

}  // namespace
}  // namespace doorman

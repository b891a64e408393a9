// The host's files on Windows, on temporary trees: names matched without
// regard to case in the PC's character set, only ordinary files (no
// directory, hidden or system entry), drives mapped or real, and the user
// file shared deny-none, created when missing.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "door/failure.h"
#include "platform/host_files.h"
#include "platform/wide_text-win32.h"
#include "support/fake_environment.h"
#include "support/read_input.h"
#include "support/temp_dir.h"

namespace doorman {
namespace {

using test::fakeEnvironment;
using test::readAll;
using test::TempDir;

// A failed ASSERT leaves only this helper: the test is marked as failed, but its caller runs on.
void setAttributes(const std::string& path, DWORD attributes) {
  ASSERT_TRUE(::SetFileAttributesW(widenUtf8(path).c_str(), attributes))
      << path;
}

// The names in `directory`, as stored.
std::vector<std::string> entries(const std::string& directory) {
  // The search does not filter by attribute, so hidden and system entries and directories are
  // listed as well. The tests rely on this to notice anything that was made, whatever its kind.
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  const HANDLE search =
      ::FindFirstFileW(widenUtf8(directory + "\\*").c_str(), &data);
  // A directory that cannot be searched gives the same empty list as one without entries.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = narrowUtf8(data.cFileName);
    // The search also reports the directory itself and its parent, which would keep an empty
    // directory from looking empty.
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileW(search, &data));
  ::FindClose(search);
  return names;
}

// C:\ is the temporary directory:
//   Bbs\Disp\   25.ans  Welcome.Txt  Caf<e-acute>.ANS  Hidden.Ans (hidden)
//               System.Ans (system)  Old.Ans (read-only)  DirName.Ans\ .
//   Bbs\mwork\  (empty)
class HostFilesWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.write("Bbs\\Disp\\25.ans", "lower");
    tmp_.write("Bbs\\Disp\\Welcome.Txt", "Hello, caller!\r\n");
    // The name is UTF-8 here (C3 A9 is e-acute) and is widened for the call, so the stored name
    // does not depend on the system's code page. CREATE_NEW makes the call fail if the name is
    // already there.
    const HANDLE accent = ::CreateFileW(
        widenUtf8(at("Bbs\\Disp\\Caf\xC3\xA9.ANS")).c_str(), GENERIC_WRITE, 0,
        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(accent, INVALID_HANDLE_VALUE);
    ::CloseHandle(accent);
    // write() returns the path of the file it made, which goes straight on to setAttributes(). The
    // attribute comes after the content because a read-only file could not be opened for writing.
    setAttributes(tmp_.write("Bbs\\Disp\\Hidden.Ans", "hidden"),
                  FILE_ATTRIBUTE_HIDDEN);
    setAttributes(tmp_.write("Bbs\\Disp\\System.Ans", "system"),
                  FILE_ATTRIBUTE_SYSTEM);
    setAttributes(tmp_.write("Bbs\\Disp\\Old.Ans", "old"),
                  FILE_ATTRIBUTE_READONLY);
    tmp_.mkdir("Bbs\\Disp\\DirName.Ans");
    tmp_.mkdir("Bbs\\mwork");
  }

  // Maps drive C to the temporary directory, so C:\BBS\DISP in a test is Bbs\Disp in the tree.
  // Each call makes a new HostFiles over the same files.
  HostFiles files(HostFiles::Creation creation = HostFiles::Creation::kCreate) {
    return HostFiles(fakeEnvironment({{"DOORMAN_DRIVE_C", tmp_.path()}}),
                     creation);
  }

  // A path under the tree (UTF-8).
  std::string at(const std::string& relative) const {
    return tmp_.path() + "\\" + relative;
  }

  TempDir tmp_;
};

// The expected name is the one stored on disk, not the one asked for; an empty string means that
// no ordinary file was found. Besides case, the paths vary in slashes, doubled separators and dot
// steps. The last cases go through a missing directory, use a file as a directory, and end at a
// directory.
TEST_F(HostFilesWin32, FindFileMatchesOrdinaryFilesWithoutRegardToCase) {
  const struct {
    std::string path;
    std::string found;
  } cases[] = {
      {"C:\\BBS\\DISP\\25.ANS", "25.ans"},
      {"C:\\bbs\\disp\\welcome.txt", "Welcome.Txt"},
      {"C:/BBS//DISP/WELCOME.TXT", "Welcome.Txt"},
      {"C:\\BBS\\DISP\\..\\DISP\\.\\WELCOME.TXT", "Welcome.Txt"},
      // The PC's bytes: 0x90 is E-acute, 0x82 e-acute.
      {"C:\\BBS\\DISP\\CAF\x90.ANS", "Caf\x82.ANS"},
      {"C:\\BBS\\DISP\\OLD.ANS", "Old.Ans"},  // read-only is ordinary
      {"C:\\BBS\\DISP\\HIDDEN.ANS", ""},
      {"C:\\BBS\\DISP\\SYSTEM.ANS", ""},
      {"C:\\BBS\\DISP\\DIRNAME.ANS", ""},
      {"C:\\BBS\\DISP\\99.ANS", ""},
      {"C:\\BBS\\NOPE\\25.ANS", ""},
      {"C:\\BBS\\DISP\\25.ANS\\25.ANS", ""},
      {"C:\\BBS\\DISP\\.", ""},
  };
  // One HostFiles answers all the cases, so a miss in one must not disturb the next.
  HostFiles host = files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(host.findFile(c.path), c.found);
  }
}

// The fixture's tree plays no part here: no drive is mapped to it, and the lookups go to the
// system's own Windows directory.
TEST_F(HostFilesWin32, AnUnmappedDriveIsTheRealOne) {
  HostFiles host(fakeEnvironment({}));
  EXPECT_EQ(host.findFile("C:\\WINDOWS\\WIN.INI"), "win.ini");
  EXPECT_EQ(host.findFile("C:\\WINDOWS\\NONE.INI"), "");
  // A drive that is not there holds nothing, and asks nobody.
  EXPECT_EQ(host.findFile("Q:\\BBS\\ZARNEX.SYS"), "");
  // Mapped and empty is the real drive too.
  HostFiles empty(fakeEnvironment({{"DOORMAN_DRIVE_C", ""}}));
  EXPECT_EQ(empty.findFile("C:\\WINDOWS\\WIN.INI"), "win.ini");
  // The directory comes back as a path that can itself be given to findFile() once a separator and
  // a name are added.
  const std::optional<std::string> dir = host.hostDirectory("C:\\WINDOWS\\");
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(host.findFile(*dir + "\\WIN.INI"), "win.ini");
}

// A name that can't be a file's is an error, unlike a missing file, for which findFile() returns
// an empty string. The cases are wildcards, a forbidden character, a path that ends in a
// separator, a bare drive and no path at all.
TEST_F(HostFilesWin32, BadNamesFail) {
  HostFiles host = files();
  for (const std::string path :
       {"C:\\BBS\\DISP\\*.ANS", "C:\\BBS\\DISP\\25.AN?", "C:\\BBS\\DISP\\A<B",
        "C:\\BBS\\DISP\\", "C:", ""}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(host.findFile(path), Failure);
    EXPECT_THROW(host.openShared(path), Failure);
  }
}

TEST_F(HostFilesWin32, OpenReadReadsInOrderAndAtOffsets) {
  HostFiles host = files();
  auto file = host.openRead("C:\\BBS\\DISP\\WELCOME.TXT");
  // "Hello, caller!" is 14 bytes and the line end 2 more. The offsets below follow from this:
  // "caller" starts at 7, and from 14 only the 2 bytes of the line end are left.
  EXPECT_EQ(file->size(), 16u);
  char buffer[32] = {};
  // An offset read leaves the sequential position alone.
  EXPECT_EQ(file->readAt(7, buffer, 6), 6u);
  EXPECT_EQ(std::string(buffer, 6), "caller");
  EXPECT_EQ(readAll(*file), "Hello, caller!\r\n");
  // At the end of the file read() returns 0 and does not throw.
  EXPECT_EQ(file->read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(file->readAt(14, buffer, sizeof buffer), 2u);
  EXPECT_EQ(file->readAt(16, buffer, sizeof buffer), 0u);
  // The largest offset there is: adding the buffer's size to it would wrap round to a small
  // number, yet the answer must be 0 bytes, as for any place past the end.
  EXPECT_EQ(file->readAt(~std::uint64_t{0}, buffer, sizeof buffer), 0u);
  EXPECT_EQ(readAll(*host.openRead("C:\\BBS\\DISP\\OLD.ANS")), "old");
  // What findFile() reports as an empty name, openRead() refuses with Failure.
  for (const char* refused :
       {"C:\\BBS\\DISP\\HIDDEN.ANS", "C:\\BBS\\DISP\\SYSTEM.ANS",
        "C:\\BBS\\DISP\\DIRNAME.ANS", "C:\\BBS\\DISP\\99.ANS"}) {
    EXPECT_THROW(host.openRead(refused), Failure) << refused;
  }
}

TEST_F(HostFilesWin32, OpenSharedCreatesAMissingFileEmptyUnderItsName) {
  HostFiles host = files();
  // This handle is still open when the file is opened a second time below, so the two must be able
  // to stand side by side.
  auto file = host.openShared("C:\\BBS\\MWORK\\USERS.DAT");
  EXPECT_EQ(file->size(), 0u);
  EXPECT_EQ(readAll(*file), "");
  EXPECT_EQ(entries(at("Bbs\\mwork")), std::vector<std::string>{"USERS.DAT"});
  // Found again whatever the case; nothing more is made.
  auto again = host.openShared("C:\\BBS\\MWORK\\users.dat");
  EXPECT_EQ(entries(at("Bbs\\mwork")), std::vector<std::string>{"USERS.DAT"});
  // No directory, no file.
  EXPECT_THROW(host.openShared("C:\\BBS\\NOWORK\\USERS.DAT"), Failure);
}

TEST_F(HostFilesWin32, OpenSharedRefusesWhatStandsUnderTheName) {
  // A hidden or system file or a directory already has the name, so it is neither opened as the
  // user file nor treated as missing. Both creation modes must refuse it, and the directory must
  // list the same entries afterwards.
  for (const char* name : {"HIDDEN.ANS", "SYSTEM.ANS", "DIRNAME.ANS"}) {
    SCOPED_TRACE(name);
    const auto before = entries(at("Bbs\\Disp"));
    HostFiles never = files(HostFiles::Creation::kNever);
    EXPECT_THROW(never.openShared(std::string("C:\\BBS\\DISP\\") + name),
                 Failure);
    HostFiles real = files();
    EXPECT_THROW(real.openShared(std::string("C:\\BBS\\DISP\\") + name),
                 Failure);
    EXPECT_EQ(entries(at("Bbs\\Disp")), before);
  }
}

// The caller gets an empty file to read, while wouldCreate() records the path as it was asked for
// and the disk stays as it was.
TEST_F(HostFilesWin32, NeverCreatingReadsAMissingFileAsEmpty) {
  HostFiles never = files(HostFiles::Creation::kNever);
  auto file = never.openShared("C:\\BBS\\MWORK\\USERS.DAT");
  EXPECT_EQ(file->size(), 0u);
  EXPECT_EQ(never.wouldCreate(),
            std::vector<std::string>{"C:\\BBS\\MWORK\\USERS.DAT"});
  EXPECT_TRUE(entries(at("Bbs\\mwork")).empty());
}

// Another program's handle on the user file, with the sharing it allows.
HANDLE holdFile(const std::string& path, DWORD access, DWORD share) {
  // OPEN_EXISTING never makes the file, so a wrong path shows as INVALID_HANDLE_VALUE and not as a
  // new empty file.
  return ::CreateFileW(widenUtf8(path).c_str(), access, share, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(HostFilesWin32, TheUserFileIsSharedWithEveryAccess) {
  const std::string path = tmp_.write("Bbs\\mwork\\USERS.DAT", "records");
  // Windows checks sharing both ways: a new handle must allow the access that open handles have,
  // and they must allow the access it asks for. With everything shared on this side, only the
  // door's own sharing can make the writer fail.
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HostFiles host = files();
  {
    // The door's handle denies nobody: another program opens the file for
    // writing after it and writes, and the door reads what it wrote.
    auto file = host.openShared("C:\\BBS\\MWORK\\USERS.DAT");
    const HANDLE writer = holdFile(path, GENERIC_WRITE, all);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << ::GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(writer, "RECORDS", 7, &written, nullptr));
    ::CloseHandle(writer);
    // The door's handle was opened before the write, so these bytes show that it reads the file's
    // present content and not a copy from when it was opened.
    char buffer[8] = {};
    EXPECT_EQ(file->readAt(0, buffer, 7), 7u);
    EXPECT_EQ(std::string(buffer, 7), "RECORDS");
  }
  const struct {
    const char* name;
    DWORD access;
    DWORD share;
    bool opens;
  } holders[] = {
      {"a reader that shares everything", GENERIC_READ, all, true},
      // The door asks for read-write, write-only, then read-only.
      {"a writer that lets others only read", GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ, true},
      {"a holder that shares nothing", GENERIC_READ, 0, false},
  };
  // Here the other program comes first and the door second. The writer shares only reading, so the
  // door's first two requests are refused and the third succeeds; with nothing shared, all three
  // fail. The expected text is in capitals because the block above overwrote "records".
  for (const auto& h : holders) {
    SCOPED_TRACE(h.name);
    const HANDLE held = holdFile(path, h.access, h.share);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << ::GetLastError();
    if (h.opens) {
      auto file = host.openShared("C:\\BBS\\MWORK\\USERS.DAT");
      EXPECT_EQ(readAll(*file), "RECORDS");
    } else {
      EXPECT_THROW(host.openShared("C:\\BBS\\MWORK\\USERS.DAT"), Failure);
    }
    ::CloseHandle(held);
  }
}

TEST_F(HostFilesWin32, OpeningTheUserFileChangesNothing) {
  const std::string path = tmp_.write("Bbs\\mwork\\users.dat", "data");
  // The attribute makes Windows refuse write access, so the door can open the file only for
  // reading.
  setAttributes(path, FILE_ATTRIBUTE_READONLY);  // read-only: falls back
  FILETIME before{};
  {
    // The handle is closed again before the door opens the file, so that its limited sharing plays
    // no part. Only the last write time is fetched, as reading alone may change the time of last
    // access.
    const HANDLE h = holdFile(path, GENERIC_READ, FILE_SHARE_READ);
    ::GetFileTime(h, nullptr, nullptr, &before);
    ::CloseHandle(h);
  }
  HostFiles host = files();
  EXPECT_EQ(readAll(*host.openShared("C:\\BBS\\MWORK\\USERS.DAT")), "data");
  FILETIME after{};
  const HANDLE h = holdFile(path, GENERIC_READ, FILE_SHARE_READ);
  ::GetFileTime(h, nullptr, nullptr, &after);
  ::CloseHandle(h);
  // Zero means equal times: opening and reading did not count as a write.
  EXPECT_EQ(::CompareFileTime(&before, &after), 0);
  EXPECT_EQ(test::readFileBytes(path), "data");
}

}  // namespace
}  // namespace doorman

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "door/failure.h"
#include "platform/host_entries.h"
#include "platform/host_files.h"

namespace doorman {

namespace host_entries {

namespace {

std::string describeErrno(const std::string& what, int error) {
  return what + ": " + std::system_category().message(error);
}

class HostFile : public InputFile {
 public:
  HostFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~HostFile() override { ::close(fd_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  std::size_t read(char* buffer, std::size_t n) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) {
        throw Failure(describeErrno("cannot read " + path_, errno));
      }
    }
  }

  std::size_t readAt(std::uint64_t offset, char* buffer,
                     std::size_t n) override {
    // Offsets beyond what off_t holds lie past the end of any file.
    constexpr auto kMaxOffset =
        static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    std::size_t total = 0;
    while (total < n && offset <= kMaxOffset) {
      const ssize_t got =
          ::pread(fd_, buffer + total, n - total, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw Failure(describeErrno("cannot read " + path_, errno));
      }
      if (got == 0) break;
      total += static_cast<std::size_t>(got);
      offset += static_cast<std::uint64_t>(got);
    }
    return total;
  }

  std::uint64_t size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      throw Failure(describeErrno("cannot look at " + path_, errno));
    }
    return static_cast<std::uint64_t>(st.st_size);
  }

 private:
  int fd_;
  std::string path_;
};

// Takes over a descriptor opened with O_NONBLOCK: it must be a regular file
// (a FIFO or device put in the file's place is refused without waiting on
// it); then reads block as usual.
std::unique_ptr<InputFile> adoptRegular(int fd, const std::string& path) {
  auto file = std::make_unique<HostFile>(fd, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    throw Failure(describeErrno("cannot look at " + path, errno));
  }
  if (!S_ISREG(st.st_mode)) throw Failure(path + " is not an ordinary file");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throw Failure(describeErrno("cannot set up " + path, errno));
  }
  return file;
}

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

std::unique_ptr<InputFile> openRegular(const std::string& path) {
  const int fd = ::open(path.c_str(), kReadFlags);
  if (fd < 0) throw Failure(describeErrno("cannot open " + path, errno));
  return adoptRegular(fd, path);
}

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// Whether the entry (following symbolic links) is of the kind sought.
bool isKind(const std::string& path, Kind kind) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return kind == Kind::kDirectory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// The stored names in `directory` equal to `name` ignoring case, other than
// `name` itself, in byte order. An unreadable directory has none.
std::vector<std::string> caseVariants(const std::string& directory,
                                      const std::string& name) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view stored = entry->d_name;
    if (stored != name && equalIgnoringCase(stored, name)) {
      names.emplace_back(stored);
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string join(const std::string& directory, const std::string& hostName) {
  if (directory.empty() || directory.back() == '/') return directory + hostName;
  return directory + "/" + hostName;
}

std::string hostName(std::string_view dosName) { return std::string(dosName); }

std::optional<Entry> lookUp(const std::string& directory,
                            std::string_view dosName, Kind kind) {
  const std::string name(dosName);
  if (kind == Kind::kOrdinaryFile && name.front() == '.') return std::nullopt;
  if (isKind(join(directory, name), kind)) return Entry{name, name};
  for (const std::string& stored : caseVariants(directory, name)) {
    if (isKind(join(directory, stored), kind)) return Entry{stored, stored};
  }
  return std::nullopt;
}

// Both are opened read-only: the door never writes a file.
std::unique_ptr<InputFile> openFile(const std::string& path, bool) {
  return openRegular(path);
}

// O_EXCL refuses even a symbolic link that leads nowhere, so one counts as
// standing there. Both modes decide by this, so the one that never writes
// says what the other does; neither opens what it finds (a device could
// answer an open).
void checkCreatable(const std::string& directory, const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) {
        throw Failure(path + " is a symbolic link that leads nowhere");
      }
      throw Failure(describeErrno("cannot open " + path, errno));
    }
    throw Failure(path + " is not an ordinary file");
  }
  if (errno != ENOENT) {
    throw Failure(describeErrno("cannot look at " + path, errno));
  }
  if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    throw Failure(describeErrno("cannot create " + path, errno));
  }
}

std::unique_ptr<InputFile> createFile(const std::string& path) {
  // Created and opened in one step, asking only for read access: the new
  // file is empty, so nothing needs writing.
  const int fd = ::open(path.c_str(), kReadFlags | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) return adoptRegular(fd, path);
  if (errno == EEXIST) return openRegular(path);  // another creator won
  throw Failure(describeErrno("cannot create " + path, errno));
}

}  // namespace host_entries

std::string HostFiles::baseDirectory(const DosPath& path) const {
  if (path.drive) {
    const std::string variable = std::string("DOORMAN_DRIVE_") + *path.drive;
    std::optional<std::string> value = env_(variable);
    if (!value || value->empty()) {
      throw Failure(std::string("no drive ") + *path.drive + ": (" + variable +
                    " is not set)");
    }
    return *value;
  }
  return path.absolute ? "/" : ".";
}

}  // namespace doorman

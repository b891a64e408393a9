/*
 * Makes one file system entry of a chosen kind at a path, through a switch that turns each kind
 * into a short chain of system calls. Most link kinds first make a target next to the link, under
 * a name derived from the link's own, and then the link itself; the dangling kind leaves the
 * target out. The first step that fails ends the chain with false, and whatever an earlier step
 * made stays on disk.
 */
#include "support/entry_kinds.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace doorman::test {

namespace {

bool writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return out.good();
}

bool bindSocket(const std::string& path) {
  sockaddr_un address{};
  // The terminating zero must fit too, so a path exactly as long as sun_path is refused; with
  // Linux's 108 bytes the longest accepted path has 107 characters.
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Binding creates the entry, and closing the descriptor does not remove it, so the name stays
  // with nobody listening.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address),
                            sizeof address) == 0;
  ::close(fd);
  return bound;
}

// The target of a link at `path`: beside it, hidden.
std::string targetOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "/t/a" gives "/t/.target-of-a". Without a slash, npos + 1 wraps to 0, so "a" gives
  // ".target-of-a".
  return path.substr(0, slash + 1) + ".target-of-" + path.substr(slash + 1);
}

}  // namespace

const std::vector<EntryKind>& entryKinds() {
  static const std::vector<EntryKind> kinds = {
      {Entry::kOrdinary, "an ordinary file"},
      {Entry::kReadOnly, "a read-only file"},
      {Entry::kUnreadable, "a file that cannot be read"},
      {Entry::kDirectory, "a directory"},
      {Entry::kFifo, "a FIFO"},
      {Entry::kSocket, "a socket"},
      {Entry::kDevice, "a device"},
      {Entry::kLinkToFile, "a symbolic link to a file"},
      {Entry::kLinkToDirectory, "a symbolic link to a directory"},
      {Entry::kLinkToFifo, "a symbolic link to a FIFO"},
      {Entry::kLinkToSocket, "a symbolic link to a socket"},
      {Entry::kLinkToDevice, "a symbolic link to a device"},
      {Entry::kDanglingLink, "a symbolic link to nothing"},
  };
  return kinds;
}

bool readable(Entry kind) {
  return kind == Entry::kOrdinary || kind == Entry::kReadOnly ||
         kind == Entry::kLinkToFile;
}

bool makeEntry(const std::string& path, Entry kind, const std::string& bytes,
               std::string& why) {
  const bool root = ::geteuid() == 0;
  switch (kind) {
    case Entry::kOrdinary:
      return writeBytes(path, bytes);
    case Entry::kReadOnly:
      // The mode changes only after the bytes are in, since a file already at 0444 could not be
      // opened for writing by an ordinary user.
      return writeBytes(path, bytes) && ::chmod(path.c_str(), 0444) == 0;
    case Entry::kUnreadable:
      if (root) {
        why = "root reads any file";
        return false;
      }
      return writeBytes(path, bytes) && ::chmod(path.c_str(), 0) == 0;
    case Entry::kDirectory:
      return ::mkdir(path.c_str(), 0755) == 0;
    case Entry::kFifo:
      return ::mkfifo(path.c_str(), 0644) == 0;
    case Entry::kSocket:
      return bindSocket(path);
    case Entry::kDevice:
      // Only this case and the unreadable one set `why`; other failures leave it as the caller
      // passed it.
      if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        why = "this process cannot make a device node";
        return false;
      }
      return true;
    case Entry::kLinkToFile:
      return writeBytes(targetOf(path), bytes) &&
             ::symlink(targetOf(path).c_str(), path.c_str()) == 0;
    case Entry::kLinkToDirectory:
      return ::mkdir(targetOf(path).c_str(), 0755) == 0 &&
             ::symlink(targetOf(path).c_str(), path.c_str()) == 0;
    case Entry::kLinkToFifo:
      return ::mkfifo(targetOf(path).c_str(), 0644) == 0 &&
             ::symlink(targetOf(path).c_str(), path.c_str()) == 0;
    case Entry::kLinkToSocket:
      return bindSocket(targetOf(path)) &&
             ::symlink(targetOf(path).c_str(), path.c_str()) == 0;
    case Entry::kLinkToDevice:
      // The system's own device serves as the target, so this kind needs no right to make device
      // nodes.
      return ::symlink("/dev/null", path.c_str()) == 0;
    case Entry::kDanglingLink:
      return ::symlink(targetOf(path).c_str(), path.c_str()) == 0;
  }
  return false;
}

}  // namespace doorman::test

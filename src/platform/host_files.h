// The host's file system behind DOS-style paths, the same on every system
// but for what the comments say of Linux and Windows.
//
// "X:" at the start names the drive's directory: on Linux the directory in
// DOORMAN_DRIVE_X (an unset or empty variable: no such drive, a failure);
// on Windows the one in DOORMAN_DRIVE_X when it is set and not empty, else
// the real drive X:. Any other path is a host path, absolute when it
// starts with a separator (on Windows: from the root of the current
// drive), else relative to the working directory. The command line comes
// upper-cased, so every component is matched against the real entries
// without regard to case. "." and ".." are taken as they are.
//
// On Linux a name is matched without regard to ASCII case: an exact match
// wins, else the first match in byte order of the stored names. Ordinary
// files are regular files and symbolic links to them; names that begin
// with "." never match.
//
// On Windows the names are the PC's bytes (code page 437), each byte the
// UTF-16 character of its glyph (platform/cp437.h; ASCII is ASCII), and
// the system matches them without regard to case (FindFirstFileW), a
// short 8.3 name too. Ordinary files are the entries that are neither
// directories nor hidden nor system files (the attributes are the DOS
// ones). A stored name answers in the PC's bytes; one that code page 437
// cannot spell answers by its short name, and without one it does not
// match. Host paths (DOORMAN_DRIVE_X, hostDirectory) are UTF-8.
//
// Files are never locked, and read only: on Linux opened read-only; on
// Windows shared with every access (deny-none).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/io/files.h"
#include "platform/dos_path.h"
#include "platform/environment.h"

namespace doorman {

class HostFiles : public Files {
 public:
  // kNever: nothing is ever created; a file openShared would create reads
  // as empty and its path is noted in wouldCreate().
  enum class Creation { kCreate, kNever };

  explicit HostFiles(Environment env, Creation creation = Creation::kCreate);

  std::string findFile(std::string_view dosPath) override;
  std::unique_ptr<InputFile> openRead(std::string_view dosPath) override;
  // The file is found as findFile finds it; when there is none, it is
  // created empty under the name exactly as the path gives it, and opened.
  // Anything else under that exact name is a failure (on Linux a
  // directory, a FIFO, a socket, a device, a symbolic link to one or to
  // nothing; on Windows a directory, a hidden or a system file), and so is
  // a directory that takes no new entry (Linux; on Windows the creation
  // itself fails there); Creation::kNever fails the same way and creates
  // nothing. On Linux the file is opened read-only and created with mode
  // 0644 less the umask. On Windows it is opened, or created, asking for
  // read-write access, then write-only, then read-only, whichever the
  // system grants first.
  std::unique_ptr<InputFile> openShared(std::string_view dosPath) override;
  // The host directory that a DOS directory path (ending in "\") names, or
  // empty when a directory on the way is missing. A bad drive is a failure.
  std::optional<std::string> hostDirectory(std::string_view dosDir) const;
  // The DOS paths of the files not created under Creation::kNever.
  const std::vector<std::string>& wouldCreate() const { return wouldCreate_; }

 private:
  // A path split into the host directory it names and the file name part
  // as given; directoryFound is false when a directory on the way is
  // missing.
  struct Target {
    std::string directory;
    bool directoryFound = false;
    std::string fileName;
  };

  Target resolve(std::string_view dosPath) const;
  // Resolves into `target` (a missing directory is a failure) and answers
  // the host path of the ordinary file the path names, if there is one.
  std::optional<std::string> storedPath(std::string_view dosPath,
                                        Target& target) const;
  // Each system's: the directory a path starts from.
  std::string baseDirectory(const DosPath& path) const;

  Environment env_;
  Creation creation_;
  std::vector<std::string> wouldCreate_;
};

}  // namespace doorman

// The host's file system behind DOS-style paths. "X:" at the start names the
// directory in DOORMAN_DRIVE_X (an unset or empty variable: no such drive, a
// failure); any other path is a host path, absolute when it starts with a
// separator, else relative to the working directory. The command line comes
// upper-cased, so every component is matched against the real entries
// without regard to ASCII case: an exact match wins, else the first match in
// byte order of the stored names. "." and ".." are taken as they are.
// Ordinary files are regular files and symbolic links to them; names that
// begin with "." never match. Files are opened read-only and never locked.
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
  // The file is found case-insensitively; when there is none, it is created
  // empty (mode 0644 less the umask) under the name exactly as the path gives
  // it, and opened read-only. Anything else under that exact name (a
  // directory, a FIFO, a socket, a device, a symbolic link to one or to
  // nothing) is a failure, and so is a directory that takes no new entry;
  // Creation::kNever fails the same way and creates nothing.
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
  // the stored name of the ordinary file the path names, if there is one.
  std::optional<std::string> storedName(std::string_view dosPath,
                                        Target& target) const;
  std::string baseDirectory(const DosPath& path) const;

  Environment env_;
  Creation creation_;
  std::vector<std::string> wouldCreate_;
};

}  // namespace doorman

// What each system's file system gives HostFiles (platform/host_files.h),
// whose lookup is shared (host_files.cpp): defined in host_files-posix.cpp
// and host_files-win32.cpp. Paths and names given here are the host's
// (bytes on Linux, UTF-8 on Windows) unless named DOS ones. Every
// operation that cannot be done throws Failure.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "door/io/files.h"

namespace doorman::host_entries {

enum class Kind { kDirectory, kOrdinaryFile };

// An entry found in a directory: its name on the host and as the door
// answers it.
struct Entry {
  std::string hostName;
  std::string dosName;
};

// `directory` and a name in it.
std::string join(const std::string& directory, const std::string& hostName);
// The host's name for a DOS name, for a file to be created.
std::string hostName(std::string_view dosName);
// The entry of `kind` that `dosName` matches in `directory`; nothing in a
// missing or unreadable directory.
std::optional<Entry> lookUp(const std::string& directory,
                            std::string_view dosName, Kind kind);
// Opens the ordinary file at `path` (found by lookUp) as openRead, or as
// openShared when `shared`, opens it.
std::unique_ptr<InputFile> openFile(const std::string& path, bool shared);
// Where no ordinary file of the name was found, whether openShared may
// create one at `path`: only when nothing stands under that name (and, on
// Linux, the directory takes new entries). Otherwise throws the failure
// the door meets there. Opens nothing.
void checkCreatable(const std::string& directory, const std::string& path);
// Creates the file at `path` empty and opens it as openFile(path, true);
// one that another program created meanwhile is opened as it is.
std::unique_ptr<InputFile> createFile(const std::string& path);

// A file that is not there, read as empty.
class EmptyFile : public InputFile {
 public:
  std::size_t read(char*, std::size_t) override { return 0; }
  std::size_t readAt(std::uint64_t, char*, std::size_t) override { return 0; }
  std::uint64_t size() override { return 0; }
};

}  // namespace doorman::host_entries

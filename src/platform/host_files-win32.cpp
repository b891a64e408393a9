#include <windows.h>

#include <climits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "door/failure.h"
#include "platform/host_entries.h"
#include "platform/host_files.h"
#include "platform/wide_text-win32.h"

namespace doorman {

namespace host_entries {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE |
                            FILE_SHARE_DELETE;

std::string describeError(const std::string& what, DWORD error) {
  return what + ": " + std::system_category().message(static_cast<int>(error));
}

class HostFile : public InputFile {
 public:
  HostFile(HANDLE handle, std::string path)
      : handle_(handle), path_(std::move(path)) {}
  ~HostFile() override { ::CloseHandle(handle_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // Reads at the file's own position, kept here: readAt reads at an
  // offset too, which moves the system's.
  std::size_t read(char* buffer, std::size_t n) override {
    const std::size_t got = readOnce(position_, buffer, n);
    position_ += got;
    return got;
  }

  std::size_t readAt(std::uint64_t offset, char* buffer,
                     std::size_t n) override {
    std::size_t total = 0;
    while (total < n) {
      const std::size_t got = readOnce(offset, buffer + total, n - total);
      if (got == 0) break;
      total += got;
      offset += got;
    }
    return total;
  }

  std::uint64_t size() override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) {
      throw Failure(describeError("cannot look at " + path_, ::GetLastError()));
    }
    return static_cast<std::uint64_t>(size.QuadPart);
  }

 private:
  // One ReadFile at `offset`; 0 at or past the end.
  std::size_t readOnce(std::uint64_t offset, char* buffer, std::size_t n) {
    // Offsets beyond what a LONGLONG holds lie past the end of any file.
    if (n == 0 || offset > static_cast<std::uint64_t>(LLONG_MAX)) return 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD ask = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer, ask, &got, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) return 0;
      throw Failure(describeError("cannot read " + path_, error));
    }
    return got;
  }

  HANDLE handle_;
  std::string path_;
  std::uint64_t position_ = 0;
};

// Takes over a handle that CreateFileW gave: it must be a file on a disk
// (not a device that answers to a file's name, as CON or a COM port do).
std::unique_ptr<InputFile> adopt(HANDLE handle, const std::string& path) {
  auto file = std::make_unique<HostFile>(handle, path);
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    throw Failure(path + " is not an ordinary file");
  }
  return file;
}

// Opens `path` with `disposition`, asking for read-write access, then
// write-only, then read-only (only read-only unless `shared`), sharing
// every access with other programs. INVALID_HANDLE_VALUE with the last
// refusal's error in GetLastError when none is granted.
HANDLE openWide(const std::string& path, DWORD disposition, bool shared) {
  const std::wstring wide = widenUtf8(path);
  const DWORD sharedAccess[] = {GENERIC_READ | GENERIC_WRITE, GENERIC_WRITE,
                                GENERIC_READ};
  const DWORD readOnly[] = {GENERIC_READ};
  const DWORD* access = shared ? sharedAccess : readOnly;
  const int count = shared ? 3 : 1;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int i = 0; i < count && handle == INVALID_HANDLE_VALUE; ++i) {
    handle = ::CreateFileW(wide.c_str(), access[i], kShareAll, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = ::GetLastError();
    // Only a refused access is asked again with less.
    if (handle == INVALID_HANDLE_VALUE && error != ERROR_ACCESS_DENIED &&
        error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION &&
        error != ERROR_WRITE_PROTECT) {
      break;
    }
  }
  return handle;
}

bool ordinary(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                        FILE_ATTRIBUTE_SYSTEM)) == 0;
}

bool isKind(DWORD attributes, Kind kind) {
  return kind == Kind::kDirectory
             ? (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
             : ordinary(attributes);
}

// The name a found entry answers in the PC's bytes: its own, else its
// short name; nothing when code page 437 can spell neither.
std::optional<std::string> dosNameOf(const WIN32_FIND_DATAW& data) {
  if (auto name = narrowPc(data.cFileName)) return name;
  if (data.cAlternateFileName[0] != L'\0') {
    return narrowPc(data.cAlternateFileName);
  }
  return std::nullopt;
}

bool sameIgnoringCase(const wchar_t* a, const std::wstring& b) {
  return ::CompareStringOrdinal(a, -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::string join(const std::string& directory, const std::string& hostName) {
  if (directory.empty()) return hostName;
  const char last = directory.back();
  if (last == '\\' || last == '/' || last == ':') return directory + hostName;
  return directory + "\\" + hostName;
}

std::string hostName(std::string_view dosName) {
  return narrowUtf8(widenPc(dosName));
}

std::optional<Entry> lookUp(const std::string& directory,
                            std::string_view dosName, Kind kind) {
  const std::wstring name = widenPc(dosName);
  WIN32_FIND_DATAW data;
  const HANDLE search = ::FindFirstFileW(
      widenUtf8(join(directory, narrowUtf8(name))).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  // The system matches the name without regard to case, and a short name
  // too: an entry whose own name matches wins over one found by its short
  // name.
  std::optional<Entry> found;
  do {
    if (!isKind(data.dwFileAttributes, kind)) continue;
    const std::optional<std::string> dos = dosNameOf(data);
    if (!dos) continue;
    Entry entry{narrowUtf8(data.cFileName), *dos};
    if (sameIgnoringCase(data.cFileName, name)) {
      found = std::move(entry);
      break;
    }
    if (!found) found = std::move(entry);
  } while (::FindNextFileW(search, &data));
  ::FindClose(search);
  return found;
}

std::unique_ptr<InputFile> openFile(const std::string& path, bool shared) {
  const HANDLE handle = openWide(path, OPEN_EXISTING, shared);
  if (handle == INVALID_HANDLE_VALUE) {
    throw Failure(describeError("cannot open " + path, ::GetLastError()));
  }
  return adopt(handle, path);
}

void checkCreatable(const std::string&, const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(widenUtf8(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    throw Failure(path + " is not an ordinary file");
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) {
    throw Failure(describeError("cannot look at " + path, error));
  }
}

std::unique_ptr<InputFile> createFile(const std::string& path) {
  const HANDLE handle = openWide(path, CREATE_NEW, true);
  if (handle != INVALID_HANDLE_VALUE) return adopt(handle, path);
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_EXISTS) return openFile(path, true);  // another won
  throw Failure(describeError("cannot create " + path, error));
}

}  // namespace host_entries

std::string HostFiles::baseDirectory(const DosPath& path) const {
  if (path.drive) {
    const std::string variable = std::string("DOORMAN_DRIVE_") + *path.drive;
    const std::optional<std::string> value = env_(variable);
    if (value && !value->empty()) return *value;
    // The real drive: its root, or its current directory for "X:NAME".
    return std::string(1, *path.drive) + (path.absolute ? ":\\" : ":");
  }
  return path.absolute ? "\\" : ".";
}

}  // namespace doorman

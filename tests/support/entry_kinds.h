// Every kind of entry that can stand under a file's name, made by a test:
// for showing that the door, and the tools that never write, treat each the
// same.
#pragma once

#include <string>
#include <vector>

namespace doorman::test {

enum class Entry {
  kOrdinary,      // a regular file holding the bytes given
  kReadOnly,      // the same, mode 0444
  kUnreadable,    // the same, mode 0000 (only when not root)
  kDirectory,
  kFifo,
  kSocket,        // a bound Unix socket, its descriptor closed
  kDevice,        // a character device node like /dev/null (root only)
  kLinkToFile,    // symbolic links to each kind, and to nothing
  kLinkToDirectory,
  kLinkToFifo,
  kLinkToSocket,
  kLinkToDevice,  // to /dev/null
  kDanglingLink,
};

struct EntryKind {
  Entry entry;
  const char* name;
};

// All of them, each with its name for a test's trace.
const std::vector<EntryKind>& entryKinds();

// Puts an entry of `kind` at `path` (nothing may be there yet); the
// targets of links go beside it, under names starting with ".". Answers
// false when this process cannot make it (a device when not root) or it
// means nothing here (a file root can read all the same), with the test's
// reason in `why`.
bool makeEntry(const std::string& path, Entry kind, const std::string& bytes,
               std::string& why);

// Whether opening an entry of `kind` as a file to read can work.
bool readable(Entry kind);

}  // namespace doorman::test

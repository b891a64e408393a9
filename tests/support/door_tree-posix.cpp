/*
 * Records each entry's mode, modification time to the nanosecond and, for regular files, bytes, so
 * two snapshots can be compared.
 */
#include <sys/stat.h>

#include <filesystem>

#include "support/door_tree.h"

namespace doorman::test {

std::map<std::string, std::string> DoorTree::snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root.path())) {
    struct stat st {};
    // lstat describes a link itself, not its target; an entry that cannot be examined is left out.
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    std::string state = std::to_string(st.st_mode) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) state += " " + readFileBytes(entry.path());
    files[entry.path().string()] = state;
  }
  return files;
}

}  // namespace doorman::test

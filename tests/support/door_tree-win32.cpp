/*
 * Builds a map from path to type, permissions, write time and, for regular files, bytes, for
 * comparing the tree before and after a run.
 */
#include <filesystem>

#include "support/door_tree.h"

namespace doorman::test {

std::map<std::string, std::string> DoorTree::snapshot() const {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    std::error_code ec;
    // Describes a link itself, so a link to a file is not regular and its bytes are not read.
    const fs::file_status status = entry.symlink_status(ec);
    if (ec) continue;
    const auto written = fs::last_write_time(entry.path(), ec);
    std::string state =
        std::to_string(static_cast<int>(status.type())) + " " +
        std::to_string(static_cast<unsigned>(status.permissions())) + " " +
        std::to_string(written.time_since_epoch().count());
    if (fs::is_regular_file(status)) state += " " + readFileBytes(entry.path().string());
    files[entry.path().string()] = state;
  }
  return files;
}

}  // namespace doorman::test

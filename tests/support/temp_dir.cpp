/*
 * Fills a temporary directory with the files a test asks for, reads files back byte for byte, and
 * deletes the whole tree at destruction.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace doorman::test {

TempDir::~TempDir() {
  // Errors land in ec, so the removal's file system failures do not throw out of the destructor.
  std::error_code ec;
  // Make everything removable again (tests may chmod files to 000).
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator();
       it.increment(ec)) {
    // Changing permissions follows a link and could alter a target outside the tree. A directory
    // is opened up here before the increment enters it.
    if (!it->is_symlink()) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& relative,
                           const std::string& data) const {
  std::filesystem::path full = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << data;
  return full.string();
}

std::string TempDir::mkdir(const std::string& relative) const {
  std::filesystem::path full = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(full);
  return full.string();
}

std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace doorman::test

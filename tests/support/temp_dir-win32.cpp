#include <filesystem>
#include <random>
#include <stdexcept>

#include "support/temp_dir.h"

namespace doorman::test {

// A new directory of a random name in the user's temporary directory.
TempDir::TempDir() {
  namespace fs = std::filesystem;
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    const fs::path path = fs::temp_directory_path() /
                          ("doorman-test-" + std::to_string(random()));
    std::error_code ec;
    if (fs::create_directory(path, ec)) {
      path_ = path.string();
      return;
    }
  }
  throw std::runtime_error("no temporary directory could be made");
}

}  // namespace doorman::test

// A temporary directory that removes itself, and reading a file whole.
#pragma once

#include <string>

namespace doorman::test {

// A temporary directory, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  // Writes `data` to `relative` (directories made as needed); returns the
  // full path.
  std::string write(const std::string& relative, const std::string& data) const;
  std::string mkdir(const std::string& relative) const;

 private:
  std::string path_;
};

std::string readFileBytes(const std::string& path);

}  // namespace doorman::test

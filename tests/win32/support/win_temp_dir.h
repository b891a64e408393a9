// A temporary directory for a Windows test, removed with everything in it
// at destruction. Paths are Windows paths in UTF-8.
#pragma once

#include <string>

namespace doorman::test {

class WinTempDir {
 public:
  WinTempDir();
  ~WinTempDir();
  WinTempDir(const WinTempDir&) = delete;
  WinTempDir& operator=(const WinTempDir&) = delete;

  const std::string& path() const { return path_; }
  // `relative` (with "\" or "/") under the directory.
  std::string at(const std::string& relative) const;
  // Writes `bytes` to `relative`, making its directories; returns the path.
  std::string write(const std::string& relative,
                    const std::string& bytes) const;
  std::string mkdir(const std::string& relative) const;

 private:
  std::string path_;
};

// The whole of a file, or empty when it cannot be read.
std::string readWholeFile(const std::string& path);

// A path of the build (a Linux path when the tests run under wine) as the
// Windows program sees it: wine's drive Z: is the Linux root.
std::string windowsPath(const std::string& buildPath);

}  // namespace doorman::test

/*
 * Gives a test a directory of its own under the system's temporary path and removes it with
 * everything in it at the end. Paths are held as UTF-8 strings and pass through widePath whenever
 * the file system is used. write and mkdir build on at, and both create any parent directories
 * that are missing.
 */
#include "win_temp_dir.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace doorman::test {

namespace fs = std::filesystem;

namespace {

fs::path widePath(const std::string& utf8) {
  // Going through u8string makes the path read the bytes as UTF-8; a plain string would be taken
  // in the process's code page.
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

WinTempDir::WinTempDir() {
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    const fs::path path = fs::temp_directory_path() /
                          ("doorman-test-" + std::to_string(random()));
    std::error_code ec;
    // create_directory returns false for a name that already exists, so another run's directory is
    // never taken over and a new number is tried.
    if (fs::create_directory(path, ec)) {
      path_ = utf8Of(path);
      return;
    }
  }
  throw std::runtime_error("no temporary directory could be made");
}

WinTempDir::~WinTempDir() {
  std::error_code ec;
  // Hidden, system and read-only entries that a test made go too.
  for (const auto& entry : fs::recursive_directory_iterator(widePath(path_), ec)) {
    ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  fs::remove_all(widePath(path_), ec);
}

std::string WinTempDir::at(const std::string& relative) const {
  // The relative path may use either slash: d/disp becomes \d\disp below the directory.
  std::string path = path_ + "\\" + relative;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string WinTempDir::write(const std::string& relative,
                              const std::string& bytes) const {
  const std::string path = at(relative);
  fs::create_directories(widePath(path).parent_path());
  // Binary mode keeps line feeds from being written as carriage return and line feed.
  std::ofstream out(widePath(path), std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string WinTempDir::mkdir(const std::string& relative) const {
  const std::string path = at(relative);
  fs::create_directories(widePath(path));
  return path;
}

std::string readWholeFile(const std::string& path) {
  // A file that cannot be opened gives an empty string, just as an empty file does.
  std::ifstream in(widePath(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string windowsPath(const std::string& buildPath) {
  if (buildPath.empty() || buildPath.front() != '/') return buildPath;
  std::string path = "Z:" + buildPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace doorman::test

/*
 * Supplies the end-to-end tests with a picture of the fixture's tree, to compare before and after
 * a run, and with user files of 256-byte records.
 */
#include "e2e_fixture.h"

#include <sys/stat.h>

#include <filesystem>

namespace doorman::test {

std::map<std::string, std::string> DoorFixture::snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root.path())) {
    struct stat st {};
    // lstat describes a symbolic link itself, and an entry that has vanished since it was listed
    // is skipped.
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    std::string state = std::to_string(st.st_mode) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
    // Only regular files are opened; reading a FIFO could block.
    if (S_ISREG(st.st_mode)) state += " " + readFileBytes(entry.path());
    files[entry.path().string()] = state;
  }
  return files;
}

std::string userFile(int number, const std::string& name,
                     const std::string& alias, int records) {
  // The file must reach the wanted record: number 25 starts at byte 6144 and needs 6400.
  if (records < number) records = number;
  std::string file(records * 256, '\0');
  std::string record(256, '\0');
  record.replace(0, name.size(), name);
  record.replace(191, 8, "12/24/93");
  record.replace(200, alias.size(), alias);
  file.replace((number - 1) * 256, 256, record);
  return file;
}

}  // namespace doorman::test

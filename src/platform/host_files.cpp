/*
 * Turns a DOS path into a host path one directory at a time, matching the parts against the
 * entries really on the disk. The lookups and both ways of opening start from the Target that
 * resolve fills. A missing directory is an empty answer to findFile and hostDirectory, but a
 * failure to openRead and openShared, which go through storedPath.
 */
#include "platform/host_files.h"

#include <utility>

#include "door/failure.h"
#include "platform/host_entries.h"

namespace doorman {

using namespace host_entries;

HostFiles::HostFiles(Environment env, Creation creation)
    : env_(std::move(env)), creation_(creation) {}

HostFiles::Target HostFiles::resolve(std::string_view dosPath) const {
  const DosPath path = parseDosPath(dosPath);
  Target target;
  target.fileName = std::string(path.fileName());
  if (!isValidFileName(target.fileName)) {
    throw Failure("not a valid file name: " + std::string(dosPath));
  }
  target.directory = baseDirectory(path);
  // Stops before the last component, the file name: for C:\BBS\DISP\25.ANS it walks BBS and DISP.
  for (std::size_t i = 0; i + 1 < path.components.size(); ++i) {
    const std::string& part = path.components[i];
    if (part == "." || part == "..") {
      target.directory = join(target.directory, part);
      continue;
    }
    const std::optional<Entry> stored =
        lookUp(target.directory, part, Kind::kDirectory);
    // `directory` then holds only the part walked so far, so callers test directoryFound before
    // using it.
    if (!stored) return target;
    target.directory = join(target.directory, stored->hostName);
  }
  target.directoryFound = true;
  return target;
}

// Without its final separator "C:\BBS" would become "C:\BBS_" and answer the directory above.
std::optional<std::string> HostFiles::hostDirectory(
    std::string_view dosDir) const {
  // resolve maps the directories of a file's path: any valid name stands
  // for the file.
  const Target target = resolve(std::string(dosDir) + "_");
  if (!target.directoryFound) return std::nullopt;
  return target.directory;
}

// An invalid name still throws.
std::string HostFiles::findFile(std::string_view dosPath) {
  const Target target = resolve(dosPath);
  if (!target.directoryFound) return {};
  const std::optional<Entry> stored =
      lookUp(target.directory, target.fileName, Kind::kOrdinaryFile);
  return stored ? stored->dosName : std::string();
}

// `target` is filled even when nothing is returned: openShared builds the new file's path from it.
std::optional<std::string> HostFiles::storedPath(std::string_view dosPath,
                                                 Target& target) const {
  target = resolve(dosPath);
  if (!target.directoryFound) {
    throw Failure("the directory does not exist: " + std::string(dosPath));
  }
  const std::optional<Entry> stored =
      lookUp(target.directory, target.fileName, Kind::kOrdinaryFile);
  if (!stored) return std::nullopt;
  return join(target.directory, stored->hostName);
}

std::unique_ptr<InputFile> HostFiles::openRead(std::string_view dosPath) {
  Target target;
  const std::optional<std::string> path = storedPath(dosPath, target);
  if (!path) {
    throw Failure("the file does not exist: " + std::string(dosPath));
  }
  return openFile(*path, false);
}

std::unique_ptr<InputFile> HostFiles::openShared(std::string_view dosPath) {
  Target target;
  if (const std::optional<std::string> path = storedPath(dosPath, target)) {
    return openFile(*path, true);
  }
  const std::string path =
      join(target.directory, hostName(target.fileName));
  checkCreatable(target.directory, path);
  if (creation_ == Creation::kNever) {
    // Since no file appears, opening the same path again can note it twice.
    wouldCreate_.emplace_back(dosPath);
    return std::make_unique<EmptyFile>();
  }
  return createFile(path);
}

}  // namespace doorman

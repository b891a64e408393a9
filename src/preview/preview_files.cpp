/*
 * Turns a caller's screen into files, or into a reason on the error stream. The screen is drawn
 * whole or cut into pages first, and the pictures stay in memory until the last is done, so a
 * drawing failure leaves existing files untouched. Drawing and writing report failure by the same
 * exception, caught once here.
 */
#include "preview/preview_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "preview/ansi_picture.h"
#include "preview/pages.h"

namespace doorman::preview {

namespace {

void writeFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Closed before the test, because buffered bytes may fail only when they are flushed.
  out.close();
  if (!out) {
    throw std::runtime_error("cannot write " + path + ": " +
                             std::strerror(errno));
  }
}

}  // namespace

int writePreview(const PreviewOptions& options, const CallerScreen& screen,
                 std::ostream& err) {
  if (!screen.shown) {
    err << "doorman-preview: nothing is shown: " << screen.reason << "\n";
    return 1;
  }
  try {
    // Every picture is drawn before any file is written.
    std::vector<std::string> pictures;
    if (options.pages) {
      for (std::string_view page : cutPages(screen.bytes, screen.pauseEnds)) {
        pictures.push_back(ansiPicture(page));
      }
    } else {
      pictures.push_back(ansiPicture(screen.bytes));
    }
    if (!options.bytesPath.empty()) writeFile(options.bytesPath, screen.bytes);
    if (!options.pages) {
      writeFile(options.output, pictures.front());
    } else {
      for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Pages are numbered from 1 in the file names.
        writeFile(pagePath(options.output, i + 1), pictures[i]);
      }
    }
  } catch (const std::runtime_error& e) {
    err << "doorman-preview: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace doorman::preview

/*
 * Splits a screen at its pauses and names the picture of each page; the pages are views into the
 * caller's bytes, which must outlive them.
 */
#include "preview/pages.h"

namespace doorman::preview {

std::vector<std::string_view> cutPages(
    std::string_view bytes, const std::vector<std::size_t>& pauseEnds) {
  std::vector<std::string_view> pages;
  std::size_t start = 0;
  for (std::size_t end : pauseEnds) {
    pages.push_back(bytes.substr(start, end - start));
    start = end;
  }
  // Ten bytes with pauses ending at 4 and 10 give two pages. Without pauses there is one page,
  // even for an empty screen.
  if (start < bytes.size() || pages.empty()) {
    pages.push_back(bytes.substr(start));
  }
  return pages;
}

std::string pagePath(const std::string& output, std::size_t number) {
  const std::size_t slash = output.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = output.rfind('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string::npos || dot <= nameStart) dot = output.size();
  return output.substr(0, dot) + "-" + std::to_string(number) +
         output.substr(dot);
}

}  // namespace doorman::preview

// A caller's screen cut into pages: what the caller sees up to and with a
// pause (the prompt and the line end sent after the key), and after the
// last pause to the end; and the file name of each page's picture.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace doorman::preview {

// Cuts `bytes` after each offset in `pauseEnds` (ascending, each at most
// bytes.size()). An empty stretch after the last pause is no page.
std::vector<std::string_view> cutPages(
    std::string_view bytes, const std::vector<std::size_t>& pauseEnds);

// "screen.png" and page 2 give "screen-2.png"; a name without an extension
// gets "-2" at its end. Only the file name's last dot counts.
std::string pagePath(const std::string& output, std::size_t number);

}  // namespace doorman::preview

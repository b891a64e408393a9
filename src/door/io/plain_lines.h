// A run of plain lines, as the display hands them on whole: each line ends
// in CR LF and holds no other CR or LF.
#pragma once

#include <string_view>

namespace doorman {

// Calls `each` with every line's text, without its CR LF, in order.
template <typename Each>
void forEachPlainLine(std::string_view lines, Each&& each) {
  while (!lines.empty()) {
    const std::size_t cr = lines.find('\r');
    if (cr == std::string_view::npos) return;  // not a run: nothing left
    each(lines.substr(0, cr));
    lines.remove_prefix(cr + 2);
  }
}

}  // namespace doorman

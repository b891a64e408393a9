// The picture of a stream of bytes as an ANSI terminal shows them: the PC
// character set and its colours, drawn by libansilove with its own
// defaults (80 columns, its 80x25 font, 8-pixel cells), so the picture is
// the one the ansilove command makes from the same bytes.
#pragma once

#include <string>
#include <string_view>

namespace doorman::preview {

// The PNG image of `bytes`. Throws std::runtime_error with libansilove's
// words when it cannot draw them.
std::string ansiPicture(std::string_view bytes);

}  // namespace doorman::preview

// Rewrites one display line: word tokens ("@USER@", "@ALIAS@", ...) become
// the caller's details, "@MORE@" and "@PAUSE@" ask for a pause, and colour
// codes ("@X" and two hex digits) become ANSI colour sequences for an ANSI
// caller and vanish for others. Inserted text is never scanned again.
#pragma once

#include <string_view>

#include "door/text.h"
#include "door/user_record.h"

namespace doorman {

class RunObserver;

// Returns the expanded line, which keeps the blank that expansion appends to
// `line` unless a colour code at the very end takes it as a digit. Sets
// `pauseRequested` when the line holds a pause token and never clears it.
// An unclosed "@" that starts the text not yet consumed (the line begins
// with it, or it directly follows a token) ends the expansion, and the rest
// of the line, blank included, is copied as it is. Throws Failure for an
// unclosed "@" anywhere else, and for a result over 32767 bytes.
Text expandLine(std::string_view line, const UserInfo& user, bool ansi,
                bool& pauseRequested);

// The same, into `out` (cleared first), whose storage a caller can keep
// from line to line. On failure `out` holds a partial result. An observer
// is told of each token that vanishes, an unclosed "@", each colour code
// dropped for a caller without ANSI and each pause token.
void expandLineInto(std::string_view line, const UserInfo& user, bool ansi,
                    bool& pauseRequested, Text& out,
                    RunObserver* observer = nullptr);

}  // namespace doorman

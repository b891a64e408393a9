// How much of the screen a run showed and, when not all of it, why, in the
// words that doorman-check's verdict and the run log both give. Made from
// what a RunTrace saw of the run, so the words are written once, here.
#pragma once

#include <string>
#include <string_view>

#include "door/run_trace.h"

namespace doorman {

enum class Shown { kWhole, kPartial, kNothing };

// "whole", "partial", "nothing".
std::string_view shownName(Shown shown);

struct RunVerdict {
  Shown shown = Shown::kWhole;
  std::string reason;  // empty when the run showed it all and simply ended
  long line = 0;       // the display line the display ends at; 0: none
};

// The verdict on the run `trace` watched to its end.
RunVerdict runVerdict(const RunTrace& trace);

// "line N: reason", with the column of an unclosed "@" that ends the
// display on line N where the trace noted one.
std::string atDisplayLine(const RunTrace& trace, long line,
                          std::string_view reason);

}  // namespace doorman

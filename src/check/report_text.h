// The check's report as text for the sysop, step by step in the report's
// order; with `colour`, headings, problems and the verdict are coloured.
#pragma once

#include <string>

#include "check/check_report.h"

namespace doorman {

std::string reportText(const CheckReport& report, bool colour);

}  // namespace doorman

// The check's report as one JSON object (the keys are listed in the
// README's "When the door shows nothing").
#pragma once

#include <string>

#include "check/check_report.h"

namespace doorman {

std::string reportJson(const CheckReport& report);

}  // namespace doorman

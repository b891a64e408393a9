/*
 * Here no log path counts as a problem: the answer is empty.
 */
#include "check/log_check.h"

namespace doorman {

std::string runLogProblem(const std::string&) { return {}; }

}  // namespace doorman

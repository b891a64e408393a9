#include "check/log_check.h"

namespace doorman {

std::string runLogProblem(const std::string& target) {
  if (target == "syslog") {
    return "syslog is Linux only: on Windows the door writes no run log";
  }
  return {};
}

}  // namespace doorman

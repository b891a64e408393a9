/*
 * Windows refuses only the syslog target, with a reason; other targets give empty text.
 */
#include "check/log_check.h"

#include "platform/run_log_line.h"

namespace doorman {

std::string runLogProblem(const std::string& target) {
  if (target == kSyslogTarget) {
    return "syslog is Linux only: on Windows the door writes no run log";
  }
  return {};
}

}  // namespace doorman

// What doorman-check says of DOORMAN_LOG: the run log's target as the door
// takes it, and whether this system writes the log there. Per system
// (log_check-posix.cpp, log_check-win32.cpp): syslog is Linux only.
#pragma once

#include <string>

namespace doorman {

// Why the door on this system writes no run log to `target` (a file path
// or "syslog"); empty when it does.
std::string runLogProblem(const std::string& target);

}  // namespace doorman

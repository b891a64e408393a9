/*
 * Sends the report through stdio's buffer, which the destructor flushes.
 */
#include "check/report_output.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace doorman {

// NO_COLOR counts once set, even to an empty value.
ReportOutput::ReportOutput()
    : colour_(::isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr) {}

ReportOutput::~ReportOutput() { std::fflush(stdout); }

void ReportOutput::write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace doorman

// Standard output as doorman-check writes its report there, per system
// (report_output-posix.cpp, report_output-win32.cpp): the bytes as they
// are to a file or a pipe, and to a terminal as it shows text; colour only
// on a terminal that shows ANSI colours, and not when NO_COLOR is set.
#pragma once

#include <string_view>

namespace doorman {

class ReportOutput {
 public:
  // On Windows, a console that can take ANSI sequences is set to for the
  // report, and put back as it was at destruction.
  ReportOutput();
  ~ReportOutput();
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  bool colour() const { return colour_; }
  // The report's text is UTF-8 (its own words are ASCII).
  void write(std::string_view text);

 private:
  bool colour_ = false;
  bool console_ = false;  // Windows: standard output is a console
  bool restore_ = false;  // Windows: its mode is put back at the end
  unsigned long mode_ = 0;
};

}  // namespace doorman

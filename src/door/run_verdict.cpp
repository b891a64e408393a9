/*
 * Turns the trace of a finished run into how much of the display was shown and a sentence saying
 * why it stopped there. runVerdict first separates runs that failed after the display started,
 * which are placed at a display line when one is known. Failures before that, and runs that found
 * no display file, go to earlyReason, which finds the first step the trace lacks.
 */
#include "door/run_verdict.h"

#include "door/command_line.h"

namespace doorman {

namespace {

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With three names, i = 1 adds a comma and i = 2, the last, adds " and "; a single name gets
    // no separator.
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

std::string noDisplayFile(const RunTrace& trace) {
  // value_or returns a temporary, which this const reference keeps alive until the function
  // returns.
  const Text& dir = trace.displayDir.value_or(Text());
  std::vector<std::string> names;
  for (const NameTried& tried : trace.namesTried) {
    // The directory is named once at the end of the message, so it is cut from the front of each
    // path that starts with it.
    names.push_back(tried.dosPath.starts_with(dir)
                        ? tried.dosPath.substr(dir.size())
                        : tried.dosPath);
  }
  return "no display file: " + listed(names) +
         (names.size() == 1 ? " is" : " are") + " not in " + dir;
}

// Why the run never reached the display, from how far it got.
std::string earlyReason(const RunTrace& trace, const RunSummary& summary) {
  // The tests follow the order of the run's steps, so the first one that matches is where it
  // stopped; moving one changes the reason given.
  if (trace.dropFileKind == DropFileKind::kUnknown) {
    return "DOORMAN_DROPFILE names a drop file the door does not read (it "
           "reads ZARNEX.SYS or DOOR32.SYS): the run ends at once";
  }
  if (!trace.systemDir) return directoriesMissing(trace.commandLine);
  if (!trace.drop) {
    if (trace.dropFileKind == DropFileKind::kDoor32) {
      return "the drop file: " + summary.reason;
    }
    if (!trace.dropFile) {
      return "the drop file cannot be read: " + summary.reason;
    }
    // The first read without an end is the one that failed. An unnamed read with index 3 is
    // reported as "read 3 (not used)".
    for (const DropRead& read : trace.dropReads) {
      if (read.end) continue;
      const std::string name = read.name.empty()
                                   ? "read " + std::to_string(read.index) +
                                         " (not used)"
                                   : read.name;
      return "ZARNEX.SYS line " + std::to_string(read.start.line) + " (" +
             name + "): " + summary.reason;
    }
    return "the drop file: " + summary.reason;
  }
  if (trace.chosenDisplayFile().empty()) {
    // A normal end means the names were looked for and not found; any other result cut the search
    // short, so its own reason is given.
    if (summary.result != RunEnding::kEnd) {
      return "the display file: " + summary.reason;
    }
    return noDisplayFile(trace);
  }
  if (!trace.user) return "the user record: " + summary.reason;
  return summary.reason;
}

}  // namespace

std::string_view shownName(Shown shown) {
  switch (shown) {
    case Shown::kWhole: return "whole";
    case Shown::kPartial: return "partial";
    case Shown::kNothing: return "nothing";
  }
  return "nothing";
}

std::string atDisplayLine(const RunTrace& trace, long line,
                          std::string_view reason) {
  std::string where = "line " + std::to_string(line);
  for (const TokenFinding& token : trace.tokens) {
    if (token.line == line && token.note == TokenNote::kUnclosedEnds) {
      where += ", column " + std::to_string(token.column);
      break;
    }
  }
  return where + ": " + std::string(reason);
}

RunVerdict runVerdict(const RunTrace& trace) {
  // A trace without a summary is judged as a normal end with no lines shown.
  const RunSummary summary = trace.summary.value_or(RunSummary{});
  const bool failed = summary.result != RunEnding::kEnd;
  const Shown some = summary.linesShown > 0 ? Shown::kPartial : Shown::kNothing;
  if (failed && summary.displayStarted) {
    if (summary.line > 0) {
      return {some, atDisplayLine(trace, summary.line, summary.reason),
              summary.line};
    }
    // No line to blame: the run ended before the first line was read, or
    // once the display was over (a stop in the drain wait), all of it shown.
    return {summary.linesShown > 0 ? Shown::kWhole : Shown::kNothing,
            summary.reason, 0};
  }
  // A failure that gets here came before the display started, since the branch above has returned
  // for the others.
  if (failed || trace.chosenDisplayFile().empty()) {
    return {Shown::kNothing, earlyReason(trace, summary), 0};
  }
  if (summary.linesShown == 0) {
    return {Shown::kNothing, "the display file holds no text", 0};
  }
  return {};
}

}  // namespace doorman

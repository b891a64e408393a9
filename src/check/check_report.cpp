/*
 * Turns one dry run of the door into a CheckReport. checkSetup makes the run, then fills the
 * report from its trace and from a fresh look at the directories, the drop file and the display
 * file; the helpers above it build the parts. The findings list is shared: token notes go in
 * first, then facts about the file, then how the run ended, and a sort puts them in line order.
 * decide has to come after the link check and the token notes, because it reads both. A Failure
 * while looking at those files leaves a problem text or an empty field and does not end the check.
 */
#include "check/check_report.h"

#include <algorithm>
#include <climits>
#include <map>

#include "door/command_line.h"
#include "door/door32_file.h"
#include "door/run_settings.h"
#include "door/failure.h"
#include "door/run_verdict.h"
#include "check/log_check.h"
#include "platform/host_files.h"
#include "tools/dry_run.h"

namespace doorman {

namespace {

// A Failure from the lookup becomes the problem text, so host is empty whenever problem is set, be
// it a missing directory or a name that cannot be resolved.
DirectoryReport directoryReport(const HostFiles& files, const Text& dos) {
  DirectoryReport report;
  report.dos = dos;
  try {
    report.host = files.hostDirectory(dos);
    if (!report.host) report.problem = "the directory does not exist";
  } catch (const Failure& failure) {
    report.problem = failure.what();
  }
  return report;
}

// The drop file's bytes as far as the reads went (a failed read: as far
// as a line can reach), or empty when it cannot be read now.
std::string dropBytes(HostFiles& files, const RunTrace& trace) {
  // The furthest offset over all reads is wanted, so the order of the reads does not matter; with
  // no reads it stays 0 and no bytes are asked for.
  std::uint64_t needed = 0;
  for (const DropRead& read : trace.dropReads) {
    needed = std::max(needed, read.end ? read.end->offset
                                       : read.start.offset + kMaxText + 2);
  }
  try {
    auto file = files.openRead(*trace.dropFile);
    // The file may be shorter than the furthest offset, so its size caps the buffer, and the
    // resize below cuts it to what was really read. Otherwise the padding zeros would be shown as
    // bytes of the file.
    std::string bytes(std::min<std::uint64_t>(needed, file->size()), '\0');
    bytes.resize(file->readAt(0, bytes.data(), bytes.size()));
    return bytes;
  } catch (const Failure&) {
    return {};
  }
}

// A value's text as shown: escaped, and cut short when long.
std::string shownText(std::string_view bytes) {
  // The limit counts bytes before escaping: 61 bytes of 0x00 come out as 60 times "\x00", 240
  // characters, then "... (61 bytes)".
  constexpr std::size_t kShown = 60;
  if (bytes.size() <= kShown) return escapedBytes(bytes);
  return escapedBytes(bytes.substr(0, kShown)) + "... (" +
         std::to_string(bytes.size()) + " bytes)";
}

// What read `read` took of the drop file, without what closed it.
std::string readText(const std::string& bytes, const DropRead& read) {
  // Both offsets are clamped because dropBytes may return less than the trace speaks of, or
  // nothing; an unclamped start would point past the buffer.
  const std::size_t from =
      std::min<std::size_t>(read.start.offset, bytes.size());
  // A failed read has no end, so its text runs to the next CR, or to the end of the bytes when
  // there is none.
  std::size_t to = read.end
                       ? std::min<std::size_t>(read.end->offset, bytes.size())
                       : bytes.find('\r', from);
  if (to == std::string::npos || to < from) to = bytes.size();
  std::string_view taken(bytes.data() + from, to - from);
  // The end offset lies behind what closed the read, so that is peeled off here: "38400" CR LF,
  // taken as 7 bytes, is shown as "38400".
  while (!taken.empty() && (taken.back() == '\n' || taken.back() == '\r' ||
                            taken.back() == ',')) {
    taken.remove_suffix(1);
  }
  return shownText(taken);
}

// Completed reads without a name are left out, while a failed read is kept even when nameless,
// since it explains why the run stopped. trace.dropFile must be set.
DropReport dropReport(const RunTrace& trace, const std::string& bytes) {
  DropReport report;
  report.path = *trace.dropFile;
  for (const DropRead& read : trace.dropReads) {
    DropValueReport value{read.index, read.name, read.start.line,
                          readText(bytes, read), read.value};
    // No end offset marks the read as failed. It goes to report.failed and not among the values,
    // under a made-up name such as "read 7 (not used)" if it has none.
    if (!read.end) {
      if (value.name.empty()) {
        value.name = "read " + std::to_string(read.index) + " (not used)";
      }
      report.failed = value;
    } else if (!read.name.empty()) {
      report.values.push_back(value);
    }
  }
  // Without trace.drop the speeds and flags keep the report's defaults, 0 and false.
  if (trace.drop) {
    // The answers as the door took them.
    for (DropValueReport& value : report.values) {
      // Matched by the names the reads carry, so a name changed there must change here too, or the
      // value stays as the read gave it. The text field still shows the raw bytes beside the "yes"
      // or "no".
      const bool* answer = value.name == "ANSI"           ? &trace.drop->ansi
                           : value.name == "flow control" ? &trace.drop->ctsFlow
                           : value.name == "RIP"          ? &trace.drop->rip
                                                          : nullptr;
      if (answer) value.value = *answer ? "yes" : "no";
    }
    report.portSpeed = trace.drop->portSpeed;
    report.linkSpeed = trace.drop->linkSpeed;
    report.ansi = trace.drop->ansi;
    report.rip = trace.drop->rip;
  }
  return report;
}

// DOOR32.SYS: each value with its line, as the reader noted them.
DropReport door32Report(const Door32File& file, const Text& systemDir,
                        const RunSettings& settings) {
  DropReport report;
  report.name = "DOOR32.SYS";
  report.path = systemDir + "DOOR32.SYS";
  // Keys must equal the names in file.sources; a source with no entry here shows its raw text as
  // its value.
  const std::map<std::string, std::string> taken = {
      {"commType", std::to_string(file.commType)},
      {"handle", std::to_string(file.handle)},
      {"baudRate", std::to_string(file.drop.baudRate)},
      {"recordNumber", std::to_string(file.drop.recordNumber)},
      {"emulation", std::to_string(file.emulation)},
  };
  for (const ValueSource& source : file.sources) {
    auto it = taken.find(source.value);
    const std::string raw = escapedBytes(source.raw);
    // The line number also serves as the read's number here.
    report.values.push_back({source.line, source.value, source.line, raw,
                             it == taken.end() ? raw : it->second});
  }
  report.portSpeed = file.drop.portSpeed;
  report.linkSpeed = file.drop.linkSpeed;
  report.ansi = file.drop.ansi;
  report.rip = file.drop.rip;
  // Comm type 0 alone would mean a local caller; a port above 0 from door32Port shows that the
  // settings make the caller remote after all.
  report.localTakenAsRemote =
      file.commType == 0 && door32Port(file, settings) > 0;
  return report;
}

// The kind strings are also keys: checkSetup looks for "colour-dropped" and decide for
// "unclosed-ends", so renaming one here means renaming it there. The switch has no default: a note
// without a case would give an empty kind and message.
Finding tokenFinding(const TokenFinding& token) {
  Finding finding{token.line, token.column, "", ""};
  const std::string& t = token.token;
  switch (token.note) {
    case TokenNote::kVanishes:
      finding.kind = "token-vanishes";
      finding.message = escapedBytes(t) +
                        " is not a known token: it vanishes, the word and "
                        "both \"@\"";
      break;
    case TokenNote::kUnclosedKept:
      finding.kind = "unclosed-kept";
      finding.message =
          "an \"@\" that is never closed: the rest of the line is shown as "
          "it stands";
      break;
    case TokenNote::kUnclosedEnds:
      finding.kind = "unclosed-ends";
      finding.message =
          "an \"@\" that is never closed follows other text: the display "
          "ends here";
      break;
    case TokenNote::kColourDropped:
      finding.kind = "colour-dropped";
      finding.message = escapedBytes(t) +
                        " vanishes: the caller has no ANSI, so colour codes "
                        "are dropped";
      break;
    case TokenNote::kPause:
      finding.kind = "pause";
      finding.message = t + ": the display waits here for a key";
      break;
  }
  return finding;
}

void addFileFindings(CheckReport& report, const FileFacts& facts) {
  // A single CR in the data is enough to keep this finding away, since the reader then has a line
  // end to go by.
  if (facts.lfCount > 0 && facts.crCount == 0) {
    report.findings.push_back(
        {0, std::nullopt, "lf-line-ends",
         "the file has LF-only line ends (no CR): the door reads it as one "
         "line"});
  }
  if (facts.zeroBytes > 0) {
    report.findings.push_back(
        {0, std::nullopt, "zero-bytes",
         std::to_string(facts.zeroBytes) + " 0x00 byte" +
             (facts.zeroBytes == 1 ? " is" : "s are") + " dropped"});
  }
  if (facts.ctrlZ) {
    // The extra 1 leaves out the Ctrl-Z itself: in a file of 1000 bytes with the Ctrl-Z at offset
    // 871, 128 bytes follow. The offset is below the size, so the unsigned subtraction cannot
    // wrap.
    std::string message = "a Ctrl-Z at offset " + std::to_string(*facts.ctrlZ) +
                          " ends the text: the " +
                          std::to_string(facts.size - *facts.ctrlZ - 1) +
                          " bytes after it are not shown";
    if (facts.sauce) {
      message += " (a SAUCE record: title \"" +
                 escapedBytes(facts.sauce->title) + "\", author \"" +
                 escapedBytes(facts.sauce->author) + "\", group \"" +
                 escapedBytes(facts.sauce->group) + "\")";
    }
    report.findings.push_back({0, std::nullopt, "ctrl-z", message});
  }
}

// Where ",pace" takes its speed from: its own N, or the drop file's line
// that gives the connection speed.
std::string paceWhere(const CheckReport& report, const RunTrace& trace) {
  // report.link must be set by now, and report.drop too if its line numbers are to be used;
  // checkSetup fills both before it asks.
  const PaceOption& pace = report.link->pace;
  if (!pace.fromConnection) return "pace=" + std::to_string(pace.speed);
  const bool door32 = report.drop && report.drop->name == "DOOR32.SYS";
  const bool locked = !door32 && trace.drop && linkSpeedIsLocked(*trace.drop);
  const std::string name = door32   ? "baudRate"
                           : locked ? "locked speed"
                                    : "connection speed";
  // These line numbers serve when the report lists no value of that name; a listed value's own
  // line replaces them below.
  long line = door32 ? 3 : locked ? 14 : 13;
  if (report.drop) {
    for (const DropValueReport& value : report.drop->values) {
      if (value.name == name) line = value.line;
    }
  }
  return (door32 ? "DOOR32.SYS" : "ZARNEX.SYS") + std::string(" line ") +
         std::to_string(line);
}

// Settles the verdict from the run's summary, unless the link check found what the dry run could
// not: a line without a carrier. Without a summary a default RunSummary stands in.
void decide(CheckReport& report, const DryRun& run) {
  const RunTrace& trace = run.trace;
  const RunSummary summary = trace.summary.value_or(RunSummary{});
  const RunVerdict verdict = runVerdict(trace);
  report.result = std::string(resultName(summary.result));
  report.failure = summary.reason;
  report.runReason = verdict.reason;
  report.linesShown = summary.linesShown;
  const bool failed = summary.result != RunEnding::kEnd;
  const bool noCarrier = report.link && !report.link->usable &&
                         summary.displayStarted && trace.linesRead >= 1 &&
                         !(failed && summary.line == 1);
  if (noCarrier) {
    // The first send finds no carrier: line 1 reaches the local screen
    // only. The door knows no more than that; the check knows why.
    report.verdict = shownName(Shown::kNothing);
    // Two reasons are kept apart: this one names the fault found in the link, while runReason
    // below has the words of CarrierLost, which are all the door itself could give.
    report.reason = atDisplayLine(trace, 1, report.link->problem);
    report.endsAtLine = 1;
    report.linesShown = 0;
    report.result = resultName(RunEnding::kCarrierLost);
    report.failure = CarrierLost().what();
    report.runReason = atDisplayLine(trace, 1, report.failure);
    report.findings.push_back(
        {1, std::nullopt, "ends", report.link->problem});
    // The dry run's own ending, perhaps at a later line, must not be added after this.
    return;
  }
  report.verdict = shownName(verdict.shown);
  report.reason = verdict.reason;
  if (verdict.line > 0) report.endsAtLine = verdict.line;
  if (failed && summary.displayStarted && summary.line > 0) {
    bool told = false;
    // An unclosed "@" that ends the display already has a finding on that line; a second one of
    // kind "ends" would tell the same stop twice.
    for (const Finding& f : report.findings) {
      told = told || (f.line == summary.line && f.kind == "unclosed-ends");
    }
    if (!told) {
      report.findings.push_back(
          {summary.line, std::nullopt, "ends", summary.reason});
    }
  }
}

}  // namespace

std::string escapedBytes(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    // As a signed char a byte above 127 would be negative and index the digit table out of range.
    // 0x1B gives the digits 1 and 11, shown as "\x1B".
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

CheckReport checkSetup(const std::vector<std::string>& args,
                       const Environment& env, DryRunOptions options) {
  options.keepBytes = false;  // only their count is told
  const DryRun run = dryRun(args, env, options);
  const RunTrace& trace = run.trace;
  HostFiles files(env, HostFiles::Creation::kNever);
  CheckReport report;
  report.commandLine = escapedBytes(commandLineText(args));
  report.commandLineProblem = directoriesMissing(trace.commandLine);
  if (trace.systemDir) {
    report.systemDir = directoryReport(files, *trace.systemDir);
  }
  if (trace.displayDir) {
    report.displayDir = directoryReport(files, *trace.displayDir);
  }
  const RunSettings settings = runSettings(env);
  if (trace.door32) {
    report.drop = door32Report(*trace.door32, *trace.systemDir, settings);
  } else if (trace.dropFile) {
    report.drop = dropReport(trace, dropBytes(files, trace));
  }
  // Taken from the settings and not from the trace, so the report names the drop file asked for
  // even when the run never got to read it.
  const DropFileKind kind = settings.dropFile;
  report.dropFileName = kind == DropFileKind::kDoor32   ? "DOOR32.SYS"
                        : kind == DropFileKind::kZarnex ? "ZARNEX.SYS"
                                                        : "";
  for (const NameTried& tried : trace.namesTried) {
    report.tried.push_back(tried.dosPath);
  }
  const Text chosen = trace.chosenDisplayFile();
  if (!chosen.empty()) {
    // The name is kept even if the file cannot be read now; facts and displaySize then both stay
    // empty.
    report.chosen = chosen;
    try {
      report.facts = fileFacts(files, *trace.displayDir + chosen);
      report.displaySize = report.facts->size;
    } catch (const Failure&) {
      // Not readable now: the run's own failure tells why.
    }
  }
  // The user comes either from a place in the user file or from DOOR32.SYS. In the second case
  // there is no record to locate, so offset stays 0 and pastEnd false.
  if (trace.userPlace || (trace.door32 && trace.user)) {
    UserReport user;
    user.fromDropFile = !trace.userPlace;
    if (trace.userPlace) {
      user.record = trace.userPlace->number;
      user.offset = trace.userPlace->offset;
      user.pastEnd = trace.userPlace->bytesFound < kUserRecordSize;
    } else {
      user.record = trace.drop->recordNumber;
    }
    user.wouldCreate = !run.wouldCreate.empty();
    if (trace.user) {
      user.read = true;
      user.firstName = escapedBytes(trace.user->firstName);
      user.lastName = escapedBytes(trace.user->lastName);
      user.subscriptionDate = escapedBytes(trace.user->subscriptionDate);
      user.alias = escapedBytes(trace.user->alias);
    }
    report.user = user;
  } else {
    // With a display file chosen, no user read and neither a link nor a local caller noted, a
    // ZARNEX.SYS run that failed is taken to have stopped at the user file.
    report.userFailed = !chosen.empty() && !trace.user && trace.summary &&
                        trace.summary->result == RunEnding::kFailure &&
                        trace.dropFileKind == DropFileKind::kZarnex &&
                        !trace.link && !trace.local;
  }
  report.local = trace.local;
  if (const auto port = trace.callerPort()) report.port = *port;
  if (trace.link) {
    report.request = trace.link;
    report.link = checkLink(env, *trace.link);
    // An unusable link sends nothing, so no pace is told for it.
    if (report.link->usable && report.link->pace.on) {
      PaceReport pace;
      pace.speed = report.link->pace.speed;
      pace.fromConnection = report.link->pace.fromConnection;
      pace.where = paceWhere(report, trace);
      pace.bytes = run.wireSize;
      // Ten bits on the line for each byte: 4800 bytes at 9600 bit/s take 5 seconds. The cast
      // comes first so that fractions of a second survive.
      pace.seconds = static_cast<double>(pace.bytes) * 10.0 / pace.speed;
      pace.device = report.link->kind == "device";
      report.pace = pace;
    }
  }
  if (trace.drain && trace.drain->seconds) {
    report.drainEstimate = *trace.drain->seconds;
  }
  // The test for a speed above 0 also guards the division.
  if (trace.drain && trace.link && trace.drain->linkSpeed > 0) {
    report.sendSeconds =
        static_cast<double>(run.callerSize) * 10.0 / trace.drain->linkSpeed;
  }
  // Colour codes dropped are told once a line, with the first one's column.
  std::map<long, std::size_t> droppedPerLine;
  for (const TokenFinding& token : trace.tokens) {
    if (token.note == TokenNote::kPause) ++report.pauses;
    if (token.note == TokenNote::kColourDropped) {
      // The old count is tested, so a line's first dropped code passes and the later ones are
      // counted but not listed.
      if (droppedPerLine[token.line]++ > 0) continue;
    }
    report.findings.push_back(tokenFinding(token));
  }
  for (Finding& finding : report.findings) {
    if (finding.kind != "colour-dropped") continue;
    const std::size_t count = droppedPerLine[finding.line];
    if (count > 1) {
      finding.message = std::to_string(count) +
                        " colour codes vanish: the caller has no ANSI, so "
                        "colour codes are dropped";
    }
  }
  // The last token kept tells where the list breaks off, so this relies on at least one having
  // been kept.
  if (trace.tokensNotKept > 0) {
    report.findings.push_back(
        {0, std::nullopt, "not-listed",
         std::to_string(trace.tokensNotKept) +
             " more token notes after line " +
             std::to_string(trace.tokens.back().line) + " are not listed"});
  }
  if (report.facts) addFileFindings(report, *report.facts);
  if (trace.link && trace.summary) {
    report.drainSeconds = trace.summary->drainSeconds;
  }
  decide(report, run);
  // Line by line, then what concerns the file as a whole.
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     const long la = a.line == 0 ? LONG_MAX : a.line;
                     const long lb = b.line == 0 ? LONG_MAX : b.line;
                     return la < lb;
                   });
  report.bytesSent = run.callerSize;
  // An empty env cannot be called, hence the test; an empty DOORMAN_LOG counts as no log.
  if (env) {
    if (const auto log = env("DOORMAN_LOG"); log && !log->empty()) {
      report.runLog = *log;
      report.runLogProblem = runLogProblem(*log);
    }
  }
  return report;
}

}  // namespace doorman

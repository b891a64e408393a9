#include "tools/dry_run.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "door/command_line.h"
#include "door/door32_file.h"
#include "door/door_driver.h"
#include "platform/host_files.h"
#include "serial/port_device.h"
#include "serial/line_coding.h"
#include "serial/line_value.h"
#include "tools/memory_input.h"

namespace doorman {

namespace {

// Keeps (or only counts) what is written to the screen or sent.
class Recording {
 public:
  Recording(std::string& bytes, std::size_t& size, bool keep)
      : bytes_(bytes), size_(size), keep_(keep) {}
  void add(std::string_view piece) {
    size_ += piece.size();
    if (keep_) bytes_ += piece;
  }

 private:
  std::string& bytes_;
  std::size_t& size_;
  bool keep_;
};

class RecordingScreen : public Screen {
 public:
  RecordingScreen(DryRun& run, bool keep)
      : record_(run.screenBytes, run.screenSize, keep) {}
  void write(std::string_view bytes) override { record_.add(bytes); }
  void newLine() override { record_.add("\r\n"); }
  void flush() override {}
  void setNeeded(bool) override {}

 private:
  Recording record_;
};

// Every pause gets its key at once.
class AnsweringKeyboard : public Keyboard {
 public:
  explicit AnsweringKeyboard(DryRun& run) : run_(run) {}
  void waitForKey() override {
    run_.screenPauses.push_back(run_.screenSize);
  }

 private:
  DryRun& run_;
};

// Each rest ends past its target at once, so every wait is over as soon as
// it begins.
class JumpingClock : public Clock {
 public:
  float now() override { return static_cast<float>(time_); }
  int msUntil(float) override { return 1; }
  void rest(float target) override {
    time_ = std::max(time_, static_cast<double>(target)) + 0.1;
  }

 private:
  double time_ = 12 * 3600.0;
};

// A line that opens nothing: a key always waits, and every byte is kept,
// and counted as it would go on the line the request names.
class RecordingLink : public SerialLink {
 public:
  RecordingLink(DryRun& run, char key, bool keep, const Environment& env)
      : run_(run),
        key_(key),
        record_(run.callerBytes, run.callerSize, keep),
        env_(env) {}
  void open(const LineRequest& request) override {
    const LineValue line = parseLineValue(
        portDevice(env_, request.commPort, request.hostLine));
    coding_ = {line.utf8, line.telnet};
  }
  void setCarrierWatch(int) override {}
  void send(std::string_view bytes) override {
    record_.add(bytes);
    if (coding_.plain()) {
      run_.wireSize += bytes.size();
      return;
    }
    coded_.clear();
    appendCoded(bytes, coding_, coded_);
    run_.wireSize += coded_.size();
  }
  void flush() override {}
  bool poll(int) override { return true; }
  std::uint8_t readByte() override {
    run_.callerPauses.push_back(run_.callerSize);
    return static_cast<std::uint8_t>(key_);
  }
  void close() override {}

 private:
  DryRun& run_;
  char key_;
  Recording record_;
  const Environment& env_;
  LineCoding coding_;
  std::string coded_;
};

// The host's files, with one file (the drop file) served from memory.
class SubstitutingFiles : public Files {
 public:
  SubstitutingFiles(Files& inner, std::string path, std::string bytes)
      : inner_(inner), path_(std::move(path)), bytes_(std::move(bytes)) {}
  std::string findFile(std::string_view dosPath) override {
    return inner_.findFile(dosPath);
  }
  std::unique_ptr<InputFile> openRead(std::string_view dosPath) override {
    if (dosPath == path_) return std::make_unique<MemoryInput>(bytes_);
    return inner_.openRead(dosPath);
  }
  std::unique_ptr<InputFile> openShared(std::string_view dosPath) override {
    return inner_.openShared(dosPath);
  }

 private:
  Files& inner_;
  std::string path_;
  std::string bytes_;
};

// Puts `answer` in place of what drop-file read `read` took, keeping the
// line end or comma that closed it.
void replaceRead(std::string& bytes, const DropRead& read, char answer) {
  if (!read.end) return;
  const std::size_t from = read.start.offset;
  const std::size_t to = std::min<std::size_t>(read.end->offset, bytes.size());
  if (from > to) return;
  const std::string_view taken(bytes.data() + from, to - from);
  std::string closing;
  if (taken.ends_with("\r\n")) {
    closing = "\r\n";
  } else if (taken.ends_with('\r') || taken.ends_with(',')) {
    closing = taken.back();
  }
  bytes.replace(from, to - from, std::string(1, answer) + closing);
}

// The drop file as the door read it, with its ANSI and RIP answers made
// those of `caller`; empty when the first run never read the drop file.
std::optional<std::string> dropFileFor(Files& files, const RunTrace& first,
                                       CallerKind caller) {
  if (!first.dropFile) return std::nullopt;
  std::string bytes = readWhole(*files.openRead(*first.dropFile));
  const bool ansi = caller != CallerKind::kPlain;
  const bool rip = caller == CallerKind::kRip;
  // Later reads first, so earlier offsets stay where they were.
  for (auto it = first.dropReads.rbegin(); it != first.dropReads.rend();
       ++it) {
    if (it->name == "ANSI") replaceRead(bytes, *it, ansi ? 'Y' : 'N');
    if (it->name == "RIP") replaceRead(bytes, *it, rip ? 'Y' : 'N');
  }
  return bytes;
}

// Where line `number` (from 1) of a DOOR32.SYS file lies, as the door reads
// it: lines end with CR LF, LF or CR, and the data ends at a 0x1A or the
// end of the file. Empty when the file has no such line.
std::optional<std::pair<std::size_t, std::size_t>> door32Line(
    std::string_view bytes, int number) {
  Door32LineRule rule;
  int line = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    switch (rule.take(bytes[i])) {
      case Door32LineRule::Byte::kData:
        break;
      case Door32LineRule::Byte::kRestOfLineEnd:
        start = i + 1;
        break;
      case Door32LineRule::Byte::kLineEnd:
        if (line == number) return std::pair(start, i);
        ++line;
        start = i + 1;
        break;
      case Door32LineRule::Byte::kEndOfData:
        if (line == number) return std::pair(start, i);
        return std::nullopt;
    }
  }
  if (line == number) return std::pair(start, bytes.size());
  return std::nullopt;
}

// DOOR32.SYS as the door read it, with its emulation (line 10) made that
// of `caller`: 0 ASCII, 1 ANSI, 3 RIP. Empty when the first run never got
// as far as the directories.
std::optional<std::string> door32FileFor(Files& files, const RunTrace& first,
                                         CallerKind caller,
                                         std::string& path) {
  if (!first.systemDir) return std::nullopt;
  path = *first.systemDir + "DOOR32.SYS";
  std::string bytes = readWhole(*files.openRead(path));
  if (const auto line = door32Line(bytes, 10)) {
    const char emulation = caller == CallerKind::kPlain  ? '0'
                           : caller == CallerKind::kAnsi ? '1'
                                                         : '3';
    bytes.replace(line->first, line->second - line->first, 1, emulation);
  }
  return bytes;
}

void runOnce(DryRun& run, Files& files, const Text& commandLine,
             const RunSettings& settings, const DryRunOptions& options,
             const Environment& env) {
  RecordingScreen screen(run, options.keepBytes);
  AnsweringKeyboard keyboard(run);
  JumpingClock clock;
  RecordingLink link(run, options.key, options.keepBytes, env);
  DoorIo io{screen, keyboard, clock, files, link};
  run.status = runDoor(io, commandLine, settings, &run.trace);
}

}  // namespace

DryRun dryRun(const std::vector<std::string>& args, const Environment& env,
              const DryRunOptions& options) {
  const Text commandLine = commandLineText(args);
  const RunSettings settings = runSettings(env);
  DryRun run;
  // The caller kind is put in place of the drop file's own answers:
  // ZARNEX.SYS's ANSI and RIP lines, or DOOR32.SYS's emulation.
  if (options.caller && settings.dropFile != DropFileKind::kUnknown) {
    const bool door32 = settings.dropFile == DropFileKind::kDoor32;
    // A first run finds where the drop file gives its answers.
    DryRun first;
    HostFiles files(env, HostFiles::Creation::kNever);
    runOnce(first, files, commandLine, settings, options, env);
    std::optional<std::string> drop;
    std::string path = first.trace.dropFile.value_or("");
    try {
      drop = door32 ? door32FileFor(files, first.trace, *options.caller, path)
                    : dropFileFor(files, first.trace, *options.caller);
    } catch (const std::exception&) {
      // The drop file went away meanwhile: the second run will tell.
    }
    if (drop) {
      HostFiles host(env, HostFiles::Creation::kNever);
      SubstitutingFiles substituted(host, path, std::move(*drop));
      runOnce(run, substituted, commandLine, settings, options, env);
      run.wouldCreate = host.wouldCreate();
      return run;
    }
  }
  HostFiles files(env, HostFiles::Creation::kNever);
  runOnce(run, files, commandLine, settings, options, env);
  run.wouldCreate = files.wouldCreate();
  return run;
}

}  // namespace doorman

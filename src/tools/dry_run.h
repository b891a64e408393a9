// A dry run of the door for the companion tools: the door's own runDoor on
// a command line and environment (DOORMAN_DRIVE_<X>, DOORMAN_DROPFILE, and
// whether DOORMAN_COM1 is set, as the door takes them: runSettings()),
// with nothing touched outside. Files are read but never written (a user
// file the door would create is only noted), the caller's line opens
// nothing (it records the request and every byte the caller would receive,
// and a key answers each pause at once), the clock jumps to the end of
// each wait, and the screen records.
//
// Use:
//   DryRun run = dryRun(args, processEnvironment());
//   run.callerBytes   what a remote caller would receive
//   run.trace         each step the door took (door/run_trace.h)
//   run.trace.summary how the run ended, lines shown, bytes sent
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "door/run_trace.h"
#include "platform/environment.h"

namespace doorman {

// The caller's terminal as the drop file says it, or one chosen instead.
enum class CallerKind { kPlain, kAnsi, kRip };

struct DryRunOptions {
  // Empty: as the drop file says. Otherwise the run goes on as if the drop
  // file's ANSI and RIP answers gave this kind (ZARNEX.SYS only).
  std::optional<CallerKind> caller;
  char key = ' ';  // the key that answers each pause
  // false: the bytes are only counted (callerSize, screenSize), so a
  // screen of any size needs little memory; the pause offsets still count.
  bool keepBytes = true;
};

struct DryRun {
  int status = 0;  // what runDoor returned
  RunTrace trace;
  // The bytes a remote caller would receive (empty for a local caller),
  // and the offset just past each pause prompt, where the key was taken.
  std::string callerBytes;
  std::vector<std::size_t> callerPauses;
  std::size_t callerSize = 0;  // bytes the caller would receive
  // The same bytes as they go on the line (",utf8" and ",telnet" coded).
  std::size_t wireSize = 0;
  // What the local screen would show, raw, each new line as CR LF, and the
  // offset just past each local pause prompt.
  std::string screenBytes;
  std::vector<std::size_t> screenPauses;
  std::size_t screenSize = 0;
  // DOS paths of files the door would create (a missing user file).
  std::vector<std::string> wouldCreate;
};

// `args` are the door's arguments (without the program name).
DryRun dryRun(const std::vector<std::string>& args, const Environment& env,
              const DryRunOptions& options = {});

}  // namespace doorman

// What the host chose for this run outside the command line, passed in by
// the program (the door's logic reads no environment): which drop file the
// host writes.
#pragma once

#include <optional>
#include <string>

namespace doorman {

enum class DropFileKind {
  kZarnex,   // ZARNEX.SYS and the user file
  kDoor32,   // DOOR32.SYS alone
  kUnknown,  // a name the door does not read: the run ends at once
};

struct RunSettings {
  DropFileKind dropFile = DropFileKind::kZarnex;
};

// The kind a drop file name asks for, matched without regard to case;
// no name at all is ZARNEX.SYS.
DropFileKind dropFileKindNamed(const std::optional<std::string>& name);

}  // namespace doorman

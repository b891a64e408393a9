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
  // DOORMAN_COM1 is set: it names the caller's line whatever DOOR32.SYS
  // line 1 says, so comm type 0 there is a remote caller on port 1 (some
  // hosts write it for every caller they relay). ZARNEX.SYS is unchanged.
  bool port1Named = false;
};

// The kind a drop file name asks for, matched without regard to case;
// no name at all is ZARNEX.SYS.
DropFileKind dropFileKindNamed(const std::optional<std::string>& name);

}  // namespace doorman

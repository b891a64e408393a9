// DOS-style paths taken apart before they are mapped onto the host:
// "C:\BBS\DISP\25.ANS" is drive 'C', absolute, components
// {"BBS", "DISP", "25.ANS"}. "\" and "/" both separate components, and
// empty components (double separators) are skipped. A drive is a letter and
// a colon at the very start; anything else is a host path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doorman {

struct DosPath {
  std::optional<char> drive;  // upper-case letter, when one was given
  bool absolute = false;      // a separator follows the drive (or starts)
  bool endsInSeparator = false;
  std::vector<std::string> components;

  // The last component, or empty when there is none or the path ends in a
  // separator ("C:\BBS\" names a directory, not a file).
  std::string_view fileName() const;
};

DosPath parseDosPath(std::string_view path);

// Whether `name` can be a DOS file name part: not empty, no control bytes
// (0x00-0x1F), none of  " * + , / : ; < = > ? [ \ ] |  (which includes the
// wild cards). Bytes 0x80-0xFF are allowed.
bool isValidFileName(std::string_view name);

}  // namespace doorman

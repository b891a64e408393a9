/*
 * Turns the drop file name the host gave into a DropFileKind; a name that matches neither known
 * file becomes kUnknown.
 */
#include "door/run_settings.h"

#include <string_view>

namespace doorman {

namespace {

// Only `name` is folded, and only its ASCII letters, so `upper` must already be in upper case.
bool equalIgnoringCase(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

}  // namespace

DropFileKind dropFileKindNamed(const std::optional<std::string>& name) {
  if (!name || equalIgnoringCase(*name, "ZARNEX.SYS")) {
    return DropFileKind::kZarnex;
  }
  if (equalIgnoringCase(*name, "DOOR32.SYS")) return DropFileKind::kDoor32;
  return DropFileKind::kUnknown;
}

}  // namespace doorman

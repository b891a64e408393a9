/*
 * Checks how a drop file's name selects its kind. No name at all means Zarnex, while an empty name
 * is unknown. Letter case is ignored, but the rest must match exactly: a missing extension or a
 * space at either end makes the name unknown.
 */
#include "door/run_settings.h"

#include <gtest/gtest.h>

namespace doorman {
namespace {

TEST(RunSettingsTest, DropFileNamesMatchWithoutCase) {
  const struct {
    std::optional<std::string> name;
    DropFileKind kind;
  } cases[] = {
      {std::nullopt, DropFileKind::kZarnex},
      {"ZARNEX.SYS", DropFileKind::kZarnex},
      {"zarnex.sys", DropFileKind::kZarnex},
      {"DOOR32.SYS", DropFileKind::kDoor32},
      {"door32.sys", DropFileKind::kDoor32},
      {"Door32.Sys", DropFileKind::kDoor32},
      {"", DropFileKind::kUnknown},
      {"DOOR32", DropFileKind::kUnknown},
      {" DOOR32.SYS", DropFileKind::kUnknown},
      {"DOOR32.SYS ", DropFileKind::kUnknown},
      {"DOOR.SYS", DropFileKind::kUnknown},
      {"DORINFO1.DEF", DropFileKind::kUnknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dropFileKindNamed(c.name), c.kind) << c.name.value_or("(none)");
  }
}

}  // namespace
}  // namespace doorman

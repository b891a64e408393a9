/*
 * Checks which display file is chosen from the record number and the two graphics flags. The fake
 * file store records each request, so the order of the lookups is compared as well as the result.
 */
#include "door/display_choice.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace doorman::test {
namespace {

TEST(DisplayChoiceTest, PicksTheExtensionThenFallsBackToBbs) {
  // With `rip` set, 25.RIP is tried first even if `ansi` is set too; when it is missing, 25.BBS
  // comes next and 25.ANS is not tried.
  struct Case {
    std::int16_t record, ansi, rip;
    std::vector<std::string> present;
    std::vector<std::string> lookups;
    std::string chosen;
  } cases[] = {
      {25, -1, 0, {"25.ANS"}, {"25.ANS"}, "25.ANS"},
      {25, -1, -1, {"25.RIP", "25.ANS"}, {"25.RIP"}, "25.RIP"},
      {25, 0, -1, {"25.BBS"}, {"25.RIP", "25.BBS"}, "25.BBS"},
      {25, 0, 0, {"25"}, {"25"}, "25"},
      {25, 0, 0, {"25.BBS"}, {"25", "25.BBS"}, "25.BBS"},
      {-3, -1, 0, {"-3.BBS"}, {"-3.ANS", "-3.BBS"}, "-3.BBS"},
      {0, -1, 0, {}, {"0.ANS", "0.BBS"}, ""},
  };
  for (const auto& c : cases) {
    FakeFiles files;
    for (const auto& name : c.present) files.files["D:\\DISP\\" + name] = "x";
    DropFileInfo drop;
    drop.recordNumber = c.record;
    drop.ansi = c.ansi;
    drop.rip = c.rip;
    EXPECT_EQ(chooseDisplayFile(files, "D:\\DISP\\", drop), c.chosen);
    std::vector<std::string> expected;
    for (const auto& name : c.lookups) expected.push_back("find D:\\DISP\\" + name);
    // Equality also rules out further lookups after a hit.
    EXPECT_EQ(files.requests, expected) << c.record;
  }
}

}  // namespace
}  // namespace doorman::test

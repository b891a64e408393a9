// The door's answer to "--help" and "--version": only a command line of
// exactly that one word gets one.
#include "door/usage.h"

#include <gtest/gtest.h>

namespace doorman::test {
namespace {

TEST(UsageTest, AnswersOnlyOneExactWord) {
  EXPECT_EQ(usageAnswer({"--version"}, "1.2.3"), "doorman 1.2.3\n");
  const auto help = usageAnswer({"--help"}, "1.2.3");
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->starts_with("usage: doorman SYSTEMDIR DISPLAYDIR\n"));
  const std::vector<std::string> silent[] = {
      {},
      {"--help", "x"},
      {"--version", "--help"},
      {"x", "--help"},
      {"--HELP"},
      {"--Version"},
      {"-h"},
      {"-V"},
      {"--verbose"},
      {"--help "},
      {" --help"},
      {"c:\\bbs"},
  };
  for (const auto& args : silent) {
    EXPECT_EQ(usageAnswer(args, "1.2.3"), std::nullopt)
        << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace doorman::test

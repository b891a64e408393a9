/*
 * Checks how `expandLine` turns one line of display text into what the caller sees: word tokens
 * between two "@" give way to user data or ask for a pause, and "@X" codes become ANSI colour
 * sequences or vanish. A blank is put behind the line before it is scanned, and both the expected
 * strings and the length limits depend on that. The pause flag is passed in by the test; a call
 * may set it but does not clear it. An unclosed "@" behind other text, or a text over the limit,
 * ends in `Failure`.
 */
#include "macro/line_expander.h"

#include <gtest/gtest.h>

#include <string>

#include "door/failure.h"

namespace doorman {
namespace {

// The blanks at the end of the first name and the date are part of the data: `@USER@` is the two
// names joined with nothing between, so "JOHN " and "SMITH" give "JOHN SMITH".
UserInfo john() {
  UserInfo user;
  user.firstName = "JOHN ";
  user.lastName = "SMITH";
  user.subscriptionDate = "12-31-99 ";
  user.alias = "JS";
  return user;
}

struct Case {
  std::string line;
  bool ansi;
  std::string expected;
  bool pause;
};

TEST(LineExpander, ExpandsTokensAndColourCodes) {
  // In "@X8A" the first digit is the background, the second the foreground. Each colour is the
  // digit's low three bits, and a background of 8 or more adds blink: 8 gives 5 and 40, A (10)
  // gives 32. A character that is no hex digit counts as 0, so "@XMAS" is 40 and 32 with "S" left
  // over. In "ends @X1" the added blank is taken as the second digit, so the result has no blank
  // at its end.
  const Case cases[] = {
      // Word tokens.
      {"Hello @USER@!", true, "Hello JOHN SMITH! ", false},
      {"Alias: @ALIAS@", true, "Alias: JS ", false},
      {"@FIRST@|@LAST@", true, "JOHN |SMITH ", false},
      {"Since @SUBSCRIPTIONDATE@.", true, "Since 12-31-99 . ", false},
      {"Press @MORE@ here", true, "Press  here ", true},
      {"@PAUSE@", true, " ", true},
      {"@MORE@@PAUSE@ twice", true, " twice ", true},
      {"Old @FOO@ gone", true, "Old  gone ", false},
      {"10 @ 5 or 2 @ 3", true, "10  3 ", false},
      {"a@@b", true, "ab ", false},
      {"@user@ here", true, " here ", false},
      {"@User@@uSER@", true, " ", false},
      {"@x1F@ rest", true, " rest ", false},
      {"\x1b[1mbold@USER@\x80\xff", true, "\x1b[1mboldJOHN SMITH\x80\xff ",
       false},
      // Colour codes.
      {"@X1FBlue on white", true, "\x1b[0;41;37mBlue on white ", false},
      {"@X8Ablink", true, "\x1b[5;40;32mblink ", false},
      {"@X00@XFF", true, "\x1b[0;40;30m\x1b[5;47;37m ", false},
      {"@X7e@X9c", true, "\x1b[0;47;36m\x1b[5;41;34m ", false},
      {"@XMAS", true, "\x1b[0;40;32mS ", false},
      {"@Xa1", true, "\x1b[5;42;31m ", false},
      {"@XG7", true, "\x1b[0;40;37m ", false},
      {"@X 7", true, "\x1b[0;40;37m ", false},
      {"@X@1", true, "\x1b[0;40;31m ", false},
      {"@X1@MORE@@", true, "\x1b[0;41;30mMORE ", false},
      {"ends @X1", true, "ends \x1b[0;41;30m", false},
      {"ends @X", true, "ends \x1b[0;40;30m", false},
      {"@X", true, "\x1b[0;40;30m", false},
      // No colour for a caller without ANSI.
      {"@X1FBlue on white", false, "Blue on white ", false},
      {"Hello @USER@ @X07x", false, "Hello JOHN SMITH x ", false},
      {"@X", false, "", false},
      {"ends @X1", false, "ends ", false},
      // An unclosed "@" at the start of the unconsumed text stays as it is.
      {"@", true, "@ ", false},
      {"@x1F hello", true, "@x1F hello ", false},
      {"@USER@@ tail", true, "JOHN SMITH@ tail ", false},
      {"@X1F@ tail", true, "\x1b[0;41;37m@ tail ", false},
      {"@X1F@", false, "@ ", false},
      // No "@" at all.
      {"plain text", true, "plain text ", false},
      {"", true, " ", false},
  };
  const UserInfo user = john();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + (c.ansi ? " (ansi)" : " (plain)"));
    bool pause = false;
    EXPECT_EQ(expandLine(c.line, user, c.ansi, pause), c.expected);
    EXPECT_EQ(pause, c.pause);
  }
}

TEST(LineExpander, UnclosedAtAfterOtherTextFails) {
  // "@USER@@ tail" is allowed since its second "@" heads what is left, but in "@@ @" a blank comes
  // before it. "@X1@MORE@" fails because the colour code takes "@" as its second digit, leaving
  // "MORE@".
  const char* const lines[] = {
      "a lone @ here", "x@", "@USER@ then @", "@X07 @open", "@@ @", "@X1@MORE@",
  };
  const UserInfo user = john();
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    for (bool ansi : {true, false}) {
      bool pause = false;
      EXPECT_THROW(expandLine(line, user, ansi, pause), Failure);
    }
  }
}

TEST(LineExpander, InsertedTextIsNotScannedAgain) {
  UserInfo user;
  user.firstName = "@MORE@ ";
  user.lastName = "@X1F@";
  user.subscriptionDate = "@ALIAS@";
  user.alias = "@";
  bool pause = false;
  // The two blanks at the end are the one in the first name and the one added to the line.
  EXPECT_EQ(expandLine("@USER@|@SUBSCRIPTIONDATE@|@ALIAS@|@FIRST@", user, true,
                       pause),
            "@MORE@ @X1F@|@ALIAS@|@|@MORE@  ");
  EXPECT_FALSE(pause);
}

TEST(LineExpander, PauseRequestIsNeverCleared) {
  const UserInfo user = john();
  bool pause = true;
  EXPECT_EQ(expandLine("no pause @USER@", user, true, pause),
            "no pause JOHN SMITH ");
  EXPECT_TRUE(pause);
}

TEST(LineExpander, ResultIsLimitedTo32767Bytes) {
  bool pause = false;
  UserInfo user = john();

  // A long alias: the result is the alias and the appended blank.
  user.alias.assign(kMaxText - 1, 'a');
  EXPECT_EQ(expandLine("@ALIAS@", user, true, pause).size(), kMaxText);
  user.alias.push_back('a');
  EXPECT_THROW(expandLine("@ALIAS@", user, true, pause), Failure);
  EXPECT_THROW(expandLine("x@ALIAS@", user, true, pause), Failure);

  // The two names of @USER@ count together.
  user.firstName.assign(kMaxText / 2, 'f');
  // 32767 / 2 rounds down to 16383, so the names make 32766 bytes and the blank fills the last
  // place.
  user.lastName.assign(kMaxText / 2, 'l');
  EXPECT_EQ(expandLine("@USER@", user, true, pause).size(), kMaxText);
  user.lastName.push_back('l');
  EXPECT_THROW(expandLine("@USER@", user, true, pause), Failure);

  // Colour codes grow from 4 to 10 bytes each.
  std::string codes;
  for (std::size_t i = 0; i < 3276; ++i) codes += "@X07";
  const std::string fits = codes + "abcdef";  // 32760 + 6 + 1 bytes
  const Text expanded = expandLine(fits, user, true, pause);
  EXPECT_EQ(expanded.size(), kMaxText);
  EXPECT_EQ(expanded.substr(0, 10), "\x1b[0;40;37m");
  EXPECT_EQ(expanded.substr(kMaxText - 7), "abcdef ");
  EXPECT_THROW(expandLine(fits + "g", user, true, pause), Failure);
  // Without ANSI the codes vanish, so the same line is short.
  EXPECT_EQ(expandLine(fits + "g", user, false, pause), "abcdefg ");

  // The appended blank counts too, even where the tokens would shrink the
  // line: the line with its blank must itself fit.
  EXPECT_EQ(
      expandLine(std::string(kMaxText - 1, 'x'), user, true, pause).size(),
      kMaxText);
  EXPECT_THROW(expandLine(std::string(kMaxText, 'x'), user, true, pause),
               Failure);
  // 2 + 32764 + 1 is 32767, so the line fits; the "@@" then goes and 32765 bytes remain. With one
  // more "z" it fails, although the result would have been only 32766.
  EXPECT_EQ(expandLine("@@" + std::string(kMaxText - 3, 'z'), user, true,
                       pause),
            std::string(kMaxText - 3, 'z') + " ");
  EXPECT_THROW(expandLine("@@" + std::string(kMaxText - 2, 'z'), user, true,
                          pause),
               Failure);
  EXPECT_THROW(expandLine(std::string(kMaxText - 2, 'z') + "@X", user, false,
                          pause),
               Failure);
  EXPECT_FALSE(pause);
}

}  // namespace
}  // namespace doorman

/*
 * Supplies door trees to check, with the settings each needs, and adapts golden texts to a run
 * whose sandbox is off. The table is built on the first call and then shared. withSandboxOff swaps
 * the sandbox passage through replaceAll, which works on its own copy.
 */
#include "support/check_cases.h"

namespace doorman::test {

const std::vector<CheckCase>& checkCases() {
  static const std::vector<CheckCase> cases = {
      {"whole", 0,
       [](DoorTree& d) {
         d.drop(dropFile("25", "Y", "0", "2400", "0"));
         d.users(userFile(25, "JOHN SMITH", "JS"));
         // After the 0x1A comes a SAUCE record at its full 128 bytes: 7 of "SAUCE00" and 121
         // blanks.
         d.display("25.ans",
                   "Hello @USER@ @X1Fin colour\r\n@BOGUS@gone\r\n"
                   "@MORE@\r\nend\r\n\x1aSAUCE00" +
                       std::string(121, ' '));
       }},
      {"lf-and-at", 1,
       [](DoorTree& d) {
         d.drop(dropFile("25", "N", "COM1", "2400", "0"));
         d.users(userFile(3, "ANN LEE"));
         d.display("25.BBS", "Welcome @FIRST@\nmail sysop@bbs.example\n");
       }},
      {"partial-remote", 1,
       [](DoorTree& d) {
         d.drop(dropFile("25", "N", "1", "2400", "0", "Y"));
         // No user file is written in this case, so its directory is made by itself.
         d.root.mkdir("c/bbs/mwork");
         d.display("25", "@X0Ehi @ALIAS@\r\nwrite to me@example.com\r\n");
       },
       {"DOORMAN_COM1=/dev/null"}},
      {"door32-telnet", 0,
       [](DoorTree& d) {
         d.door32(Door32Lines{.realName = "ANN LEE"}.file("\n"));
         d.display("25.ans", "Hi @FIRST@@LAST@ (@ALIAS@)\r\n");
       },
       {"DOORMAN_COM1=fd:5,telnet"}},
      // As a host that relays the caller writes it: comm type 0, no handle.
      {"door32-local-remote", 0,
       [](DoorTree& d) {
         d.door32(
             Door32Lines{.commType = "0", .handle = "-1", .baud = "38400"}
                 .file("\n"));
         d.display("25.ans", "Hi @FIRST@@LAST@\r\n");
       },
       {"DOORMAN_COM1=stdio,telnet"}},
      // The pace's time counts the bytes as UTF-8 puts them on the line.
      {"paced", 0,
       [](DoorTree& d) {
         d.drop(dropFile("25", "Y", "1", "2400", "19200"));
         d.users(userFile(25, "JOHN SMITH", "JS"));
         // The bytes from 0x80 up each take more than one byte as UTF-8, so counting the file's
         // own bytes would give too low a number.
         d.display("25.ans", "\xc9\xcd\xbb @USER@\r\n\xb0\xb1\xb2\r\n");
       },
       {"DOORMAN_COM1=fd:5,utf8,pace"}},
      {"paced-no-speed", 1,
       [](DoorTree& d) {
         // A paced line at speed 0 has no carrier, so the display cannot be sent.
         d.door32(Door32Lines{.baud = "0"}.file());
         d.display("25.ans", "Hi @FIRST@\r\n");
       },
       {"DOORMAN_COM1=fd:5,pace,telnet"}},
      // The reason names the missing display file, not the drop file.
      {"door32-no-display", 1,
       [](DoorTree& d) { d.door32(Door32Lines{.commType = "0"}.file()); }},
      {"drop-file-short", 1,
       [](DoorTree& d) {
         d.drop(dropFile("25", "Y", "1", "2400", "0").substr(0, 40));
       }},
      // A blank, but nothing after it.
      {"no-display-dir", 1, [](DoorTree&) {}, {}, {"C:\\BBS "}},
      // A run log to a file: the door writes it on every system.
      {"run-log", 0,
       [](DoorTree& d) {
         d.drop(dropFile("25", "Y", "0", "2400", "0"));
         d.users(userFile(25, "JOHN SMITH", "JS"));
         d.display("25.ans", "hi\r\n");
       },
       {"DOORMAN_LOG=door.log"}},
  };
  return cases;
}

std::string replaceAll(std::string text, const std::string& from,
                       const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again: "a" to "aa" turns "aba" into "aabaa". The searched text must not be
  // empty, as that would match without end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Must equal the golden text to the byte, blanks and line end included; otherwise replaceAll finds
// nothing and the golden comes back unchanged.
const std::string kSandboxOn =
    "   on: once the run is set up, the door can no longer open a file, "
    "start a program or make a connection\n";

std::string withSandboxOff(std::string golden, bool json,
                           const std::string& reason) {
  if (json) {
    // Matches from the sandbox key on, so an "on": true under another key stays. The reason goes
    // in unescaped and must hold no quote or backslash.
    return replaceAll(golden,
                      "  \"sandbox\": {\n    \"on\": true,\n    \"reason\": \"\"",
                      "  \"sandbox\": {\n    \"on\": false,\n    \"reason\": \"" +
                          reason + "\"");
  }
  return replaceAll(golden, kSandboxOn,
                    "   off: " + reason + "; the door runs without it\n");
}

}  // namespace doorman::test

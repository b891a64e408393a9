/*
 * Maps drives C and D to the tree's "c" and "d" directories, adding the drop file setting only
 * when set.
 */
#include "support/door_tree.h"

namespace doorman::test {

std::vector<std::string> DoorTree::env() const {
  std::vector<std::string> vars{"DOORMAN_DRIVE_C=" + root.path() + "/c",
                                "DOORMAN_DRIVE_D=" + root.path() + "/d"};
  if (!dropFileSetting.empty()) {
    vars.push_back("DOORMAN_DROPFILE=" + dropFileSetting);
  }
  return vars;
}

}  // namespace doorman::test

// A system directory, user file and display directory in a temporary tree,
// reached through drive letters, for running the real door end to end.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/door_process.h"
#include "support/drop_files.h"
#include "support/pipe.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace doorman::test {

struct DoorFixture {
  TempDir root;
  // The door is run as "c:\bbs d:\disp"; the directories on disk are in
  // lower case to exercise the case-blind lookup.
  std::vector<std::string> args{"c:\\bbs", "d:\\disp"};
  std::string systemDir() const { return root.path() + "/c/bbs"; }
  std::string displayDir() const { return root.path() + "/d/disp"; }
  // DOORMAN_DROPFILE for the run; empty: not set.
  std::string dropFileSetting;
  std::vector<std::string> env() const {
    std::vector<std::string> vars{"DOORMAN_DRIVE_C=" + root.path() + "/c",
                                  "DOORMAN_DRIVE_D=" + root.path() + "/d"};
    if (!dropFileSetting.empty()) {
      vars.push_back("DOORMAN_DROPFILE=" + dropFileSetting);
    }
    return vars;
  }

  void drop(const std::string& data) const {
    root.write("c/bbs/zarnex.sys", data);
  }
  // A host that writes only DOOR32.SYS: the run asks for it, and the file
  // is written in lower case into `directory` under the tree ("c/bbs", the
  // system directory, unless the test points the door elsewhere).
  void door32(const std::string& data,
              const std::string& directory = "c/bbs") {
    dropFileSetting = "DOOR32.SYS";
    root.write(directory + "/door32.sys", data);
  }
  void users(const std::string& data) const {
    root.write("c/bbs/mwork/users.dat", data);
  }
  void display(const std::string& name, const std::string& data) const {
    root.write("d/disp/" + name, data);
  }

  RunResult run(const std::string& input = "",
                std::vector<std::string> extraEnv = {}) const {
    RunOptions options;
    options.args = args;
    options.env = env();
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    options.input = input;
    return runDoorman(options);
  }

  // Every file under the tree with its bytes and modification time, to
  // show that a run wrote nothing.
  std::map<std::string, std::string> snapshot() const;
};

}  // namespace doorman::test

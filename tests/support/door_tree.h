// A system directory, user file and display directory in a temporary tree,
// reached through drive letters: the door's files as a test lays them out,
// on every system (the door's runs are door_fixture.h, Linux's).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/drop_files.h"
#include "support/temp_dir.h"

namespace doorman::test {

struct DoorTree {
  TempDir root;
  // The door is run as "c:\bbs d:\disp"; the directories on disk are in
  // lower case to exercise the case-blind lookup.
  std::vector<std::string> args{"c:\\bbs", "d:\\disp"};
  std::string systemDir() const { return root.path() + "/c/bbs"; }
  std::string displayDir() const { return root.path() + "/d/disp"; }
  // DOORMAN_DROPFILE for the run; empty: not set.
  std::string dropFileSetting;
  std::vector<std::string> env() const;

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

  // Every file under the tree with its bytes and modification time, to
  // show that a run wrote nothing (per system: door_tree-posix.cpp,
  // door_tree-win32.cpp).
  std::map<std::string, std::string> snapshot() const;
};

}  // namespace doorman::test

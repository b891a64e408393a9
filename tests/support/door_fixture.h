// The door's files in a temporary tree (door_tree.h), for running the real
// door end to end.
#pragma once

#include <string>
#include <vector>

#include "support/door_process.h"
#include "support/door_tree.h"
#include "support/pipe.h"
#include "support/pty_pair.h"

namespace doorman::test {

struct DoorFixture : DoorTree {
  RunResult run(const std::string& input = "",
                std::vector<std::string> extraEnv = {}) const {
    RunOptions options;
    options.args = args;
    options.env = env();
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    options.input = input;
    return runDoorman(options);
  }
};

}  // namespace doorman::test

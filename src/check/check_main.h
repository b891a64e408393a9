// doorman-check's run on its arguments as the door takes them (argv[0] the
// program's name), as every system's entry calls it: the exit status.
#pragma once

namespace doorman {

int checkMain(int argc, char** argv);

}  // namespace doorman

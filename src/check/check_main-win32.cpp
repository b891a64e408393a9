// doorman-check's entry on Windows: the arguments in the PC's bytes, as
// the door takes them (platform/pc_arguments-win32.h).
#include <string>
#include <vector>

#include "check/check_main.h"
#include "platform/pc_arguments-win32.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args = doorman::pcArguments(argc, argv);
  args.insert(args.begin(), "doorman-check");
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return doorman::checkMain(static_cast<int>(args.size()), pointers.data());
}

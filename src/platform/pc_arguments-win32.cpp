#include "platform/pc_arguments-win32.h"

#include <optional>
#include <string_view>

#include "platform/wide_text-win32.h"

namespace doorman {

std::vector<std::string> pcArguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg;
    for (const wchar_t* c = argv[i]; *c != L'\0'; ++c) {
      const std::optional<std::string> byte =
          narrowPc(std::wstring_view(c, 1));
      arg += byte ? *byte : "?";
    }
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace doorman

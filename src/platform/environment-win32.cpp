#include <windows.h>

#include "platform/environment.h"
#include "platform/wide_text-win32.h"

namespace doorman {

Environment processEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const std::wstring wideName = widenUtf8(name);
    std::wstring value(256, L'\0');
    for (;;) {
      ::SetLastError(ERROR_SUCCESS);
      const DWORD n = ::GetEnvironmentVariableW(
          wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
      if (n == 0) {
        // Set but empty, or not set at all.
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
      }
      if (n < value.size()) {
        value.resize(n);
        return narrowUtf8(value);
      }
      value.resize(n);  // n counts the terminating 0 when it does not fit
    }
  };
}

}  // namespace doorman

#include "platform/wide_text-win32.h"

#include <windows.h>

#include "platform/cp437.h"

namespace doorman {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t");

std::wstring widenUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  return wide;
}

std::string narrowUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr,
                                      0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), n,
                        nullptr, nullptr);
  return narrow;
}

std::wstring widenPc(std::string_view bytes) {
  const std::u16string text = cp437ToUtf16(bytes);
  return std::wstring(text.begin(), text.end());
}

std::optional<std::string> narrowPc(std::wstring_view text) {
  const std::u16string units(text.begin(), text.end());
  return cp437FromUtf16(units);
}

}  // namespace doorman

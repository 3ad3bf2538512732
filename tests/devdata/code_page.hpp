// Expected texts of the tests, turned into a code page by the layer.
#pragma once

#include <string>

#include "fresh_root.hpp"
#include "plat/text.h"

namespace devdata_test {

// UTF-8 text in a code page.
inline std::string in_code_page(UINT code_page, const std::string &utf8) {
  const std::u16string wide = melv::test::wide(utf8);
  const auto *units = reinterpret_cast<LPCWSTR>(wide.c_str());
  const int n = WideCharToMultiByte(code_page, 0, units, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, units, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

inline std::string cp932(const std::string &utf8) { return in_code_page(932, utf8); }

// Settings whose ANSI code page a text takes before a locale is selected:
// an English user with 1252 or with 932, and a Japanese user (932 follows).
struct SettingsCodePage {
  const char *ini;
  UINT code_page;
};
inline constexpr SettingsCodePage kSettingsCodePages[] = {
    {"[system]\nuser_language = 0x0409\nansi_code_page = 1252\n", 1252},
    {"[system]\nuser_language = 0x0409\nansi_code_page = 932\n", 932},
    {"[system]\nuser_language = 0x0411\n", 932},
};

}  // namespace devdata_test

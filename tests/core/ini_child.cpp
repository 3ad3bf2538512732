// A second process for the ini tests of the settings library, run in the
// test's state root (MELVPLAT_ROOT):
//
//   ini_child read FILE SECTION KEY   prints the value (ASCII text) as the
//                                     profile functions read it, or
//                                     "<default>" when there is none
//   ini_child write FILE SECTION PREFIX COUNT
//                                     writes PREFIX0 .. PREFIX<COUNT-1> = 1
//                                     one key a call, printing "." after each
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/profile.h"

namespace {

std::u16string wide(const char *text) {
  std::u16string out;
  for (const char *p = text; *p != 0; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 6 && std::strcmp(argv[1], "write") == 0) {
    const int count = std::atoi(argv[5]);
    for (int k = 0; k < count; ++k) {
      const std::u16string key = wide(argv[4]) + wide(std::to_string(k).c_str());
      if (!WritePrivateProfileStringW(wide(argv[3]).c_str(), key.c_str(), u"1", wide(argv[2]).c_str())) return 1;
      std::printf(".");
      std::fflush(stdout);
    }
    return 0;
  }
  if (argc != 5 || std::strcmp(argv[1], "read") != 0) return 2;
  char16_t value[256];
  const DWORD n = GetPrivateProfileStringW(wide(argv[3]).c_str(), wide(argv[4]).c_str(), u"<default>", value, 256,
                                           wide(argv[2]).c_str());
  std::string out;
  for (DWORD i = 0; i < n; ++i) out += static_cast<char>(value[i]);
  std::printf("%s\n", out.c_str());
  return 0;
}

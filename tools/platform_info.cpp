// melv-platform-info: shows what the platform layer answers on this machine
// (state root, identity, version, the Windows folder and where it lives, code pages,
// locale, clock), so an administrator can
// check a platform.ini before a driver library runs against it. A state root
// the layer cannot use is reported, with the system's reason, instead.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "plat/host.h"
#include "plat/platform.h"
#include "plat/testing.h"
#include "tool_machine.hpp"

namespace {

constexpr melv::tool::Tool kTool{
    "melv-platform-info",
    "usage: melv-platform-info\n"
    "Prints the facts the platform layer reads from $MELVPLAT_ROOT/platform.ini: the state root, identity,\n"
    "system version, the Windows folder and where it lives on the host, code pages, locale and clock.\n"
    "  -h, --help     print this text\n"
    "      --version  print the driver's version\n"
    "Exit: 0 done, 2 usage error, 3 the state root cannot be used or the standard output written.\n"};

// Converts a null-terminated UTF-16 string to UTF-8 in two calls. The first, with no buffer,
// returns the byte count including the terminator because the length is -1. The second fills the
// buffer, and pop_back drops the copied terminator. A failed size query yields an empty string.
std::string utf8(const WCHAR *text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

// A zero result means the variable is absent or the call failed. A result of 2048 or more is the
// size the value needs, so an over-long value also prints as "(not set)".
std::string variable(const char16_t *name) {
  WCHAR buffer[2048];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
  return n == 0 || n >= 2048 ? std::string("(not set)") : utf8(buffer);
}

// Where a platform folder lives under the state root.
std::string host_of(const std::string &platform_folder) {
  WCHAR wide[1024] = {};
  // The conversion returns 0 when the UTF-8 is invalid or needs more than 1024 UTF-16 units with
  // its terminator, so such a folder reads as refused.
  if (MultiByteToWideChar(CP_UTF8, 0, platform_folder.c_str(), -1, wide, 1024) == 0) return "(refused)";
  char buffer[4096];
  const DWORD n = PlatHostPath(wide, buffer, sizeof buffer);
  // A zero from PlatHostPath is read as a refusal, reported with the thread's last error code. A
  // result at or above the buffer size is read as too long to fit.
  if (n == 0) return "(refused: error " + std::to_string(GetLastError()) + ")";
  return n >= sizeof buffer ? std::string("(longer than 4096 bytes)") : std::string(buffer, n);
}

std::string locale_text(LCTYPE type) {
  WCHAR buffer[64];
  // Any failure, including a value over 63 characters, prints as "?".
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 64) > 0 ? utf8(buffer) : std::string("?");
}

int run_tool(int argc, char **argv) {
  melv::tool::Arguments arguments;
  // A value here means the parser has already finished, through help, version or a bad option, and
  // holds the exit code.
  if (const auto done = melv::tool::parse_main_arguments(kTool, {}, argc, argv, arguments)) return *done;
  if (!arguments.operands.empty())
    return melv::tool::usage_error(kTool, std::cerr, "unexpected argument '" + melv::tool::escaped(arguments.operands[0]) + "'");
  // The state root is checked before anything reaches standard output, so an unusable root prints
  // only the error and exits 3.
  if (!melv::tool::check_state_root(kTool, std::cerr)) return melv::tool::kExitFileError;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::printf("state root      %s\n", PlatTestRoot());
  std::printf("user            %s\n", variable(u"USERNAME").c_str());
  OSVERSIONINFOEXW version{};
  // GetVersionExW fills the extended fields, such as product type and suite mask, only when this
  // size is that of the EX structure.
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version));
  std::printf("system version  %u.%u.%u, product type %u, terminal server %s\n", version.dwMajorVersion,
              version.dwMinorVersion, version.dwBuildNumber, version.wProductType,
              (version.wSuiteMask & VER_SUITE_TERMINAL) != 0 ? "yes" : "no");
  const std::string windows = variable(u"SystemRoot");
  std::printf("windows folder  %s\n", windows.c_str());
  std::printf("  on the host   %s\n", host_of(windows).c_str());
  std::printf("PATH            %s\n", variable(u"PATH").c_str());
  std::printf("ANSI code page  %u (OEM %u)\n", GetACP(), GetOEMCP());
  std::printf("user locale     0x%04x, country %s, language %s\n", GetUserDefaultLCID(),
              locale_text(LOCALE_ICOUNTRY).c_str(), locale_text(LOCALE_SENGLANGUAGE).c_str());
  std::printf("local time      %04u-%02u-%02u %02u:%02u:%02u, tick %u\n", now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond, GetTickCount());
  return 0;
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }

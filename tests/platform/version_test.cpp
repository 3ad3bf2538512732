// The system's version records, the version tests (the terminal-server test
// among them) and the system folders, all as platform.ini describes them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/version.h"

namespace {

// The canary byte. A refused call leaves it in every byte it was told not to touch, so a DWORD
// read from an untouched record is 0xA5A5A5A5.
constexpr BYTE kCanary = 0xA5;

// An extended record with room after it, all bytes set to the canary.
struct Guarded {
  // The record under test. Its size field tells the call how many of its bytes it may write.
  OSVERSIONINFOEXW info;
  // Sixteen bytes just past the extended record, so a write beyond the record's end changes them.
  BYTE after[16];
};

// Sets every byte to the canary, padding included, and then sets only the size field. Any byte the
// call does not write keeps 0xA5.
Guarded guarded(DWORD size) {
  Guarded g;
  std::memset(&g, kCanary, sizeof g);
  g.info.dwOSVersionInfoSize = size;
  return g;
}

// The settings give 6.1.7601, product type 3 and the terminal flag. The short record receives only
// the version numbers and platform; the extended one also receives the service pack, suite and
// product fields.
TEST(Version, BothRecordSizesAreFilledFromTheSettings) {
  melv::test::write_platform_ini("[system]\nversion = 6.1.7601\nproduct_type = 3\nterminal_server = 1\n");

  // Passing sizeof(OSVERSIONINFOW) limits the call to the first 276 bytes of the extended struct.
  Guarded small = guarded(sizeof(OSVERSIONINFOW));
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&small.info)));
  EXPECT_EQ(small.info.dwOSVersionInfoSize, 276u);
  EXPECT_EQ(small.info.dwMajorVersion, 6u);
  EXPECT_EQ(small.info.dwMinorVersion, 1u);
  EXPECT_EQ(small.info.dwBuildNumber, 7601u);
  EXPECT_EQ(small.info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  // No service-pack text is set, so the string starts with its terminator.
  EXPECT_EQ(small.info.szCSDVersion[0], u'\0');
  // Nothing past the 276 bytes the caller gave.
  const auto *bytes = reinterpret_cast<const BYTE *>(&small);
  // Checks every byte from offset 276 through the guard bytes, extended fields included. Streaming
  // i names the first offset that was written.
  for (size_t i = sizeof(OSVERSIONINFOW); i < sizeof small; ++i) EXPECT_EQ(bytes[i], kCanary) << i;

  Guarded large = guarded(sizeof(OSVERSIONINFOEXW));
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&large.info)));
  EXPECT_EQ(large.info.dwOSVersionInfoSize, 284u);
  EXPECT_EQ(large.info.dwMajorVersion, 6u);
  EXPECT_EQ(large.info.wServicePackMajor, 0u);
  // terminal_server = 1 appears as VER_SUITE_TERMINAL, and product_type = 3 appears as
  // VER_NT_SERVER.
  EXPECT_EQ(large.info.wSuiteMask, VER_SUITE_TERMINAL);
  EXPECT_EQ(large.info.wProductType, VER_NT_SERVER);
  for (const BYTE b : large.after) EXPECT_EQ(b, kCanary);

  // Without a version or product key, the record falls back to the default machine: major 10, a
  // workstation. With terminal_server = 0 the suite mask is empty.
  melv::test::write_platform_ini("[system]\nterminal_server = 0\n");
  // Assigning a new guarded value restores the canary and size before the second call.
  large = guarded(sizeof(OSVERSIONINFOEXW));
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&large.info)));
  EXPECT_EQ(large.info.dwMajorVersion, 10u);  // the default machine
  EXPECT_EQ(large.info.wSuiteMask, 0u);
  EXPECT_EQ(large.info.wProductType, VER_NT_WORKSTATION);
}

// Only 276 and 284 are accepted. The neighbours one byte above and below each, as well as 0 and
// 1000, fail with ERROR_INSUFFICIENT_BUFFER.
TEST(Version, OtherRecordSizesAreRefused) {
  for (const DWORD size : {0u, 275u, 277u, 280u, 283u, 285u, 1000u}) {
    Guarded g = guarded(size);
    // Clearing the last error first shows that this call set it rather than an earlier one.
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&g.info))) << size;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << size;
    // A refused call writes nothing, so the major version still reads as four canary bytes.
    EXPECT_EQ(g.info.dwMajorVersion, 0xA5A5A5A5u) << size;
  }
  // A null record fails with ERROR_INVALID_PARAMETER, not with the buffer error.
  EXPECT_FALSE(GetVersionExW(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Each type bit owns a three-bit field: minor at 0, major at 3, build at 6, platform at 9, service
// pack minor at 12, service pack major at 15, suite at 18 and product at 21. For example, build
// with VER_LESS (4) gives 4 << 6 = 0x100.
TEST(Version, ConditionMaskTakesThreeBitsPerType) {
  struct Case {
    ULONGLONG start;
    DWORD types;
    BYTE condition;
    ULONGLONG expected;
  };
  // Naming two types sets the condition in both fields. The VER_AND row shows that a field is
  // overwritten rather than ORed: 7 becomes 6.
  const Case cases[] = {
      {0, VER_MINORVERSION, VER_EQUAL, 0x1},
      {0, VER_MAJORVERSION, VER_GREATER_EQUAL, 0x3ull << 3},
      {0, VER_BUILDNUMBER, VER_LESS, 0x4ull << 6},
      {0, VER_PLATFORMID, VER_EQUAL, 0x1ull << 9},
      {0, VER_SERVICEPACKMINOR, VER_GREATER, 0x2ull << 12},
      {0, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL, 0x3ull << 15},
      {0, VER_SUITENAME, VER_OR, 0x7ull << 18},
      {0, VER_PRODUCT_TYPE, VER_EQUAL, 0x1ull << 21},
      {0, VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER_EQUAL, (0x3ull << 3) | 0x3},
      {0x7ull << 18, VER_SUITENAME, VER_AND, 0x6ull << 18},  // replaces the old condition
      {0x1ull << 3, VER_MAJORVERSION, 0, 0x1ull << 3},        // condition 0 changes nothing
      {0x1ull << 3, 0, VER_EQUAL, 0x1ull << 3},               // nor does an empty type mask
      {0, 0x100, VER_EQUAL, 0},                               // nor a type the call does not know
  };
  // The condition is printed through int so a BYTE shows as a number.
  for (const Case &c : cases)
    EXPECT_EQ(VerSetConditionMask(c.start, c.types, c.condition), c.expected) << c.types << " " << int(c.condition);
}

// A record asking for these values, and the conditions for it.
OSVERSIONINFOEXW wanted(DWORD major, DWORD minor, WORD sp_major = 0, WORD suite = 0, BYTE product = 0,
                        DWORD build = 0) {
  // Value-initialising zeroes every field not set here. The size is the extended record's, which
  // the verify tests need, since the short size is refused below.
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  v.wServicePackMajor = sp_major;
  v.wSuiteMask = suite;
  v.wProductType = product;
  v.dwBuildNumber = build;
  return v;
}

// The check passes only while the setting is 1. With VER_OR on the suite, one matching bit is
// enough.
TEST(Version, TerminalServerTestFollowsTheSetting) {
  // The terminal-server test as the settings library runs it.
  const auto is_terminal_server = [] {
    OSVERSIONINFOEXW v = wanted(0, 0, 0, VER_SUITE_TERMINAL);
    const ULONGLONG mask = VerSetConditionMask(0, VER_SUITENAME, VER_OR);
    return VerifyVersionInfoW(&v, VER_SUITENAME, mask);
  };
  melv::test::write_platform_ini("[system]\nterminal_server = 1\n");
  EXPECT_TRUE(is_terminal_server());
  melv::test::write_platform_ini("[system]\nterminal_server = 0\n");
  SetLastError(0);
  EXPECT_FALSE(is_terminal_server());
  // A comparison that fails returns false and sets ERROR_OLD_WIN_VERSION.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OLD_WIN_VERSION));
}

// The system here is 6.1.7601, a workstation (product_type 1) with only the terminal suite.
TEST(Version, VerifyComparesTheSystemWithTheRecord) {
  melv::test::write_platform_ini(
      "[system]\nversion = 6.1.7601\nproduct_type = 1\nterminal_server = 1\n");
  // Major and minor compared together act as one version: 6.1 >= 5.9 passes because 6 > 5,
  // whatever the minor.
  const ULONGLONG ge_major_minor =
      VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), VER_MINORVERSION,
                          VER_GREATER_EQUAL);
  struct Case {
    const char *what;
    OSVERSIONINFOEXW want;
    DWORD types;
    ULONGLONG conditions;
    bool passes;
  };
  // Service pack 1 fails because the settings give service pack 0. VER_AND on the suites needs
  // every asked bit, so the single-user bit fails it, while VER_OR passes on the terminal bit
  // alone.
  const Case cases[] = {
      {"6.1 >= 6.0", wanted(6, 0), VER_MAJORVERSION | VER_MINORVERSION, ge_major_minor, true},
      {"6.1 >= 6.1", wanted(6, 1), VER_MAJORVERSION | VER_MINORVERSION, ge_major_minor, true},
      {"6.1 >= 6.2", wanted(6, 2), VER_MAJORVERSION | VER_MINORVERSION, ge_major_minor, false},
      // One version: a higher major passes whatever the minor says.
      {"6.1 >= 5.2", wanted(5, 2), VER_MAJORVERSION | VER_MINORVERSION, ge_major_minor, true},
      {"6.1 >= 5.9", wanted(5, 9), VER_MAJORVERSION | VER_MINORVERSION, ge_major_minor, true},
      {"6.1 > 5", wanted(5, 0), VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER), true},
      {"6.1 > 6", wanted(6, 0), VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER), false},
      // The major's condition rules the version, not the minor's.
      {"6.1 = 6.1 (minor <)", wanted(6, 1), VER_MAJORVERSION | VER_MINORVERSION,
       VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL), VER_MINORVERSION, VER_LESS), true},
      {"6.1 sp0 >= 6.1 sp1", wanted(6, 1, 1), VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
       VerSetConditionMask(ge_major_minor, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL), false},
      {"build 7601 <= 7601", wanted(0, 0, 0, 0, 0, 7601), VER_BUILDNUMBER,
       VerSetConditionMask(0, VER_BUILDNUMBER, VER_LESS_EQUAL), true},
      {"build 7601 < 7601", wanted(0, 0, 0, 0, 0, 7601), VER_BUILDNUMBER,
       VerSetConditionMask(0, VER_BUILDNUMBER, VER_LESS), false},
      {"workstation", wanted(0, 0, 0, 0, VER_NT_WORKSTATION), VER_PRODUCT_TYPE,
       VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL), true},
      {"server", wanted(0, 0, 0, 0, VER_NT_SERVER), VER_PRODUCT_TYPE,
       VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL), false},
      {"all of terminal and single-user", wanted(0, 0, 0, VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS),
       VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_AND), false},
      {"any of terminal and single-user", wanted(0, 0, 0, VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS),
       VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_OR), true},
      {"version passes, product fails", wanted(6, 0, 0, 0, VER_NT_SERVER), VER_MAJORVERSION | VER_PRODUCT_TYPE,
       VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), VER_PRODUCT_TYPE,
                           VER_EQUAL),
       false},
  };
  for (const Case &c : cases) {
    OSVERSIONINFOEXW want = c.want;
    SetLastError(0);
    // Comparing against FALSE turns the BOOL into a bool to match passes.
    EXPECT_EQ(VerifyVersionInfoW(&want, c.types, c.conditions) != FALSE, c.passes) << c.what;
    // A passing check leaves the last error at 0.
    EXPECT_EQ(GetLastError(), c.passes ? 0u : static_cast<DWORD>(ERROR_OLD_WIN_VERSION)) << c.what;
  }
}

// Each case fails with ERROR_BAD_ARGUMENTS: no types named, a named type with no condition field
// (minor here), VER_AND on a number, a comparison on the suites, and the short record.
TEST(Version, VerifyRefusesBadArguments) {
  const ULONGLONG major_ge = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  struct Case {
    const char *what;
    DWORD size;
    DWORD types;
    ULONGLONG conditions;
  };
  const Case cases[] = {
      {"no type", sizeof(OSVERSIONINFOEXW), 0, major_ge},
      {"no condition for a named type", sizeof(OSVERSIONINFOEXW), VER_MAJORVERSION | VER_MINORVERSION, major_ge},
      {"AND for a number", sizeof(OSVERSIONINFOEXW), VER_MAJORVERSION,
       VerSetConditionMask(0, VER_MAJORVERSION, VER_AND)},
      {"a comparison for the suites", sizeof(OSVERSIONINFOEXW), VER_SUITENAME,
       VerSetConditionMask(0, VER_SUITENAME, VER_EQUAL)},
      {"the short record", sizeof(OSVERSIONINFOW), VER_MAJORVERSION, major_ge},
  };
  for (const Case &c : cases) {
    OSVERSIONINFOEXW want = wanted(1, 0);
    // Only the size changes between cases; the other faults come from the types and conditions.
    want.dwOSVersionInfoSize = c.size;
    SetLastError(0);
    EXPECT_FALSE(VerifyVersionInfoW(&want, c.types, c.conditions)) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_ARGUMENTS)) << c.what;
  }
  // A null record is refused; only the false result is checked.
  EXPECT_FALSE(VerifyVersionInfoW(nullptr, VER_MAJORVERSION, major_ge));
}

TEST(Version, FoldersFollowTheWindowsFolderSetting) {
  using Getter = UINT(WINAPI *)(LPWSTR, UINT);
  struct Case {
    Getter get;
    const char16_t *expected;
  };
  // The setting ends in a backslash. The Windows folder drops it, and the system folder adds
  // system32.
  melv::test::write_platform_ini("[system]\nwindows_folder = D:\\WINNT\\\n");
  const Case cases[] = {{GetSystemDirectoryW, u"D:\\WINNT\\system32"},
                        {GetWindowsDirectoryW, u"D:\\WINNT"},
                        {GetSystemWindowsDirectoryW, u"D:\\WINNT"}};
  for (const Case &c : cases) {
    const std::u16string expected = c.expected;
    const auto length = static_cast<UINT>(expected.size());
    // With no buffer, the call returns the size needed including the terminator: 9 for "D:\WINNT".
    EXPECT_EQ(c.get(nullptr, 0), length + 1);
    // One short: the size needed, the buffer untouched.
    std::vector<WCHAR> buffer(length + 1, u'#');
    // One character too few returns the needed size again and leaves the buffer as it was.
    EXPECT_EQ(c.get(buffer.data(), length), length + 1);
    EXPECT_EQ(buffer[0], u'#');
    // Exactly enough.
    EXPECT_EQ(c.get(buffer.data(), length + 1), length);
    EXPECT_EQ(std::u16string(buffer.data()), expected);
  }
  // With empty settings the folder is C:\Windows, so the system folder "C:\Windows\system32" is 19
  // characters.
  melv::test::write_platform_ini("");
  WCHAR buffer[MAX_PATH];
  ASSERT_EQ(GetSystemDirectoryW(buffer, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Windows\\system32");
}

}  // namespace

// Path builders and the expansion of ini paths: macros in both modes,
// relative paths, climbing from the system folder, and paths too long for
// their buffer.
#include <gtest/gtest.h>

#include <string>

#include "core/context.hpp"
#include "core/driver_folder.hpp"
#include "core/path_macros.hpp"
#include "folder_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/testing.h"

namespace {

using PathMacros = melv::test::FolderFixture;

// Buffers larger than a path, so paths of 260 and more characters reach
// the functions whole.
constexpr int kRoomy = 300;

// One case for CfgExpandPath: the mode, the input path, the text expected in the buffer
// afterwards, and the expected return value.
struct Expansion {
  int mode;
  std::u16string path;
  std::u16string expanded;  // "=" keeps the path
  int answer;
};

// Runs each case on its own zeroed buffer of kRoomy characters, which is expanded in place, then
// checks both the return value and the resulting text. SCOPED_TRACE labels any failure with the
// narrowed path and its mode.
void expect_expansions(SettingsContext *context, const std::vector<Expansion> &cases) {
  for (const auto &c : cases) {
    SCOPED_TRACE(melv::test::narrow(c.path) + " mode " + std::to_string(c.mode));
    char16_t path[kRoomy] = {};
    // At most kRoomy - 1 characters are copied, so the zeroed last element always terminates the
    // input, even for the 260-character cases.
    c.path.copy(path, kRoomy - 1);
    EXPECT_EQ(CfgExpandPath(path, kRoomy, c.mode, context), c.answer);
    // The "=" marker means the input must come back unchanged. This covers the absolute D: path,
    // which returns 1, and the overlong macro path, which returns 0.
    EXPECT_EQ(std::u16string(path), c.expanded == u"=" ? c.path : c.expanded);
  }
}

// Beyond the split between modes, the cases show two more rules. Macro names match regardless of
// case (%WINDIR%, %windir%, %SysDir%). ".." climbs from the system folder: one step gives
// C:\Windows and two give C:\, while a third step has nothing left to climb, so the buffer is
// emptied and 0 is returned.
TEST_F(PathMacros, IniPathsExpandByTheirBeginningAndTheMode) {
  use_system("");
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  // The folder already ends in a backslash, so "%WINDIR%\\x.ini" in mode 1 keeps the path's own
  // backslash as well, hence the doubled separator in the expected text.
  const std::u16string driver = driver_folder();  // ends with a backslash
  // Nine characters of "%windir%\\" plus 251 make 260; that path is refused with 0 and left as it
  // was.
  const std::u16string longMacro = u"%windir%\\" + std::u16string(251, u'a');
  expect_expansions(context, {
                                 {1, u"%WINDIR%\\x.ini", driver + u"\\x.ini", 1},
                                 {0, u"%WINDIR%\\x.ini", u"C:\\Windows\\\\x.ini", 1},
                                 {1, u".\\x.ini", driver + u"x.ini", 1},
                                 {1, u"x.ini", driver + u"x.ini", 1},
                                 {0, u".\\x.ini", u"C:\\Windows\\system32\\x.ini", 1},
                                 {0, u"x.ini", u"C:\\Windows\\system32\\x.ini", 1},
                                 {1, u"%sysdir%\\x.ini", u"C:\\_melv\\\\x.ini", 1},
                                 {0, u"%SysDir%\\x.ini", u"C:\\Windows\\system32\\\\x.ini", 1},
                                 {1, u"..\\x.ini", u"C:\\Windows\\x.ini", 1},
                                 {0, u"..\\..\\x.ini", u"C:\\x.ini", 1},
                                 {1, u"..\\..\\..\\x.ini", u"", 0},
                                 {1, u"D:\\x.ini", u"=", 1},
                                 {1, longMacro, u"=", 0},
                             });
  // Before Windows 2000 mode 1 is no different.
  use_system("[system]\nversion = 4.0.1381\n");
  // The context opened above is reused without reopening, so these expectations hold only if the
  // system version is consulted when the path is expanded.
  expect_expansions(context, {{1, u"%windir%\\x.ini", u"C:\\Windows\\\\x.ini", 1},
                              {1, u"x.ini", u"C:\\Windows\\system32\\x.ini", 1}});
  CfgDestroyContext(context, kReleaseDestroy);
}

// A driver folder of 255 characters leaves no room for the file name.
TEST_F(PathMacros, AJoinedPathLongerThanItsBufferEmptiesTheDestination) {
  use_system("");
  const std::u16string folder = u"C:\\" + std::u16string(251, u'd') + u"\\";
  const std::u16string driverPath = folder + u"melvgr.dll";
  DRIVER_INFO_3W driver{};
  driver.pDriverPath = const_cast<char16_t *>(driverPath.c_str());
  // The driver folder comes from pDriverPath, so it is the 255-character folder above; driverPath
  // outlives the context, which is destroyed at the end of the test.
  SettingsContext *context = CfgCreateContext(printer_, printer_, nullptr, 4, kModeUi, 0, nullptr, &driver);
  ASSERT_NE(context, nullptr);
  // Joining "x.ini" gives 255 + 5 = 260 characters and fails, and so does the mode 1 %windir%
  // form, which adds its own backslash for 261. "ab" gives 257 and fits, so a joined length of 260
  // is already too long.
  expect_expansions(context, {{1, u"x.ini", u"", 0}, {1, u"%windir%\\x.ini", u"", 0}, {1, u"ab", folder + u"ab", 1}});
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(PathMacros, SystemMacrosExpandToTheSystemDriveAndTheWindowsFolder) {
  // With the system's Windows folder on D:, %SYSTEMDRIVE% becomes "D:\\" with its own trailing
  // backslash, and %SystemRoot% becomes "D:\\Windows".
  use_system("[system]\nwindows_folder = D:\\Windows\n");
  const struct {
    std::u16string path;
    std::u16string expanded;
    int answer;
  } cases[] = {
      {u"%SYSTEMDRIVE%\\x", u"D:\\\\x", 1},
      {u"%systemdrive%", u"D:\\", 1},
      {u"%SystemRoot%\\x.ini", u"D:\\Windows\\\\x.ini", 1},
      {u"C:\\y.ini", u"C:\\y.ini", 1},
      {u"relative.ini", u"relative.ini", 0},
      {u"%SYSTEMROOT%\\" + std::u16string(250, u'r'), u"%SYSTEMROOT%\\" + std::u16string(250, u'r'), 0},
  };
  // Absolute paths return 1 unchanged and relative ones return 0 unchanged. The last case, whose
  // expansion would be 10 + 1 + 250 = 261 characters, returns 0 with its text kept.
  for (const auto &c : cases) {
    SCOPED_TRACE(melv::test::narrow(c.path));
    char16_t path[kRoomy] = {};
    c.path.copy(path, kRoomy - 1);
    EXPECT_EQ(CfgExpandSystemMacros(path, kRoomy, nullptr), c.answer);
    EXPECT_EQ(std::u16string(path), c.expanded);
  }
}

TEST_F(PathMacros, BuildersStayWithinTheirBuffers) {
  use_system("");
  char16_t path[kPathChars];
  EXPECT_EQ(std::u16string(CfgBuildWindowsPath(path, kPathChars, u"a.ini")), u"C:\\Windows\\a.ini");
  EXPECT_EQ(std::u16string(CfgBuildSystemPath(path, kPathChars, u"a.ini")), u"C:\\Windows\\system32\\a.ini");
  EXPECT_EQ(std::u16string(CfgBuildSystemDrivePath(path, kPathChars, u"a.ini")), u"C:\\a.ini");
  EXPECT_EQ(std::u16string(CfgBuildDataDirPath(path, kPathChars, u"a.ini", nullptr)), u"C:\\_melv\\a.ini");
  // Exactly full, and one character short.
  char16_t exact[19];
  // "C:\\Windows\\abcdefg" is 18 characters, so 19 is the smallest buffer that also holds the
  // terminator; one character short, the builder leaves an empty string, not a truncated path.
  EXPECT_EQ(std::u16string(CfgBuildWindowsPath(exact, 19, u"abcdefg")), u"C:\\Windows\\abcdefg");
  EXPECT_EQ(CfgBuildWindowsPath(exact, 18, u"abcdefg")[0], 0);
  // Climbing two steps from C:\\Windows\\system32 gives "C:\\abcdefg", 10 characters plus the
  // terminator, so 10 is too small and 11 fits exactly.
  EXPECT_EQ(CfgBuildPathUpFromSystemDir(exact, 10, u"..\\..\\abcdefg")[0], 0);
  EXPECT_EQ(std::u16string(CfgBuildPathUpFromSystemDir(exact, 11, u"..\\..\\abcdefg")), u"C:\\abcdefg");
  // The driver folder's builder leaves dst alone only when there is no folder.
  char16_t kept[kPathChars] = u"kept";
  DRIVER_INFO_3W driver{};
  driver.pDriverPath = const_cast<char16_t *>(u"melvgr.dll");
  EXPECT_EQ(std::u16string(CfgBuildDriverDirPathFrom(kept, kPathChars, u"x.dll", printer_, &driver)), u"kept");
  // Here the folder is the fixture printer's real driver folder, and with only 10 characters the
  // builder empties dst instead of keeping "kept".
  EXPECT_EQ(CfgBuildDriverDirPath(kept, 10, u"x.dll", printer_)[0], 0);
}

// A three-letter extension passes, while the four-letter ".long" makes the call return 0.
TEST_F(PathMacros, AnExpandedPathIsValidOnlyWithAShortExtension) {
  use_system("");
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  char16_t path[kPathChars] = u"x.ini";
  EXPECT_EQ(CfgExpandPathIfValid(path, kPathChars, context), 1);
  char16_t longer[kPathChars] = u"x.long";
  EXPECT_EQ(CfgExpandPathIfValid(longer, kPathChars, context), 0);
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(PathMacros, WithoutMemoryAPathStaysAsItWas) {
  use_system("");
  char16_t path[kPathChars] = u"%windir%\\x.ini";
  char16_t macro[kPathChars] = u"%SYSTEMROOT%\\x.ini";
  // Until the next call, allocations through the platform layer fail, so both expansions below
  // must give up with 0.
  PlatTestFailAllocation(1, TRUE);
  EXPECT_EQ(CfgExpandPath(path, kPathChars, 0, nullptr), 0);
  EXPECT_EQ(CfgExpandSystemMacros(macro, kPathChars, nullptr), 0);
  PlatTestFailAllocation(0, FALSE);
  // A failed expansion must not leave a half-written path: both buffers still hold their input.
  EXPECT_EQ(std::u16string(path), u"%windir%\\x.ini");
  EXPECT_EQ(std::u16string(macro), u"%SYSTEMROOT%\\x.ini");
}

}  // namespace

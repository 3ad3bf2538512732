// The platform settings file: defaults, values, bad values and re-reading.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <fstream>
#include <sstream>
#include <string>

#include "fresh_root.hpp"
#include "plat/version.h"
#include "plat/clock.h"
#include "plat/display.h"
#include "plat/environment.h"
#include "plat/locale.h"
#include "plat/security.h"
#include "plat/testing.h"
#include "plat/text.h"

namespace {

// With no platform.ini under the fresh root, every setting read here takes its default: code
// pages, user locale and windir.
TEST(Settings, RootWithoutFileTakesDefaults) {
  // The layer's root is the fresh root set up for the test.
  EXPECT_STREQ(PlatTestRoot(), melv::test::root().c_str());
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  WCHAR windir[64];
  ASSERT_GT(GetEnvironmentVariableW(u"windir", windir, 64), 0u);
  EXPECT_EQ(std::u16string(windir), u"C:\\Windows");
}

// Each write_platform_ini is seen by the very next call, and removing the file followed by a
// reload brings back the default.
TEST(Settings, ChangesAreSeenWithoutRestarting) {
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  EXPECT_EQ(GetACP(), 932u);
  melv::test::write_platform_ini("[system]\nansi_code_page = 1251\n");
  EXPECT_EQ(GetACP(), 1251u);
  std::filesystem::remove(melv::test::root() / "platform.ini");
  PlatTestReloadSettings();
  EXPECT_EQ(GetACP(), 1252u);
  // Held for tests that count file-system calls, the settings still follow
  // an explicit reload.
  PlatTestSetFault(PLAT_FAULT_SETTINGS_HELD, 1);
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  EXPECT_EQ(GetACP(), 932u);
  // Releases the hold so that later tests see file changes again.
  PlatTestSetFault(PLAT_FAULT_SETTINGS_HELD, 0);
}

// A settings file that is no regular file (a FIFO would hold every call
// that asks for a setting) is never waited on or read: the defaults hold.
TEST(Settings, AFileThatIsNoRegularFileGivesTheDefaults) {
  const std::filesystem::path file = melv::test::root() / "platform.ini";
  const struct {
    const char *what;
    void (*make)(const std::filesystem::path &);
  } cases[] = {
      {"a FIFO", [](const std::filesystem::path &f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {"a folder", [](const std::filesystem::path &f) { std::filesystem::create_directory(f); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A non-default value is set first, so a fall back to the default can be seen.
    melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
    ASSERT_EQ(GetACP(), 932u);
    std::filesystem::remove(file);
    // With the regular file removed, a FIFO or a folder takes its name.
    c.make(file);
    // The reload must give the defaults, not keep the earlier file's value.
    PlatTestReloadSettings();
    EXPECT_EQ(GetACP(), 1252u);
    std::filesystem::remove(file);
  }
}

// Section and key names match without regard to case; a bad value or a malformed line is reported
// on stderr with its line number and skipped, while the other lines still apply.
TEST(Settings, BadValuesKeepTheDefaultAndOthersStillApply) {
  testing::internal::CaptureStderr();
  // Lines are counted from 1 with the comment line first, so the bad code page is reported at 3
  // and the line with no equals sign at 5.
  melv::test::write_platform_ini(
      "; comment\n"
      "[SYSTEM]\n"
      "Ansi_Code_Page = lots\n"
      "user_language = 0x0407\n"
      "no equals sign here\n"
      "[clock]\n"
      "mode = sometimes\n");
  EXPECT_EQ(GetACP(), 1252u);
  // The user language still applies even though the line before it is bad.
  EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
  const std::string diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_NE(diagnostics.find("platform.ini:3: bad value for system.ansi_code_page"), std::string::npos)
      << diagnostics;
  EXPECT_NE(diagnostics.find("platform.ini:5:"), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("clock.mode"), std::string::npos) << diagnostics;
}

// A note after a value goes when a ';' begins it (at the value's start or
// after white space); a ';' inside a word is part of the value.
TEST(Settings, NotesAfterValues) {
  struct Case {
    const char *line;
    const char16_t *user;
  };
  // A ';' after white space or at the value's start begins a note: "a;b ; two parts" leaves "a;b",
  // "=; nothing" leaves an empty name, and "a;" keeps its ';' because the ';' follows a letter.
  const Case cases[] = {
      {"user_name = a;b", u"a;b"},
      {"user_name = a;b ; two parts", u"a;b"},
      {"user_name = a\t; a tab before", u"a"},
      {"user_name = a;", u"a;"},
      {"user_name = ; nothing", u""},
      {"user_name =; nothing", u""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    melv::test::write_platform_ini(std::string("[identity]\n") + c.line + "\n");
    // Zero-filled and sized 64, with size passed in characters, so GetUserNameW has room for the
    // name and its terminator.
    WCHAR user[64] = {};
    DWORD size = 64;
    ASSERT_TRUE(GetUserNameW(user, &size));
    EXPECT_EQ(std::u16string(user), c.user);
  }
}

// A major and a minor, with an optional build, are accepted, and a missing build keeps the default
// ("6.3" gives build 19045); hex parts are read too, while a lone number, a fourth part, a sign,
// an empty part or a non-number keeps the whole default and is reported.
TEST(Settings, SystemVersions) {
  struct Case {
    const char *text;
    DWORD major, minor, build;  // 10.0.19045: the default kept
  };
  const Case cases[] = {
      {"6.1.7601", 6, 1, 7601}, {"6.3", 6, 3, 19045},     {"10", 10, 0, 19045},      {"10.0.x", 10, 0, 19045},
      {"10.0.1.2", 10, 0, 19045}, {"-1.0", 10, 0, 19045}, {"10..1", 10, 0, 19045}, {"0x6.0x1", 6, 1, 19045},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    melv::test::write_platform_ini(std::string("[system]\nversion = ") + c.text + "\n");
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version)));
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(version.dwMajorVersion, c.major);
    EXPECT_EQ(version.dwMinorVersion, c.minor);
    EXPECT_EQ(version.dwBuildNumber, c.build);
    // Among these cases, exactly the refused texts end at the default major and build, so kept
    // marks the cases that must draw a diagnostic.
    const bool kept = c.major == 10 && c.build == 19045;
    EXPECT_EQ(diagnostics.find("bad value for system.version") != std::string::npos, kept) << diagnostics;
  }
}

// The platform README's platform.ini, copied as it stands, yields what it says.
TEST(Settings, TheReadmeExampleMeansWhatItSays) {
  // The example is the README's indented block that starts at the "[identity]" line; each line
  // loses its four-space indent, and the first unindented line ends the block.
  std::ifstream readme(MELV_PLATFORM_README);
  std::string line, example;
  bool inside = false;
  while (std::getline(readme, line)) {
    if (line == "    [identity]") inside = true;
    // The "[identity]" line sets inside before this check, and since it is indented it is kept as
    // the first line of the example.
    if (inside && !line.starts_with("    ")) break;
    if (inside) example += line.substr(4) + "\n";
  }
  ASSERT_FALSE(example.empty()) << "no indented block starting with [identity] in platform/README.md";
  // Capturing stderr lets the final check require that the example draws no diagnostics at all.
  testing::internal::CaptureStderr();
  melv::test::write_platform_ini(example);
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version)));
  EXPECT_EQ(version.dwMajorVersion, 10u);
  EXPECT_EQ(version.dwMinorVersion, 0u);
  EXPECT_EQ(version.dwBuildNumber, 19045u);
  EXPECT_EQ(version.wProductType, 1);
  EXPECT_EQ(version.wSuiteMask & VER_SUITE_TERMINAL, 0);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
  EXPECT_EQ(GetACP(), 932u);
  const auto variable = [](const char16_t *name) {
    WCHAR value[256] = {};
    const DWORD n = GetEnvironmentVariableW(name, value, 256);
    // A result of 256 or more means the value did not fit, so it is read as empty.
    return std::u16string(value, n < 256 ? n : 0);
  };
  EXPECT_EQ(variable(u"USERNAME"), u"alice");
  EXPECT_EQ(variable(u"SystemRoot"), u"C:\\Windows");
  EXPECT_EQ(variable(u"PATH"), u"C:\\Windows\\system32;C:\\Windows");
  WCHAR country[8] = {};
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 8), 0);
  EXPECT_EQ(std::u16string(country), u"81");
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2026);
  EXPECT_EQ(now.wMonth, 1);
  EXPECT_EQ(now.wDay, 1);
  EXPECT_EQ(now.wHour, 9);
  EXPECT_EQ(GetTickCount(), 1000000u);
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  EXPECT_EQ(utc.wHour, 0);  // 540 minutes behind the local time
  PlatDisplaySettings display{};
  PlatGetDisplaySettings(&display);
  EXPECT_TRUE(display.themes);
  EXPECT_FALSE(display.palette);
  EXPECT_EQ(display.common_controls_major, 6u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Settings belong to their root: a root without platform.ini gives the defaults, and going back to
// the first root restores its values.
TEST(Settings, AnotherRootIsAnotherMachine) {
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  EXPECT_EQ(GetACP(), 932u);
  const auto other = melv::test::root() / "other";
  std::filesystem::create_directories(other);
  PlatTestSetRoot(other.c_str());
  EXPECT_EQ(GetACP(), 1252u);
  PlatTestSetRoot(melv::test::root().c_str());
  EXPECT_EQ(GetACP(), 932u);
}

}  // namespace

// The display the window layer stands in for: themes, a palette display and
// the common controls' version, with bad values reported and the defaults kept.
TEST(Settings, TheDisplaySection) {
  // Without a [display] section, each field takes its default.
  PlatDisplaySettings display{};
  PlatGetDisplaySettings(&display);
  EXPECT_TRUE(display.themes);
  EXPECT_FALSE(display.palette);
  EXPECT_EQ(display.common_controls_major, 6u);
  EXPECT_EQ(display.common_controls_minor, 0u);
  // The version text "5.82" splits at the dot into major 5 and minor 82.
  melv::test::write_platform_ini("[display]\nthemes = 0\npalette = 1\ncommon_controls = 5.82\n");
  PlatGetDisplaySettings(&display);
  EXPECT_FALSE(display.themes);
  EXPECT_TRUE(display.palette);
  EXPECT_EQ(display.common_controls_major, 5u);
  EXPECT_EQ(display.common_controls_minor, 82u);
  testing::internal::CaptureStderr();
  // Both values are refused and reported, and each falls back to its default rather than keeping
  // the previous file's values.
  melv::test::write_platform_ini("[display]\ncommon_controls = 7.1\npalette = maybe\n");
  PlatGetDisplaySettings(&display);
  const std::string diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_EQ(display.common_controls_major, 6u);
  EXPECT_FALSE(display.palette);
  EXPECT_NE(diagnostics.find("platform.ini:2: bad value for display.common_controls"), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("display.palette"), std::string::npos) << diagnostics;
}

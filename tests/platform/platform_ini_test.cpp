// The platform settings file: defaults, values, bad values and re-reading.
#include <gtest/gtest.h>

#include "fresh_root.hpp"
#include "plat/clock.h"
#include "plat/environment.h"
#include "plat/locale.h"
#include "plat/testing.h"
#include "plat/text.h"

namespace {

TEST(Settings, RootWithoutFileTakesDefaults) {
  EXPECT_STREQ(PlatTestRoot(), melv::test::root().c_str());
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  WCHAR windir[64];
  ASSERT_GT(GetEnvironmentVariableW(u"windir", windir, 64), 0u);
  EXPECT_EQ(std::u16string(windir), u"C:\\Windows");
}

TEST(Settings, ChangesAreSeenWithoutRestarting) {
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  EXPECT_EQ(GetACP(), 932u);
  melv::test::write_platform_ini("[system]\nansi_code_page = 1251\n");
  EXPECT_EQ(GetACP(), 1251u);
  std::filesystem::remove(melv::test::root() / "platform.ini");
  PlatTestReloadSettings();
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(Settings, BadValuesKeepTheDefaultAndOthersStillApply) {
  testing::internal::CaptureStderr();
  melv::test::write_platform_ini(
      "; comment\n"
      "[SYSTEM]\n"
      "Ansi_Code_Page = lots\n"
      "user_language = 0x0407\n"
      "no equals sign here\n"
      "[clock]\n"
      "mode = sometimes\n");
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
  const std::string diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_NE(diagnostics.find("platform.ini:3: bad value for system.ansi_code_page"), std::string::npos)
      << diagnostics;
  EXPECT_NE(diagnostics.find("platform.ini:5:"), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("clock.mode"), std::string::npos) << diagnostics;
}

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

// The model registry nrvdb.ini written from the driver's data and install
// inis in both forms, its check, and the install programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions.hpp"
#include "core/data_folders.hpp"
#include "file_helpers.hpp"
#include "core/driver_folder.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_context.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/process.h"
#include "plat/profile.h"
#include "plat/text.h"
#include "ui64/services/install/model_registry.hpp"

namespace {

using melv::test::narrow;

// Fixture for the model registry tests. It takes from the context the driver ini, NRVINS.INI in
// the driver folder, and nrvdb.ini in the system folder, and reads the registry back through the
// profile API.
class ModelRegistry : public melv::test::ContextFixture {
 protected:
  // Every path comes from the context the base fixture opens, so the base SetUp must run first. If
  // the system folder comes back empty the test stops, because every registry read depends on it.
  void SetUp() override {
    ContextFixture::SetUp();
    driverIni_ = CfgGetDriverIniPath(context_);
    installIni_ = driver_folder() + u"NRVINS.INI";
    // 260 is the buffer size in characters passed to CfgGetSystemDir, and a return of 0 counts as
    // failure.
    char16_t system[260];
    ASSERT_GT(CfgGetSystemDir(system, 260, context_), 0);
    systemDir_ = system;
    registry_ = systemDir_ + u"\\nrvdb.ini";
    driver_ = CfgGetDriverName(context_);
  }

  // The test fails at once on a failed write, so a later mismatch cannot come from a setup value
  // that was never stored.
  void put(const std::u16string &file, const std::u16string &section, const std::u16string &key,
           const std::u16string &value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()));
  }
  std::string get(const std::u16string &section, const std::u16string &key) {
    char16_t value[260] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", value, 260, registry_.c_str());
    return narrow(value);
  }
  // With a null section and key the profile API returns every section name, each ended by a null,
  // with an empty name at the end. The loop steps past each name and its terminator, so "A\0B\0\0"
  // gives {"A", "B"}.
  std::vector<std::string> sections() {
    char16_t names[2048] = {};
    GetPrivateProfileStringW(nullptr, nullptr, u"", names, 2048, registry_.c_str());
    std::vector<std::string> out;
    for (const char16_t *p = names; *p; p += std::char_traits<char16_t>::length(p) + 1) out.push_back(narrow(p));
    return out;
  }
  // Writes LoadDll32 and Version32 in the model's section of the install ini. The registry's
  // LoadDll and Version are expected to come from these keys.
  void install_values(const std::u16string &model, const std::u16string &load, const std::u16string &version) {
    put(installIni_, model, u"LoadDll32", load);
    put(installIni_, model, u"Version32", version);
  }

  std::u16string driverIni_, installIni_, systemDir_, registry_, driver_;
};

// Both write calls are run per case. The list form takes ModelsN sections whose key is this
// driver's name, and the single form takes the driver section's Models value.
TEST_F(ModelRegistry, BothFormsWriteTheirModelsAndAnEmptyLibraryNameWritesNothing) {
  struct Case {
    const char *name;
    bool listForm;
    bool emptySlot55;
    std::vector<std::string> sections;
  };
  const Case cases[] = {
      {"list form", true, false, {"KX-10", "KX-20"}},
      {"single form", false, false, {"KX Single"}},
      {"list form, no library", true, true, {}},
      {"single form, no library", false, true, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are deleted at the start of each case, so sections and ModelsN keys from a
    // previous case cannot leak into it.
    DeleteFileW(registry_.c_str());
    DeleteFileW(driverIni_.c_str());
    // The leading blanks here and in " KX-10" are dropped from the section names the test expects.
    put(driverIni_, driver_, u"Models", u"  KX Single");
    if (c.listForm) {
      put(driverIni_, u"Models1", driver_, u" KX-10");
      put(driverIni_, u"Models2", driver_, u"KX-20");
      put(driverIni_, u"Models3", u"Other Driver", u"KX-30");  // another driver's: the list ends at 2
      put(driverIni_, u"KX-10", u"ResDll", u"dd10.dll");
    }
    install_values(u"KX-10", u"mon10.dll", u"1.10");
    install_values(u"KX-20", u"mon20.dll", u"");
    install_values(u"KX Single", u"mon.dll", u"2.00");
    // With an empty library name no section is written in either form.
    context_->constants->slot[static_cast<int>(ConstantSlot::DeviceDataLibraryName)].pointer =
        c.emptySlot55 ? u"" : u"devdata.dll";

    // UisWriteModelRegistryEntry answers 1 even when the empty library name makes it write
    // nothing. UisWriteModelRegistryEntries answers 1 only when ModelsN keys name this driver.
    EXPECT_EQ(UisWriteModelRegistryEntry(context_), 1);
    EXPECT_EQ(sections(), c.sections);
    EXPECT_EQ(UisWriteModelRegistryEntries(context_), c.listForm ? 1 : 0);
    // The empty-library cases are checked only by their sections and return values.
    if (c.emptySlot55) continue;
    if (c.listForm) {
      EXPECT_EQ(get(u"KX-10", u"LoadDll"), "mon10.dll");
      // In the list form ResDll comes from the model's own section in the driver ini, not from the
      // slot's library name.
      EXPECT_EQ(get(u"KX-10", u"ResDll"), "dd10.dll") << "the driver data names the list form's library";
      EXPECT_EQ(get(u"KX-10", u"Version"), "1.10");
      // KX-20 has no ResDll in the driver ini and an empty Version32, so neither key is written,
      // while its LoadDll is.
      EXPECT_EQ(get(u"KX-20", u"ResDll"), "<none>") << "keys are written only with a value";
      EXPECT_EQ(get(u"KX-20", u"Version"), "<none>");
      EXPECT_EQ(get(u"KX-20", u"LoadDll"), "mon20.dll");
    } else {
      EXPECT_EQ(get(u"KX Single", u"LoadDll"), "mon.dll");
      // In the single form ResDll is the slot's library name.
      EXPECT_EQ(get(u"KX Single", u"ResDll"), "devdata.dll");
      EXPECT_EQ(get(u"KX Single", u"Version"), "2.00");
    }
  }
}

// The fresh fixture's driver ini names no model, so each call answers 0 and the registry gains no
// section.
TEST_F(ModelRegistry, NoModelNamedWritesNothingAndAnswersZero) {
  EXPECT_EQ(UisWriteModelRegistryEntry(context_), 0);
  EXPECT_EQ(UisSyncModelRegistry(context_), 0);
  char16_t load[260], res[260], version[260];
  EXPECT_EQ(UisReadInstallIniModelValues(context_, load, 260, version, 260), 0);
  EXPECT_EQ(UisReadModelRegistryValues(context_, load, 260, res, 260, version, 260, registry_.c_str()), 0);
  EXPECT_TRUE(sections().empty());
}

// The check compares values without regard to case. A case-only difference leaves the registry as
// it is and still answers 1, while a real difference in one key rewrites the whole entry from the
// install ini and the slot.
TEST_F(ModelRegistry, TheCheckLeavesCaseOnlyDifferencesAndRewritesRealOnes) {
  put(driverIni_, driver_, u"Models", u"KX Single");
  install_values(u"KX Single", u"MON.DLL", u"V2.0A");
  put(registry_, u"KX Single", u"LoadDll", u"mon.dll");
  put(registry_, u"KX Single", u"ResDll", u"DEVDATA.DLL");
  put(registry_, u"KX Single", u"Version", u"v2.0a");
  EXPECT_EQ(UisSyncModelRegistry(context_), 1);
  EXPECT_EQ(get(u"KX Single", u"LoadDll"), "mon.dll") << "a case-only difference is left alone";
  EXPECT_EQ(get(u"KX Single", u"Version"), "v2.0a");

  put(registry_, u"KX Single", u"Version", u"V1.9");
  EXPECT_EQ(UisSyncModelRegistry(context_), 1);
  EXPECT_EQ(get(u"KX Single", u"Version"), "V2.0A");
  EXPECT_EQ(get(u"KX Single", u"LoadDll"), "MON.DLL") << "a rewrite writes every key";

  // After the rewrite, ResDll holds the slot's "devdata.dll" in place of "DEVDATA.DLL", and
  // LoadDll32 is read straight from the install ini.
  char16_t load[260], res[260], version[260];
  ASSERT_EQ(UisReadModelRegistryValues(context_, load, 260, res, 260, version, 260, registry_.c_str()), 1);
  EXPECT_EQ(narrow(res), "devdata.dll");
  ASSERT_EQ(UisReadInstallIniModelValues(context_, load, 260, version, 260), 1);
  EXPECT_EQ(narrow(load), "MON.DLL");
}

TEST_F(ModelRegistry, AListModelWithItsOwnLibraryIsRewrittenAtEveryCheck) {
  put(driverIni_, u"Models1", driver_, u"KX-10");
  put(driverIni_, u"KX-10", u"ResDll", u"dd10.dll");
  install_values(u"KX-10", u"mon10.dll", u"A1");
  EXPECT_EQ(UisSyncModelRegistry(context_), 1);
  EXPECT_EQ(get(u"KX-10", u"ResDll"), "dd10.dll");
  // A case-only change of the version is undone only by a rewrite, which
  // the library name's difference from slot 55 brings every time.
  put(registry_, u"KX-10", u"Version", u"a1");
  // UisCompareModelRegistryEntries is called directly here and answers 1 after rewriting the
  // entry.
  EXPECT_EQ(UisCompareModelRegistryEntries(context_), 1);
  EXPECT_EQ(get(u"KX-10", u"Version"), "A1");

  // With the registry's library equal to slot 55 nothing differs.
  put(registry_, u"KX-10", u"ResDll", u"devdata.dll");
  put(registry_, u"KX-10", u"Version", u"a1");
  EXPECT_EQ(UisSyncModelRegistry(context_), 1);
  // "a1" survives because, with ResDll now matching, the only difference left is one of case.
  EXPECT_EQ(get(u"KX-10", u"Version"), "a1");
  EXPECT_EQ(get(u"KX-10", u"ResDll"), "devdata.dll");
}

// Model names are cut to 32 characters. A 40-character name gives a 32-character section, so the
// install ini must use the cut name for LoadDll to be found.
TEST_F(ModelRegistry, LongModelNamesAreCutToTheirField) {
  const std::u16string longName(40, u'M');
  put(driverIni_, driver_, u"Models", longName);
  install_values(longName.substr(0, 32), u"mon.dll", u"1");
  EXPECT_EQ(UisWriteModelRegistryEntry(context_), 1);
  EXPECT_EQ(sections(), std::vector<std::string>{std::string(32, 'M')});

  // A name cut inside a surrogate pair loses the lone half.
  std::u16string text = u"\uFEFF[" + driver_ + u"]\r\nModels=" + std::u16string(31, u'N') + u"\U0001F600\r\n";
  ASSERT_TRUE(melv::test::put_file(driverIni_.c_str(),
                                   std::string_view(reinterpret_cast<const char *>(text.data()), text.size() * 2)));
  install_values(std::u16string(31, u'N'), u"mon.dll", u"1");
  EXPECT_EQ(UisWriteModelRegistryEntry(context_), 1);
  EXPECT_EQ(get(std::u16string(31, u'N'), u"LoadDll"), "mon.dll");
  // A null pointer passes straight through, and " \t x" loses only its first space because a tab
  // is not skipped.
  EXPECT_EQ(UisSkipLeadingBlanks(nullptr), nullptr);
  EXPECT_EQ(std::u16string(UisSkipLeadingBlanks(u" \t x")), u"\t x") << "only spaces are blanks";
}

// The counts SystemDirfiles and DriverDirfiles bound the SystemDirN and DriverDirN keys, and each
// names a program relative to the driver folder. An empty name, a missing program, and names using
// ".." or a drive prefix start nothing, even where they would reach an existing first.exe. System
// entries run before driver entries, each set in key order.
TEST_F(ModelRegistry, InstallProgramsRunHiddenInKeyOrderWithTheirFolders) {
  melv::test::install_program(driver_folder() + u"first.exe");
  melv::test::install_program(driver_folder() + u"second.exe");
  melv::test::install_program(driver_folder() + u"tools\\third.exe");
  put(driverIni_, u"Expand File", u"SystemDirfiles", u"7");
  put(driverIni_, u"Expand File", u"SystemDir1", u"");
  put(driverIni_, u"Expand File", u"SystemDir2", u"second.exe");
  put(driverIni_, u"Expand File", u"SystemDir3", u"missing.exe");
  put(driverIni_, u"Expand File", u"SystemDir4", u"..\\3\\first.exe");
  put(driverIni_, u"Expand File", u"SystemDir5", u"tools\\..\\first.exe");
  put(driverIni_, u"Expand File", u"SystemDir6", u"C:first.exe");
  put(driverIni_, u"Expand File", u"SystemDir7", u"tools\\.. \\first.exe");
  put(driverIni_, u"Expand File", u"DriverDirfiles", u"2");
  put(driverIni_, u"Expand File", u"DriverDir1", u"tools\\third.exe");
  put(driverIni_, u"Expand File", u"DriverDir2", u"first.exe");

  UisRunInstallPrograms(context_);

  const std::string driverDir = narrow(driver_folder());
  // Programs from the driver list get the driver folder as their working folder, without the
  // trailing backslash driver_folder() carries.
  const std::string driverDirNoSlash = driverDir.substr(0, driverDir.size() - 1);
  const std::vector<std::string> expected = {
      driverDir + "second.exe|" + narrow(systemDir_),
      driverDir + "tools\\third.exe|" + driverDirNoSlash,
      driverDir + "first.exe|" + driverDirNoSlash,
  };
  // Each record is "program path|working folder", in start order.
  const auto started = melv::test::started_programs();
  ASSERT_EQ(started.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // Compared with lstrcmpiW, so a difference of case in the paths does not fail the check.
    EXPECT_EQ(lstrcmpiW(melv::test::wide(started[i]).c_str(), melv::test::wide(expected[i]).c_str()), 0)
        << started[i] << " vs " << expected[i];
    // 99 is no show command, so the check can only pass on the value PlatTestStartedProcess
    // writes.
    WORD shown = 99;
    ASSERT_TRUE(PlatTestStartedProcess(static_cast<LONG>(i), nullptr, 0, nullptr, 0, &shown));
    EXPECT_EQ(shown, SW_HIDE);
  }
}

// With no SystemDirfiles count the SystemDir1 key is not used, and nothing starts.
TEST_F(ModelRegistry, NoCountsRunNothing) {
  melv::test::install_program(driver_folder() + u"first.exe");
  put(driverIni_, u"Expand File", u"SystemDir1", u"first.exe");
  UisRunInstallPrograms(context_);
  EXPECT_TRUE(melv::test::started_programs().empty());
}

}  // namespace

// The first-run step of nrvusers.ini: an installer's section taken once,
// the locale rule otherwise, the driver's language and model over both;
// and the default keys copied into the per-printer ini.
#include <gtest/gtest.h>

#include <string>

#include "administered_printer.hpp"
#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/files.h"
#include "plat/profile.h"
#include "ui64/services/install/first_run_ini.hpp"

namespace {

using melv::test::narrow;
namespace item = melv::item;

// The four item values read back after the first-run step, compared field by field against each
// case.
struct Outcome {
  uint32_t language, paper, unit, localeClass;
};

class FirstRun : public melv::test::PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    open("");
  }
  void TearDown() override {
    if (context_) CfgDestroyContext(context_, kReleaseDestroy);
    PrinterFixture::TearDown();
  }
  // A context under the given platform settings (the user's country).
  void open(const std::string &system) {
    if (context_) CfgDestroyContext(context_, kReleaseDestroy);
    if (!system.empty()) use_platform_ini("[system]\n" + system);
    context_ = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
    ASSERT_NE(context_, nullptr);
    char16_t folder[260];
    ASSERT_GT(CfgGetDataDir(folder, 260, context_), 0);
    CreateDirectoryW(folder, nullptr);
    ini_ = std::u16string(folder) + u"\\nrvusers.ini";
    section_ = CfgGetPrinterName(context_);
  }
  void put(const char16_t *key, const char16_t *value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), key, value, ini_.c_str()));
  }
  std::string get(const char16_t *key) {
    char16_t value[64] = {};
    GetPrivateProfileStringW(section_.c_str(), key, u"<none>", value, 64, ini_.c_str());
    return narrow(value);
  }
  Outcome items() {
    return {static_cast<uint32_t>(CfgGetItemValue(context_, item::kdmLanguageID)),
            static_cast<uint32_t>(CfgGetItemValue(context_, item::dmPaperSize)),
            static_cast<uint32_t>(CfgGetItemValue(context_, item::kdmDspUnit)),
            static_cast<uint32_t>(CfgGetItemValue(context_, item::kdmLocaleID))};
  }
  void set_driver_type(uint64_t value) {
    // Writes the constant slot directly, so each case can choose the driver type without another
    // model.
    context_->constants->slot[static_cast<int>(ConstantSlot::DriverType)].number = value;
  }
  std::string user_code() {
    char16_t text[64] = {};
    CfgReadItemText(context_, CfgFindDescriptor(context_, item::kdmLogCode), text);
    return narrow(text);
  }

  SettingsContext *context_ = nullptr;
  std::u16string ini_, section_;
};

TEST_F(FirstRun, InstallerSectionsAndTheLocaleRule) {
  struct Case {
    const char *name;
    const char *country;
    const char16_t *done;      // "MelvInstDone", null: absent
    const char16_t *language;  // "DispLang", null: absent
    const char16_t *paper;     // "DefPaper"
    const char16_t *unit;      // "DefUnit"
    bool taken;
    Outcome expected;
  };
  // The section is taken only when MelvInstDone is 0 and DispLang names a known language.
  // Otherwise the country rule sets the values. Out-of-range paper and unit fall back to the
  // country rule, as the taken country-49 case matches the plain country-49 case.
  const Case cases[] = {
      {"taken", "1", u"0", u"1", u"9", u"1", true, {1, 9, 1, 1}},
      {"taken, paper and unit outside their meanings", "49", u"0", u"1", u"5", u"7", true, {1, 9, 0, 0}},
      {"done without a language", "1", u"0", nullptr, u"9", u"0", false, {1, 1, 1, 1}},
      {"no done key", "1", nullptr, u"1", u"9", u"0", false, {1, 1, 1, 1}},
      {"already taken", "1", u"1", u"1", u"9", u"0", false, {1, 1, 1, 1}},
      {"unknown language index", "1", u"0", u"999", u"9", u"0", false, {1, 1, 1, 1}},
      {"country 55", "55", nullptr, nullptr, nullptr, nullptr, false, {1, 1, 1, 5}},
      {"country 49", "49", nullptr, nullptr, nullptr, nullptr, false, {1, 9, 0, 0}},
      {"country 2", "2", nullptr, nullptr, nullptr, nullptr, false, {1, 1, 1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reopens the context with its own country, deletes the ini, then writes only the
    // keys it names. The two user-code keys are always written.
    open(std::string("user_locale = 0x409\ncountry = ") + c.country + "\n");
    DeleteFileW(ini_.c_str());
    set_driver_type(1);
    if (c.done) put(u"MelvInstDone", c.done);
    if (c.language) put(u"DispLang", c.language);
    if (c.paper) put(u"DefPaper", c.paper);
    if (c.unit) put(u"DefUnit", c.unit);
    put(u"UserCode", u"1");
    put(u"UserCodeString", u"ABCDEFGHIJK");

    EXPECT_EQ(UisApplyFirstRunDefaults(context_), 1);
    const Outcome got = items();
    EXPECT_EQ(got.language, c.expected.language);
    EXPECT_EQ(got.paper, c.expected.paper);
    EXPECT_EQ(got.unit, c.expected.unit);
    EXPECT_EQ(got.localeClass, c.expected.localeClass);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmDspLanguageID), got.language);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmLogCodeUse), c.taken ? 1u : 0u);
    // The 11-character code is cut to 8 when the section is taken. When it is not taken, the code
    // stays empty and its use flag stays 0.
    EXPECT_EQ(user_code(), c.taken ? "ABCDEFGH" : "") << "at most 8 characters";
    if (c.taken) {
      EXPECT_EQ(get(u"MelvInstDone"), "1");
      EXPECT_EQ(get(u"DefPaper"), narrow(c.paper)) << "a taken section is not written back";
    } else {
      EXPECT_EQ(get(u"DispLang"), std::to_string(c.expected.language));
      EXPECT_EQ(get(u"DefPaper"), std::to_string(c.expected.paper));
      EXPECT_EQ(get(u"DefUnit"), std::to_string(c.expected.unit));
      EXPECT_EQ(get(u"MelvInstDone"), c.done ? narrow(c.done) : "<none>");
    }
  }
}

TEST_F(FirstRun, AModelOfDriverTypeZeroEndsOnA4WhateverTheCountry) {
  open("user_locale = 0x409\ncountry = 1\n");
  // With driver type 0, the paper becomes 9 and the unit 0 even for country 1 and a section giving
  // paper 1, and "9" is written back.
  set_driver_type(0);
  put(u"MelvInstDone", u"0");
  put(u"DispLang", u"1");
  put(u"DefPaper", u"1");
  EXPECT_EQ(UisApplyFirstRunDefaults(context_), 1);
  EXPECT_EQ(items().paper, 9u);
  EXPECT_EQ(items().unit, 0u);
  EXPECT_EQ(items().localeClass, 1u);
  EXPECT_EQ(get(u"DefPaper"), "9");
}

TEST_F(FirstRun, TheDriversLanguageWinsOverTheUsersLocale) {
  // A French user locale; the driver's help file has no language of its
  // own, so English.
  open("user_locale = 0x40C\ncountry = 33\n");
  set_driver_type(1);
  EXPECT_EQ(UisApplyFirstRunDefaults(context_), 1);
  EXPECT_EQ(items().language, 1u);
  EXPECT_EQ(get(u"DispLang"), "1");
  EXPECT_EQ(items().paper, 9u);
}

// The item values set below are written to their keys. DefPaper comes from the context's paper
// item, not set here. The first-run fields in the work area take the display language and user
// code too.
TEST_F(FirstRun, WritingBackEndsTakenWithTheSettingsChoices) {
  open("user_locale = 0x409\ncountry = 1\n");
  CfgSetItemValue(context_, item::kdmLanguageID, 6);
  CfgSetItemValue(context_, item::kdmLocaleID, 5);
  CfgSetItemValue(context_, item::kdmDspUnit, 1);
  CfgSetItemValue(context_, item::kdmLogCodeUse, 1);
  CfgSetItemValue(context_, item::kdmUserCodeFIX, 1);
  CfgWriteItemText(context_, CfgFindDescriptor(context_, item::kdmLogCode), u"4711");
  EXPECT_EQ(UisWriteFirstRunIni(context_), 1);
  EXPECT_EQ(get(u"DispLang"), "6");
  EXPECT_EQ(get(u"DefPaper"), "1");
  EXPECT_EQ(get(u"DefUnit"), "1");
  EXPECT_EQ(get(u"UserCode"), "1");
  EXPECT_EQ(get(u"UserCodeFIX"), "1");
  EXPECT_EQ(get(u"UserCodeString"), "4711");
  EXPECT_EQ(get(u"MelvInstDone"), "1") << "written as 0, then taken again";
  EXPECT_EQ(context_->work->firstRun.displayLanguage, 6u);
  EXPECT_EQ(narrow(context_->work->firstRun.userCode), "4711");
}

class DefaultKeys : public melv::test::PrinterIniFixture {
 protected:
  // driverIni_ is the driver's ini, whose "us" section is the source; the per-printer ini's
  // printer section is the target.
  void SetUp() override {
    PrinterIniFixture::SetUp();
    driverIni_ = CfgGetDriverIniPath(context_);
    section_ = CfgGetPrinterName(context_);
  }
  void source(const char16_t *key, const char16_t *value) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"us", key, value, driverIni_.c_str()));
  }
  void target(const char16_t *key, const char16_t *value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), key, value, ini_.c_str()));
  }
  std::string get(const char16_t *key) {
    char16_t value[260] = {};
    GetPrivateProfileStringW(section_.c_str(), key, u"<none>", value, 260, ini_.c_str());
    return narrow(value);
  }
  std::u16string driverIni_, section_;
};

TEST_F(DefaultKeys, ModesZeroAndTwoCopyFromTheDriverIni) {
  CfgSetItemValue(context_, item::kdmLanguageID, 1);
  source(u"MergeKey", u"driver-merge");
  source(u"DrvDefJobMergePath2k", u"C:\\merge");
  source(u"DrvDefJobMergePath", u"C:\\wrong");
  source(u"APIAPLName", u"");
  target(u"MergeKey", u"user-merge");
  target(u"APIAPLName", u"user-apl");
  target(u"SAVEPrnMethod", u"user-save");

  // The refresh keeps a printer value that has a driver value. A key with an empty or missing
  // driver value is written empty. Path keys are left out, and PresetRefresh becomes 1.
  EXPECT_EQ(UisRefreshDefaultKeys(context_), 1);
  EXPECT_EQ(get(u"MergeKey"), "user-merge") << "a driver value keeps the printer's";
  EXPECT_EQ(get(u"APIAPLName"), "") << "an empty driver value is written";
  EXPECT_EQ(get(u"SAVEPrnMethod"), "") << "a missing driver value is written empty";
  EXPECT_EQ(get(u"DrvDefJobMergePath"), "<none>") << "nor is a path key the driver gives";
  EXPECT_EQ(get(u"PresetRefresh"), "1");

  // Mode 0 copies the driver values over the printer's. DrvDefJobMergePath comes from the 2k key
  // and not the plain one. PresetRefresh is 0 without the printer-data flag.
  EXPECT_EQ(UisCopyDefaultKeys(context_, 0, nullptr), 1);
  EXPECT_EQ(get(u"MergeKey"), "driver-merge");
  EXPECT_EQ(get(u"DrvDefJobMergePath"), "C:\\merge") << "the path keys come from their system's form";
  EXPECT_EQ(get(u"DrvDefPreviewPath"), "");
  EXPECT_EQ(get(u"PresetRefresh"), "0") << "no printer-data flag";

  const uint32_t on = 1;
  {
    melv::test::AdministeredPrinter admin(melv::test::kFixturePrinter);
    ASSERT_TRUE(PerSetPrinterDataBinary(admin.handle(), &on, sizeof on, u"PresetRefresh"));
  }
  EXPECT_EQ(UisCopyDefaultKeys(context_, 0, nullptr), 1);
  EXPECT_EQ(get(u"PresetRefresh"), "1");
}

TEST_F(DefaultKeys, ModesThatSetAValue) {
  struct Case {
    int mode;
    const char16_t *value;
    int result;
    const char *defaultNst, *batchNst;
  };
  // Mode 1 sets DefaultNst only, and with no value it answers 0 and changes nothing. Mode 3 sets
  // both keys or, with no value, removes both. Mode 4 does the same for BatchInstNst alone. Mode 7
  // answers 1 and changes nothing.
  const Case cases[] = {
      {1, u"C:\\a.nst", 1, "C:\\a.nst", "old-batch"},
      {1, nullptr, 0, "old-default", "old-batch"},
      {3, u"C:\\b.nst", 1, "C:\\b.nst", "C:\\b.nst"},
      {3, nullptr, 1, "<none>", "<none>"},
      {4, u"C:\\c.nst", 1, "old-default", "C:\\c.nst"},
      {4, nullptr, 1, "old-default", "<none>"},
      {7, u"C:\\d.nst", 1, "old-default", "old-batch"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    // Both keys are reset before each case, so every case starts from the same values.
    target(u"DefaultNst", u"old-default");
    target(u"BatchInstNst", u"old-batch");
    EXPECT_EQ(UisCopyDefaultKeys(context_, c.mode, c.value), c.result);
    EXPECT_EQ(get(u"DefaultNst"), c.defaultNst);
    EXPECT_EQ(get(u"BatchInstNst"), c.batchNst);
  }
}

TEST_F(DefaultKeys, UserFoldersAndIniFlags) {
  char16_t ini[260], folder[260], value[260];
  ASSERT_TRUE(CfgGetIniFileNameByMode(ini, 260, 1, printer_));
  ASSERT_GT(CfgGetUserDataDirByHandle(folder, 260, printer_), 0);
  CreateDirectoryW(folder, nullptr);
  // The two path keys are written to the mode-1 ini as the user data folder plus \NMP and
  // \PREVIEW.
  EXPECT_EQ(UisSetUserDefaultFolders(printer_), 1);
  GetPrivateProfileStringW(section_.c_str(), u"DrvDefJobMergePath", u"", value, 260, ini);
  EXPECT_EQ(std::u16string(value), std::u16string(folder) + u"\\NMP");
  GetPrivateProfileStringW(section_.c_str(), u"DrvDefPreviewPath", u"", value, 260, ini);
  EXPECT_EQ(std::u16string(value), std::u16string(folder) + u"\\PREVIEW");

  target(u"On", u"2");
  target(u"Off", u"0");
  target(u"Absent", u"32767");
  // "2" counts as set. "0", the stored 32767, a missing key and a null section all answer 0.
  EXPECT_EQ(UisIsIniFlagSet(ini_.c_str(), section_.c_str(), u"On"), 1);
  EXPECT_EQ(UisIsIniFlagSet(ini_.c_str(), section_.c_str(), u"Off"), 0);
  EXPECT_EQ(UisIsIniFlagSet(ini_.c_str(), section_.c_str(), u"Absent"), 0);
  EXPECT_EQ(UisIsIniFlagSet(ini_.c_str(), section_.c_str(), u"Missing"), 0);
  EXPECT_EQ(UisIsIniFlagSet(ini_.c_str(), nullptr, u"On"), 0);
}

}  // namespace

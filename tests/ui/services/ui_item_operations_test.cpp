// The UI's builds of shared item operations: the N-up remap, the user
// quality file with the UI's own set 160, custom-size trays, the offered
// values of the allowed-values query, the user's language and the getters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hooks.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/profile.h"
#include "ui64/context/ui_context.hpp"
#include "ui64/services/settings/ui_item_operations.hpp"

namespace {

namespace item = melv::item;

// What the settings-file import hook was asked.
struct Import {
  std::u16string path;
  uint32_t flags;
};
// Filled by RecordImport and cleared in SetUp and before each case, so a case sees only the
// imports its own apply made.
std::vector<Import> g_imports;

int RecordImport(HANDLE, const char16_t *path, uint32_t flags, SettingsContext *) {
  g_imports.push_back({path ? path : u"", flags});
  return 1;
}

// The allowed-values query of the tests: three values, or none for item 1.
std::vector<uint32_t> g_offered = {5, 7, 9};
// The last leaveOutOff and capacity the query was given, so a test can check what the UI passed
// on; -1 means the query has not run yet.
int g_leaveOutOff = -1;
uint32_t g_capacity = 0;

// Keeps the query's contract as the tests read it: count is always set to the number offered;
// nothing offered gives 0; a null buffer or capacity below the count gives 1 and copies nothing;
// otherwise the values are copied and 0 returned. Example: capacity 2 with {5, 7, 9} gives 1 and
// count 3.
int FakeAllowedValues(SettingsContext *, uint16_t id, uint32_t capacity, uint32_t *values, uint32_t *count,
                      int leaveOutOff) {
  g_leaveOutOff = leaveOutOff;
  g_capacity = capacity;
  const std::vector<uint32_t> offered = id == 1 ? std::vector<uint32_t>{} : g_offered;
  *count = static_cast<uint32_t>(offered.size());
  if (offered.empty()) return 0;
  if (!values || capacity < offered.size()) return 1;
  for (size_t i = 0; i < offered.size(); ++i) values[i] = offered[i];
  return 0;
}

class UiItemOperations : public melv::test::PrinterFixture {
 protected:
  // Installs both fakes with every other hook entry zeroed by CoreHooks{}, then opens the UI-mode
  // context every test of this fixture uses.
  void SetUp() override {
    PrinterFixture::SetUp();
    CoreHooks hooks{};
    hooks.importSettings = RecordImport;
    hooks.getCommandAllowedValues = FakeAllowedValues;
    CfgSetHooks(&hooks);
    g_imports.clear();
    context_ = UiOpenContext(printer_, 0, kModeUi, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
  }
  // Only a context that was opened is released, and it is destroyed before the fixture's own
  // teardown.
  void TearDown() override {
    if (context_) UiReleaseContextAs(context_, kReleaseDestroy);
    PrinterFixture::TearDown();
  }
  SettingsContext *context_ = nullptr;
};

TEST(UiNupRemap, KindAndFlagOfEachType) {
  struct Case {
    uint32_t type, kind, flag;
  };
  // Types at both ends of each range (33 and 38, 65 and 70, 97 and 102) share a kind, the types
  // just outside (4, 165, 32772) give kind 0, and type 3 is the only case whose flag is 2.
  const Case cases[] = {
      {1, 1, 1},      {2, 1, 1},      {3, 1, 2},      {4, 0, 1},      {33, 2, 1},     {38, 2, 1},
      {65, 3, 1},     {70, 3, 1},     {97, 4, 1},     {102, 4, 1},    {129, 11, 1},   {130, 11, 1},
      {161, 10, 1},   {164, 10, 1},   {165, 0, 1},    {32769, 9, 1},  {32771, 9, 1},  {32772, 0, 1},
  };
  for (const Case &c : cases) {
    uint32_t flag = 0;
    EXPECT_EQ(UisRemapNupType(c.type, &flag), c.kind) << c.type;
    EXPECT_EQ(flag, c.flag) << c.type;
  }
  // A null flag pointer is allowed and the kind is still returned.
  EXPECT_EQ(UisRemapNupType(33, nullptr), 2u);
}

// The UI takes its own quality set 160 (key 128) besides 32-39, and loads
// the entry's name when the merge keeps excluded values.
TEST_F(UiItemOperations, TheUserQualityFileOfEachMacro) {
  const std::u16string ini = CfgGetPrinterIniPath(context_);
  ASSERT_FALSE(ini.empty());
  // The ini's folder is created first so the profile writes below have a place for the file.
  CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  const char16_t *section = CfgGetPrinterSection(context_);
  // Macro 32 reads QualityList0 and macro 39 reads QualityList7, so macros 32-39 use key macro
  // minus 32; macro 160 uses key 128.
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityList0", u"C:\\q\\first.nst", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityList7", u"C:\\q\\eighth.nst", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityList128", u"C:\\q\\own.nst", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityList128Name", u"Own set", ini.c_str()));
  struct Case {
    uint32_t use, macro;
    const char16_t *imported;  // null: nothing imported
  };
  // Macros 40 and 31 fall outside both ranges, and with kdmUseUserMacro 0 even 160 imports
  // nothing.
  const Case cases[] = {
      {1, 32, u"C:\\q\\first.nst"}, {1, 39, u"C:\\q\\eighth.nst"}, {1, 160, u"C:\\q\\own.nst"},
      {1, 40, nullptr},             {1, 31, nullptr},              {0, 160, nullptr},
  };
  for (const Case &c : cases) {
    g_imports.clear();
    CfgSetItemValue(context_, item::kdmUseUserMacro, c.use);
    CfgSetItemValue(context_, item::kdmUserPrintMacro, c.macro);
    UisApplyUserMacroFile(context_);
    if (!c.imported) {
      EXPECT_TRUE(g_imports.empty()) << c.macro;
      continue;
    }
    ASSERT_EQ(g_imports.size(), 1u) << c.macro;
    EXPECT_EQ(g_imports[0].path, c.imported);
    EXPECT_EQ(g_imports[0].flags, 0x1010u);
  }

  // With kMergeKeepExcludedValue in the merge flags, the same apply of macro 160 also loads
  // QualityList128Name into wdmUserSetName.
  context_->work->merge.flags |= kMergeKeepExcludedValue;
  CfgSetItemValue(context_, item::kdmUserPrintMacro, 160);
  CfgSetItemValue(context_, item::kdmUseUserMacro, 1);
  UisApplyUserMacroFile(context_);
  char16_t name[64] = {};
  CfgReadItemText(context_, CfgFindDescriptor(context_, item::wdmUserSetName), name);
  EXPECT_EQ(std::u16string(name), u"Own set");
}

TEST_F(UiItemOperations, TheTrayOfAUserDefinedPaper) {
  // Tray 7 differs from the default source 1, so a written source is visible.
  CfgSetItemValue(context_, item::kdmPaperFreeSizeTray, 7);
  CfgSetItemValue(context_, item::dmDefaultSource, 1);
  // Paper 256 counts as user paper: mode 0 only returns the tray, mode 1 writes it to
  // dmDefaultSource, mode 2 gives 0, and paper 9 or a null context give 0.
  EXPECT_EQ(UisUpdateCustomSizeTray(context_, 256, 0), 7) << "refreshed from the current user size";
  EXPECT_EQ(CfgGetItemValue(context_, item::dmDefaultSource), 1u) << "mode 0 only answers";
  EXPECT_EQ(UisApplyFreeSizeTray(context_, 256, 1), 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::dmDefaultSource), 7u);
  EXPECT_EQ(UisUpdateCustomSizeTray(context_, 256, 2), 0);
  EXPECT_EQ(UisUpdateCustomSizeTray(context_, 9, 1), 0) << "A4 is no user paper";
  EXPECT_EQ(UisUpdateCustomSizeTray(nullptr, 256, 0), 0);
  const FreeSizeSlot *slot = CfgGetFreeSizeSlot(context_, 0);
  ASSERT_NE(slot, nullptr);
  // Paper 384 is answered from free-size slot 0's stored tray, not from kdmPaperFreeSizeTray.
  EXPECT_EQ(UisUpdateCustomSizeTray(context_, 384, 0), slot->tray) << "slot 0 keeps its stored tray";
}

TEST_F(UiItemOperations, OfferedValuesThroughTheAllowedValuesQuery) {
  struct Case {
    const char *name;
    uint16_t item;
    uint32_t capacity;
    bool output;
    int answer;
    uint32_t count;
    bool copied;
  };
  // Traced through FakeAllowedValues: a null buffer or capacity 2 gives 1 with count 3 and no
  // copy, capacity 8 copies and gives 0, and item 1 gives 0 with count 0.
  const Case cases[] = {
      {"count only", 121, 0, false, 1, 3, false},
      {"too little room", 121, 2, true, 1, 3, false},
      {"copied", 121, 8, true, 0, 3, true},
      {"nothing offered", 1, 8, true, 0, 0, false},
  };
  for (const Case &c : cases) {
    // The zeroed buffer and a count of 99 make a missed copy or an untouched count visible.
    std::vector<uint32_t> out(8, 0);
    uint32_t count = 99;
    EXPECT_EQ(UisListOfferedValues(context_, c.item, c.capacity, c.output ? out.data() : nullptr, &count, 1), c.answer)
        << c.name;
    EXPECT_EQ(count, c.count) << c.name;
    EXPECT_EQ(out[0] == 5 && out[2] == 9, c.copied) << c.name;
    EXPECT_EQ(g_leaveOutOff, 1) << c.name;
  }
  // A null count pointer is passed through with leaveOutOff 0.
  UisListOfferedValues(context_, 121, 0, nullptr, nullptr, 0);
  EXPECT_EQ(g_leaveOutOff, 0) << "the skip flag is passed on";

  // The presence test asks with capacity 0 and leaveOutOff 1; it answers 1 for item 121's three
  // values and 0 for item 1, which offers none.
  EXPECT_EQ(UisHasAllowedValue(context_, 121), 1);
  EXPECT_EQ(g_leaveOutOff, 1) << "off entries left out";
  EXPECT_EQ(g_capacity, 0u) << "asked with no room";
  EXPECT_EQ(UisHasAllowedValue(context_, 1), 0);
}

TEST_F(UiItemOperations, ResolutionsAreCountedThenFilledToThatCount) {
  // A null buffer returns the count; a second call fills that many pairs.
  const int count = UisListResolutions(context_, nullptr);
  ASSERT_GE(count, 1);
  // One extra pair of -7 sentinels puts index count*2 just past the counted pairs.
  std::vector<int32_t> pairs(static_cast<size_t>(count) * 2 + 2, -7);
  EXPECT_EQ(UisListResolutions(context_, pairs.data()), count);
  EXPECT_GT(pairs[0], 0);
  EXPECT_EQ(pairs[static_cast<size_t>(count) * 2], -7) << "nothing written past the counted pairs";
}

TEST_F(UiItemOperations, TheUserLanguageFromTheLocale) {
  struct Case {
    int locale;
    uint32_t index;
  };
  const Case cases[] = {
      {1033, 1},        // English, United States
      {1041, 0},        // Japanese
      {2052, 16},       // Chinese, simplified: sub-language 2
      {1028, 17},       // Chinese, traditional: sub-language 1
      {1043, 9},        // Dutch
      {2057, 0xFFFF},   // English, United Kingdom: no row of its sub-language
      {1062, 0xFFFF},   // Latvian
  };
  for (const Case &c : cases) {
    // Each case replaces the platform ini, so the locale is read afresh on every call.
    use_platform_ini("[system]\nuser_locale = " + std::to_string(c.locale) + "\n");
    EXPECT_EQ(UisGetUserLanguageIndex(), c.index) << c.locale;
  }
  // Index 4 gives 7, index 16 gives 4, and 300 gives 0.
  EXPECT_EQ(UisGetPrimaryLanguageId(4), 7u);
  EXPECT_EQ(UisGetPrimaryLanguageId(16), 4u);
  EXPECT_EQ(UisGetPrimaryLanguageId(300), 0u);
}

TEST_F(UiItemOperations, ColourOutputBitsAndGetters) {
  // A private copy of the settings buffer viewed as DEVMODEW, recopied for each case so only
  // dmColor differs.
  std::vector<uint8_t> devmode(context_->buffer, context_->buffer + CfgGetDevmodeSize());
  auto *dm = reinterpret_cast<DEVMODEW *>(devmode.data());
  struct Case {
    const char *name;
    uint64_t colourMachine;
    int16_t dmColor;
    uint32_t flags;
    int colour;
  };
  // A mono machine never gives colour; on a colour machine a monochrome request gives 0 only when
  // flags is 1.
  const Case cases[] = {
      {"mono machine", 0, DMCOLOR_COLOR, 0, 0},
      {"colour machine", 1, DMCOLOR_COLOR, 1, 1},
      {"monochrome asked, flag set", 1, DMCOLOR_MONOCHROME, 1, 0},
      {"monochrome asked, flag clear", 1, DMCOLOR_MONOCHROME, 0, 1},
  };
  for (const Case &c : cases) {
    CfgSetItemValue(context_, item::kdmMachineTypeColor, c.colourMachine);
    std::copy(context_->buffer, context_->buffer + devmode.size(), devmode.begin());
    dm->dmColor = c.dmColor;
    EXPECT_EQ(UisIsColorOutput(c.flags, dm), c.colour) << c.name;
  }
  EXPECT_EQ(UisIsColorOutput(0, nullptr), 0);

  // 0x105 has bits 0, 2 and 8 set: bit 0 reads 1, bit 1 reads 0, and bit 8 reads 0 because UisBit
  // looks only at the low 8 bits.
  EXPECT_EQ(UisBit(0x105, 0), 1);
  EXPECT_EQ(UisBit(0x105, 1), 0);
  EXPECT_EQ(UisBit(0x105, 8), 0) << "only the low 8 bits";
  EXPECT_EQ(UisGetSettingsBuffer(context_), context_->buffer);
  EXPECT_EQ(UisGetSettingsBuffer(nullptr), nullptr);
  EXPECT_NE(UisGetModelDatabase(), nullptr);
  EXPECT_EQ(UisGetModelDatabase()->constants, CfgGetModelDatabase()->constants);
  EXPECT_EQ(UisGetFreeSizeMax(context_), 10);
  EXPECT_EQ(UisIgnoreItemEvent(context_, 5), 0);
  EXPECT_EQ(UisIgnoreDevmodeEvent(context_, 5), 0);
}

}  // namespace

// Capability codes through the query frame: the answers of the codes with
// rules of their own, the dispatch's availability, terminal-server and
// last-error rules, fills that stay within the count a caller asked, and
// trial settings put back whatever the list read does.
#include <gtest/gtest.h>

#include <cstring>

#include "core/description/records.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "core/driver_folder.hpp"
#include "core/string_resources.hpp"
#include "fresh_root.hpp"
#include "melvexc/melvexc.h"
#include "numeric/capability_dispatch.hpp"
#include "numeric_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

// Queries capability codes through ApiGetCaps and the fixture's list helper, each on a session it
// enables itself. Before reading an answer, count or fill, each test sets up allowed values,
// available items, model constants or ini entries. Several tests snapshot an item value or the
// device-mode area before a list read and compare it afterwards, so a read that tries settings
// must put them back. enable16 opens a version-16 session with a hand description that later calls
// to describe(h) add nodes to. ini_folder creates the folder of the printer's ini file, which
// tests that write ini entries need first.
class Capabilities : public NumericFixture {
 protected:
  // A session at interface version 16 with a hand description.
  uint32_t enable16(uint32_t functions = 0) {
    const uint32_t h = enable_at(16, functions);
    describe(h);
    return h;
  }
  void ini_folder(uint32_t h) {
    const std::u16string ini = CfgGetPrinterIniPath(context(h));
    // Keeps the path up to its last backslash, so "C:\\a\\b.ini" gives "C:\\a"; the result is
    // ignored, so a folder that already exists does not fail the test.
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  }
};

using Values = std::vector<int32_t>;

TEST_F(Capabilities, OutputTraysLeadWithZeroAndNeedTwoTraysOfTheirOwn) {
  const uint32_t h = enable();
  const struct {
    std::vector<uint32_t> allowed;
    Values listed;
  } cases[] = {
      {{0, 1}, {0}},
      {{0, 5}, {0}},
      {{0, 1, 2, 3}, {0, 1, 2, 3}},
      {{3, 0, 2}, {0, 3, 2}},
      {{}, {0}},
  };
  // Zero is listed first wherever it sits in the allowed list, and other trays appear only when at
  // least two besides zero are allowed: {0,1} and {0,5} give {0}, while {3,0,2} gives {0,3,2}.
  for (const auto &c : cases) {
    allow(item::kdmOutputTrayID, c.allowed);
    int32_t answer = 0;
    EXPECT_EQ(list(h, MELVDRV_CAP_OUTPUT_TRAYS, &answer), c.listed);
    // The answer passed back through list equals the number of trays listed, for example 4 for
    // {0,1,2,3} and 1 for an empty allowed list.
    EXPECT_EQ(answer, static_cast<int32_t>(c.listed.size()));
  }
  // When reading the allowed trays fails, the whole query answers -1 instead of falling back to
  // {0}.
  allow_failing(item::kdmOutputTrayID);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_OUTPUT_TRAYS, nullptr), -1);
}

TEST_F(Capabilities, AMarkSheetNeedsItsSwitchAndTwoSourcesBesidesTheAutomaticOne) {
  const uint32_t h = enable16();
  const struct {
    std::vector<uint32_t> sources;
    int32_t answer;
  } cases[] = {{{1, 7, 7}, 0}, {{1, 2, 7}, 1}, {{7, 7}, 0}, {{}, 0}};
  for (const auto &c : cases) {
    allow(item::dmDefaultSource, c.sources);
    // Until the switch item is available, every source list answers 0.
    EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_MARK_SHEET, nullptr), 0) << "no switch";
  }
  available(item::kdmFuncSelectMark, kKindBoolean);
  // Repeats do not count as extra sources: {1,7,7} answers 0 and {1,2,7} answers 1.
  for (const auto &c : cases) {
    allow(item::dmDefaultSource, c.sources);
    EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_MARK_SHEET, nullptr), c.answer);
  }
}

TEST_F(Capabilities, CustomSizesAreHeldWithinTheModelsLimits) {
  const uint32_t h = enable16();
  // 900-3048 x 1480-4572 tenths of a millimetre, in dots.
  DriverConstants *constants = context(h)->constants;
  constants->slot[static_cast<int>(ConstantSlot::FreeSizeWidthMin)].number = 4250;
  constants->slot[static_cast<int>(ConstantSlot::FreeSizeWidthMax)].number = 14400;
  constants->slot[static_cast<int>(ConstantSlot::FreeSizeLengthMin)].number = 6992;
  constants->slot[static_cast<int>(ConstantSlot::FreeSizeLengthMax)].number = 21600;
  uint16_t pair[2] = {};
  // The answer packs the length into the high 16 bits and the width into the low 16 bits, and the
  // same two values are written as 16-bit words.
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_CUSTOM_SIZE_MAX, pair), (4572 << 16) | 3048);
  EXPECT_EQ(pair[0], 3048);
  EXPECT_EQ(pair[1], 4572);
  // A null buffer still gets the packed answer, so the buffer is optional for these codes.
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_CUSTOM_SIZE_MIN, nullptr), (1480 << 16) | 900);
  int32_t wide[2] = {};
  // The 32-bit form puts the two sizes in the buffer and answers 1, not the packed value.
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_CUSTOM_SIZE_MAX32, wide), 1);
  EXPECT_EQ(wide[0], 3048);
  EXPECT_EQ(wide[1], 4572);
}

TEST_F(Capabilities, ColourModesEndWith255WhenTheDriverSwitchesItOn) {
  const struct {
    uint32_t functions;
    Values modes;
  } cases[] = {{0, {0, 1, 2}}, {2, {0, 1, 2, 255}}};
  // Passing 2 to enable makes 255 close the list after the three described modes; passing 0 leaves
  // it out.
  for (const auto &c : cases) {
    const uint32_t h = enable16(c.functions);
    available(item::kdmColorMode, kKindPickOne, {7120, 7121, 7122});
    // kdmAdjustMode is set before the read and checked afterwards, so the list read must not leave
    // it changed.
    CfgSetItemValue(context(h), item::kdmAdjustMode, 1);
    EXPECT_EQ(list(h, MELVDRV_CAP_COLOR_MODES), c.modes);
    EXPECT_EQ(CfgGetItemValue(context(h), item::kdmAdjustMode), 1u);
  }
}

TEST_F(Capabilities, ACodeOutsideTheBaseSetOrWithoutAHandlerAnswers0WithoutRunning) {
  const uint32_t h = enable16();
  // The eco-colour item is active: run, its handler would answer 1.
  available(item::kdmQualityFuncEcoColor, kKindBoolean);
  // Each of these codes answers 0 even though the eco-colour item is available, which shows that
  // no handler ran.
  for (uint32_t code : {58u, 59u, 68u, 273u, 283u, 0x40000u}) EXPECT_EQ(ApiGetCaps(h, code, nullptr), 0) << code;
  // The always-on code still answers 1, so the zeros above come from the codes themselves and not
  // from a dead session.
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_ALWAYS, nullptr), 1);
}

TEST_F(Capabilities, ACodeThatNeedsItsItemAvailableAnswers0WithoutIt) {
  const uint32_t h = enable16();
  DescriptionNode &planes = describe(h).node(item::kdmPlaneUseCMYKCyan, kKindBoolean);
  // A described node counts as available only once a control carries it.
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_COLOR_PLANES, nullptr), 0) << "no control carries the node";
  carried(planes);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_COLOR_PLANES, nullptr), 1);
}

TEST_F(Capabilities, JobActionsAreWithheldFromATerminalServerSession) {
  const uint32_t h = enable16();
  available(item::kdmActionPause, kKindBoolean);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_JOB_PAUSE, nullptr), 1);
  // Setting kdmTSE to 1 turns the pause answer from 1 to 0 while the item stays available.
  CfgSetItemValue(context(h), item::kdmTSE, 1);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_JOB_PAUSE, nullptr), 0);
}

TEST_F(Capabilities, AFailingAnswerLeaves100UnlessTheHandlerNamesItsOwn) {
  const uint32_t h = enable16();
  // Sets last error 1, so the failing caps call below can be seen to overwrite it.
  ASSERT_EQ(ApiGetDevmode(h, 0x20, nullptr), -1);
  ASSERT_EQ(ApiGetLastError(h), 1);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_MARGIN_ODD_MAX, nullptr), -1) << "no margin range";
  // The margin handler fails without naming an error, so the frame sets 100.
  EXPECT_EQ(ApiGetLastError(h), 100);
  ASSERT_EQ(ApiGetDevmode(h, 0x20, nullptr), -1);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_ALWAYS, nullptr), 1);
  // A successful answer puts back the error from before the call, not 0.
  EXPECT_EQ(ApiGetLastError(h), 1) << "an answer puts the earlier error back";
  // With DriverType set to 1, the emulations handler fails and names its own error, 3, which wins
  // over 100.
  context(h)->constants->slot[static_cast<int>(ConstantSlot::DriverType)].number = 1;
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_EMULATIONS, nullptr), -1);
  EXPECT_EQ(ApiGetLastError(h), 3);
}

TEST_F(Capabilities, AFillWritesNoMoreThanTheCountTheCallerAsked) {
  const uint32_t h = enable();
  allow(item::dmDefaultSource, {1, 2, 3});
  ASSERT_EQ(ApiGetCaps(h, MELVDRV_CAP_DEFAULT_SOURCES, nullptr), 3);
  allow(item::dmDefaultSource, {1, 2, 3, 4, 5});
  // Holds room for the three values of the last count query, plus a sentinel that must survive.
  int32_t room[4] = {0, 0, 0, 0x5a5a5a5a};
  // Five values are allowed now, but the fill stops at the three the caller last asked for.
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_DEFAULT_SOURCES, room), 3);
  EXPECT_EQ(room[2], 3);
  EXPECT_EQ(room[3], 0x5a5a5a5a);
  // The next count query gives the caller room for all five.
  EXPECT_EQ(list(h, MELVDRV_CAP_DEFAULT_SOURCES), (Values{1, 2, 3, 4, 5}));
}

TEST_F(Capabilities, AnAllowedValueTheDescriptionDoesNotListIsNamedOther) {
  const uint32_t h = enable();
  strings(h);
  describe(h).node(item::dmDefaultSource, kKindPickSlot, {7170, 7171});
  // 99 has no entry in the node, so its name is "Other"; 1 and 7 take the names of the described
  // entries.
  allow(item::dmDefaultSource, {1, 99, 7});
  const std::vector<std::string> listed = names(h, MELVDRV_CAP_DEFAULT_SOURCE_NAMES, 24);
  EXPECT_EQ(listed, (std::vector<std::string>{"Tray 1", "Other", "Automatic"}));
}

TEST_F(Capabilities, TrialSettingsComeBackWhateverTheListReadDoes) {
  const uint32_t h = enable16();
  ini_folder(h);
  SettingsContext *c = context(h);
  HandDescription &d = describe(h);
  CfgSetItemValue(c, item::kdmSourceOptionTypeDuplex, 1);
  d.numeric(item::kdmNUPPOSTKind, 1, 11, 1);
  d.node(item::kdmNUPType, kKindPickOne, {6249, 6250});
  available(item::kdmFuncSelectWaterMark, kKindBoolean);
  available(item::kdmUserPrintMacro, kKindPickOne);
  CfgSetStampCount(c, 2);
  CfgIniWriteString(CfgGetPrinterSection(c), u"QualityCount", u"2", CfgGetPrinterIniPath(c));
  allow(item::kdmDuplexType, {1, 2});
  allow(item::kdmNUPType, {1, 2});
  const auto macro = static_cast<int32_t>(CfgGetItemValue(c, item::kdmUserPrintMacro));
  const struct {
    uint32_t code;
    Values listed;
  } cases[] = {
      {MELVDRV_CAP_STAMP_IDS, {256, 1, 2}},
      {MELVDRV_CAP_DUPLEX_TYPES_ON, {0, 1, 2}},
      {MELVDRV_CAP_NUP_KINDS, {1, 2, 33, 34}},
      {MELVDRV_CAP_NUP_TYPES_ALL, {0}},
      {MELVDRV_CAP_USER_MACROS, {160, macro, macro}},
  };
  // Taken after all the setup, so any trial setting that a list read changes and fails to undo
  // shows up as a difference.
  const std::vector<uint8_t> before = devmode_area(h);
  for (const auto &k : cases) {
    SCOPED_TRACE(k.code);
    EXPECT_EQ(list(h, k.code), k.listed);
    EXPECT_EQ(devmode_area(h), before);
  }
  // Once the allowed reads fail, the duplex and N-up lists answer -1, and the settings must still
  // come back on that failing path.
  allow_failing(item::kdmDuplexType);
  allow_failing(item::kdmNUPType);
  for (uint32_t code : {MELVDRV_CAP_DUPLEX_TYPES_ON, MELVDRV_CAP_NUP_KINDS}) {
    EXPECT_EQ(ApiGetCaps(h, code, nullptr), -1) << code;
    EXPECT_EQ(devmode_area(h), before) << code;
  }
}

TEST_F(Capabilities, PresetNamesAreCutOnACharacterBoundary) {
  // Code page 932 makes each katakana character two bytes in the 8-bit names.
  use_platform_ini("[system]\nansi_code_page = 932\n");
  const uint32_t h = enable16();
  ini_folder(h);
  SettingsContext *c = context(h);
  const char16_t *ini = CfgGetPrinterIniPath(c);
  const char16_t *section = CfgGetPrinterSection(c);
  // Forty katakana characters: 80 bytes in code page 932.
  std::u16string name(40, u'\u30a2');
  CfgIniWriteString(section, u"Count", u"2", ini);
  CfgIniWriteString(section, u"PresetList0Name", name.c_str(), ini);
  CfgIniWriteString(section, u"PresetList1Name", u"Short", ini);
  // A Count of 2 gives presets numbered 1 and 2.
  EXPECT_EQ(list(h, MELVDRV_CAP_PRESETS), (Values{1, 2}));
  const std::vector<std::string> listed = names(h, MELVDRV_CAP_PRESET_NAMES, 64);
  ASSERT_EQ(listed.size(), 2u);
  // 63 bytes would split the 32nd two-byte character, so the cut stops at 62 bytes, which is 31
  // whole characters.
  EXPECT_EQ(listed[0].size(), 62u) << "31 whole characters in 63 bytes";
  // The first character keeps both of its bytes.
  EXPECT_EQ(listed[0].substr(0, 2), "\x83\x41");
  EXPECT_EQ(listed[1], "Short");
}

}  // namespace
}  // namespace melv::test

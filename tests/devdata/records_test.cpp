// PrnInfoEx accessors, the merge of an info tree's records, the flattening
// into PrnInfo, and the model table.
#include <gtest/gtest.h>

#include <string>

#include "flatten.hpp"
#include "info_record.hpp"
#include "library_state.hpp"
#include "merge.hpp"
#include "model_table.hpp"
#include "plat/memory.h"
#include "plat/testing.h"
#include "record_owner.hpp"

namespace {

using devdata_test::OwnedRecord;
using devdata_test::record_node;
using devdata_test::TreeNode;

// Links the node into the named list through PatAddToInfoList and returns it, so callers fill more
// fields in place after it is linked; the OwnedRecord frees it later with the rest of its list.
template <typename Node>
Node *add_node(PrnInfoEx *record, const char *list, uint16_t id) {
  auto *node = reinterpret_cast<Node *>(PatAlloc(sizeof(Node)));
  node->wId = id;
  PatAddToInfoList(record, list, reinterpret_cast<PatNode *>(node));
  return node;
}

// The baseline is taken after the record exists, because its 1024 bytes sit inside the object and
// are not a counted block; only the texts set below change the count.
TEST(DevdataInfoRecord, TextsAreReplacedAndFreed) {
  OwnedRecord record;
  const LONG live = PlatTestLiveBlocks();
  ASSERT_EQ(PatSetInfoString(record.info(), "pModelName", "Kestro Alpha"), 1);
  EXPECT_STREQ(record->pModelName, "Kestro Alpha");
  // "Kestro Alpha" is 12 characters, so 13 bytes means no spare room is allocated.
  EXPECT_EQ(GlobalSize(record->pModelName), 13u);  // exactly the text and its NUL
  ASSERT_EQ(PatSetInfoString(record.info(), "pModelName", "L72"), 1);
  EXPECT_STREQ(record->pModelName, "L72");
  // Only one block more than the baseline: setting "L72" freed the "Kestro Alpha" block before or
  // after taking its own.
  EXPECT_EQ(PlatTestLiveBlocks(), live + 1);

  EXPECT_EQ(PatSetInfoString(record.info(), "pModel", "x"), 0);  // not a text of the record
  EXPECT_EQ(PatSetInfoString(record.info(), "pTrayInfo", "x"), 0);

  // Makes the next allocation fail; the call then returns 0, yet the old text was already freed
  // and the field nulled, so the live count falls back to the baseline.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(PatSetInfoString(record.info(), "pModelName", "Kestro Beta"), 0);
  EXPECT_EQ(record->pModelName, nullptr);  // the old text is gone all the same
  EXPECT_EQ(PlatTestLiveBlocks(), live);

  // A text set from itself.
  ASSERT_EQ(PatSetInfoString(record.info(), "pMakerName", "NORVE"), 1);
  // The source is the field's own block, and the result still reads "NORVE", so the new text is
  // copied before the old block is freed.
  ASSERT_EQ(PatSetInfoString(record.info(), "pMakerName", record->pMakerName), 1);
  EXPECT_STREQ(record->pMakerName, "NORVE");
  // A null source clears the text and still reports success, as the pZPSVersion lines below
  // confirm by checking the field.
  ASSERT_EQ(PatSetInfoString(record.info(), "pMakerName", nullptr), 1);

  ASSERT_EQ(PatSetInfoString(record.info(), "pZPSVersion", "3010.104"), 1);
  ASSERT_EQ(PatSetInfoString(record.info(), "pZPSVersion", nullptr), 1);
  EXPECT_EQ(record->pZPSVersion, nullptr);
  // Back at the baseline: each text set in this test was freed by a later replace, clear or failed
  // set.
  EXPECT_EQ(PlatTestLiveBlocks(), live);
}

// Lists are addressed by their field name; nodes go to the tail in call order (ids 3 then 2), and
// each list keeps its own count.
TEST(DevdataInfoRecord, ListsByNameCountTheirNodes) {
  OwnedRecord record;
  add_node<PatTrayNode>(record.info(), "pTrayInfo", 3);
  add_node<PatTrayNode>(record.info(), "pTrayInfo", 2);
  add_node<PatOptionNode>(record.info(), "pDeviceInfo", 3);
  EXPECT_EQ(record->cTrayInfo, 2u);
  EXPECT_EQ(devdata_test::ids_of(record->pTrayInfo), (std::vector<int>{3, 2}));
  // PatHasDeviceOption searches pDeviceInfo by id: 3 was added there, 1 was not, and the tray with
  // id 3 does not count.
  EXPECT_TRUE(PatHasDeviceOption(record.info(), 3));
  EXPECT_FALSE(PatHasDeviceOption(record.info(), 1));

  PatListHandle list{};
  // "pTrays" is no list of the record, so both the lookup and the append refuse it with 0; the
  // stray node stays unlinked and the test frees it itself.
  EXPECT_EQ(PatGetInfoList(record.info(), "pTrays", list), 0);
  PatNode *stray = PatAlloc(16);
  EXPECT_EQ(PatAddToInfoList(record.info(), "pTrays", stray), 0);
  GlobalFree(stray);

  // The id is the code's low 16 bits: -254 is 0xFFFFFF02, which keeps 0xFF02, while lCode holds
  // the full signed value and cbNode the 280-byte node size.
  ASSERT_EQ(PatAddEngineStatus(record.info(), -254), 1);
  EXPECT_EQ(record->pEngineStatus->wId, 0xFF02);
  EXPECT_EQ(record->pEngineStatus->lCode, -254);
  EXPECT_EQ(record->pEngineStatus->cbNode, 280u);

  // Clearing frees the nodes and resets both head and count; an unknown name leaves every list
  // alone, as the untouched device count shows.
  PatClearInfoList(record.info(), "pTrayInfo");
  EXPECT_EQ(record->pTrayInfo, nullptr);
  EXPECT_EQ(record->cTrayInfo, 0u);
  PatClearInfoList(record.info(), "pNothing");  // changes nothing
  EXPECT_EQ(record->cDeviceInfo, 1u);
}

// ---- merge ---------------------------------------------------------------

struct InfoTree {
  // The root is linked first, then the base and the overlay children in that order; the base id
  // varies per case while the overlay is always child 2.
  TreeNode root;
  TreeNode base;
  TreeNode overlay;
  // The root's data is root_length bytes of 'x': for class 0x8000 only its length matters, so a
  // length of 7 makes child 7 the base.
  InfoTree(uint32_t root_id, uint32_t root_length, uint32_t base_id, PrnInfoEx *base_record,
           PrnInfoEx *overlay_record)
      : root(root_id, std::string(root_length, 'x').data(), root_length),
        base(record_node(base_id, base_record)),
        overlay(record_node(2, overlay_record)) {
    root.add(base);
    root.add(overlay);
  }
};

// The base holds model, maker, memory 1, model id 1, ready 1, two trays and one bin; the overlay
// holds a maker, memory 0, model id 255, ready 0 and one tray.
TEST(DevdataMerge, TakesTheBaseAndWhatTheOverlayHolds) {
  OwnedRecord base, overlay;
  PatSetInfoString(base.info(), "pModelName", "Kestro Gamma");
  PatSetInfoString(base.info(), "pMakerName", "NORVE");
  base->dwMemoryKB = 1;
  base->bModelId = 1;
  base->bReady = 1;
  add_node<PatTrayNode>(base.info(), "pTrayInfo", 3);
  add_node<PatTrayNode>(base.info(), "pTrayInfo", 4);
  add_node<PatBinNode>(base.info(), "pOutBinInfo", 1);

  PatSetInfoString(overlay.info(), "pMakerName", "Overlay");
  overlay->dwMemoryKB = 0;  // taken even when 0
  overlay->bModelId = 255;
  overlay->bReady = 0;  // not taken: only lists, texts, memory and model id
  add_node<PatTrayNode>(overlay.info(), "pTrayInfo", 2);

  const struct {
    const char *name;
    uint32_t device_type;
    uint32_t root_length;
    uint32_t base_id;
  } cases[] = {
      {"class 1 takes child 1", PAT_CLASS_STATUS, 0, 1},
      {"alternate view", PAT_CLASS_STATUS | PAT_ALTERNATE_VIEW, 5, 1},
      {"class 0x8000 takes the child the root's length names", PAT_CLASS_CONFIG, 7, 7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    InfoTree tree(kPatInfoRoot, c.root_length, c.base_id, base.info(), overlay.info());
    // A plain PrnInfoEx rather than an OwnedRecord: the merge copies pointers, as the equality
    // checks below show, so the texts and lists stay owned by base and overlay and are freed once.
    PrnInfoEx merged{};
    ASSERT_EQ(PatMergeInfoRecords(c.device_type, tree.root.node(), &merged), 0u);
    EXPECT_EQ(merged.pModelName, base->pModelName);  // overlay's is null: the base's stays
    EXPECT_EQ(merged.pMakerName, overlay->pMakerName);
    EXPECT_EQ(merged.pTrayInfo, overlay->pTrayInfo);  // list and count replaced
    // The count comes with the overlay's list: 1, although the base held two trays.
    EXPECT_EQ(merged.cTrayInfo, 1u);
    EXPECT_EQ(merged.pOutBinInfo, base->pOutBinInfo);
    EXPECT_EQ(merged.cOutBinInfo, 1u);
    EXPECT_EQ(merged.dwMemoryKB, 0u);
    EXPECT_EQ(merged.bModelId, 255);
    EXPECT_EQ(merged.bReady, 1);
    // The size field is the base's and is not taken from the overlay.
    EXPECT_EQ(merged.cbSize, base->cbSize);
  }
}

// Each case must fail with 87: a wrong root id, class 2, a missing base child, class 0x8000 whose
// root length 4 names no child, a 912-byte record on either side, or a null record pointer carried
// as a child's data.
TEST(DevdataMerge, RefusesTreesItCannotRead) {
  OwnedRecord base, overlay, small(912);
  const struct {
    const char *name;
    uint32_t device_type;
    uint32_t root_id;
    uint32_t root_length;
    uint32_t base_id;
    PrnInfoEx *base_record;
    PrnInfoEx *overlay_record;
  } cases[] = {
      {"root other than 10", PAT_CLASS_STATUS, 2, 0, 1, base.info(), overlay.info()},
      {"class 2", 2, 10, 0, 1, base.info(), overlay.info()},
      {"no child 1", PAT_CLASS_STATUS, 10, 0, 3, base.info(), overlay.info()},
      {"class 0x8000 without the named child", PAT_CLASS_CONFIG, 10, 4, 1, base.info(), overlay.info()},
      {"base of 912 bytes", PAT_CLASS_STATUS, 10, 0, 1, small.info(), overlay.info()},
      {"overlay of 912 bytes", PAT_CLASS_STATUS, 10, 0, 1, base.info(), small.info()},
      {"null base", PAT_CLASS_STATUS, 10, 0, 1, nullptr, overlay.info()},
      {"null overlay", PAT_CLASS_STATUS, 10, 0, 1, base.info(), nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    InfoTree tree(c.root_id, c.root_length, c.base_id, c.base_record, c.overlay_record);
    PrnInfoEx merged{};
    EXPECT_EQ(PatMergeInfoRecords(c.device_type, tree.root.node(), &merged), 87u);
  }
  PrnInfoEx merged{};
  // A null tree is refused with the same code.
  EXPECT_EQ(PatMergeInfoRecords(PAT_CLASS_STATUS, nullptr, &merged), 87u);

  // A child whose data is not exactly one pointer.
  TreeNode root(kPatInfoRoot, nullptr, 0);
  // The base child carries twice a pointer's size, so the reader rejects it even though both
  // pointers are valid records.
  PrnInfoEx *records[2] = {base.info(), base.info()};
  TreeNode wide_base(1, records, sizeof records);
  TreeNode good_overlay = record_node(2, overlay.info());
  root.add(wide_base);
  root.add(good_overlay);
  EXPECT_EQ(PatMergeInfoRecords(PAT_CLASS_STATUS, root.node(), &merged), 87u);
}

// ---- flattening ------------------------------------------------------------

PatEngineStatusNode *add_status(PrnInfoEx *record, int32_t code) {
  // PatAddEngineStatus appends at the tail, so the node just added is found by walking to the end.
  PatAddEngineStatus(record, code);
  auto *node = record->pEngineStatus;
  while (node->pNext != nullptr) node = reinterpret_cast<PatEngineStatusNode *>(node->pNext);
  return node;
}

TEST(DevdataFlatten, EngineStatusWord) {
  // One status gives its own code as the word; none, or more than one, gives 107 in the low half,
  // and two statuses put their sum in the high half: 10001 + 10003 = 20004, shifted up 16. Only
  // the two-status case lists its codes.
  const struct {
    const char *name;
    std::vector<int32_t> codes;
    uint32_t word;
    uint32_t count;
    std::vector<uint32_t> listed;
  } cases[] = {
      {"one status", {40800}, 40800, 1, {}},
      {"two statuses", {10001, 10003}, ((20004u & 0xFFFF) << 16) | 107, 2, {10001, 10003}},
      {"none", {}, 107, 0, {}},
      {"one negative status keeps its low bits", {-254}, 0xFF02, 1, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord record;
    for (int32_t code : c.codes) add_status(record.info(), code);
    record->bError = 1;
    PrnInfo flat;
    // Filling with 0xAB makes any field the flattening skips show up, so the zero checks below
    // prove the unused status slots are cleared.
    std::memset(&flat, 0xAB, sizeof flat);
    PatFlattenInfo(record.info(), &flat, kPatSectionEngineStatus);
    EXPECT_EQ(flat.dwEngineStatus, c.word);
    EXPECT_EQ(flat.cEngineStatus, c.count);
    EXPECT_EQ(flat.bError, 1);
    EXPECT_EQ(flat.cbSize, 2400u);
    // All 32 slots are checked: the listed codes in order, then zeros.
    for (size_t i = 0; i < 32; ++i)
      EXPECT_EQ(flat.adwEngineStatus[i], i < c.listed.size() ? c.listed[i] : 0u) << i;
  }
}

// Forty statuses are added, but only the first 32 are counted, summed and listed.
TEST(DevdataFlatten, AtMostThirtyTwoStatusesAreSummedAndListed) {
  OwnedRecord record;
  for (int32_t i = 1; i <= 40; ++i) add_status(record.info(), i);
  PrnInfo flat;
  PatFlattenInfo(record.info(), &flat, kPatSectionEngineStatus);
  EXPECT_EQ(flat.cEngineStatus, 32u);
  // The high half is 32 * 33 / 2 = 528.
  EXPECT_EQ(flat.dwEngineStatus, (528u << 16) | 107);  // 1 + ... + 32
  EXPECT_EQ(flat.adwEngineStatus[31], 32u);
}

// With flags 0 the output equals a zeroed PrnInfo with cbSize 2400, although the record holds a
// model, ready, a status and option 1.
TEST(DevdataFlatten, FlagsZeroWritesOnlyTheSizeAndTheHardDisk) {
  OwnedRecord record;
  PatSetInfoString(record.info(), "pModelName", "Kestro Alpha");
  record->bReady = 1;
  add_status(record.info(), 10001);
  add_node<PatOptionNode>(record.info(), "pDeviceInfo", 1);
  PrnInfo flat;
  std::memset(&flat, 0xAB, sizeof flat);
  PatFlattenInfo(record.info(), &flat, 0);
  PrnInfo expected{};
  expected.cbSize = 2400;
  EXPECT_EQ(std::memcmp(&flat, &expected, sizeof flat), 0);

  add_node<PatOptionNode>(record.info(), "pDeviceInfo", 3);
  PatFlattenInfo(record.info(), &flat, 0);
  // Once option 3 is in the device list, dwHardDisk is written even with flags 0.
  expected.dwHardDisk = 0x10003;
  EXPECT_EQ(std::memcmp(&flat, &expected, sizeof flat), 0);

  // The duplex section turns option 1 into dwDuplex 1.
  PatFlattenInfo(record.info(), &flat, kPatSectionDuplex);
  EXPECT_EQ(flat.dwDuplex, 1u);
}

// The maker and main-program fields keep 15 characters and the model name 255; a text that fits,
// such as "1.23", is copied whole, and an unset description comes out empty.
TEST(DevdataFlatten, TextsAreCutToTheirFields) {
  OwnedRecord record;
  const std::string long_name(300, 'M');
  PatSetInfoString(record.info(), "pModelName", long_name.c_str());
  PatSetInfoString(record.info(), "pMakerName", "NORVE Corporation Ltd");
  PatSetInfoString(record.info(), "pSYSVersion", "1.23");
  PatSetInfoString(record.info(), "pMainProgVersion", "0123456789abcdefXYZ");
  record->bModelId = 255;
  record->dwMemoryKB = 65536;
  PrnInfo flat;
  PatFlattenInfo(record.info(), &flat, kPatSectionModel | kPatSectionMemory | kPatSectionEmulations);
  EXPECT_EQ(std::string(flat.szModelName), std::string(255, 'M'));
  EXPECT_EQ(std::string(flat.szMakerName), "NORVE Corporati");
  EXPECT_EQ(std::string(flat.szDescription), "");
  EXPECT_EQ(std::string(flat.szSYSVersion), "1.23");
  EXPECT_EQ(std::string(flat.szMainProgVersion), "0123456789abcde");
  EXPECT_EQ(flat.bModelId, 255);
  EXPECT_EQ(flat.dwMemoryKB, 65536u);
}

// The level table has 16 pairs and the two other tray tables 64: more trays
// than 16 stop filling the level table instead of running into the bin
// table behind it, and each count says what its tables hold.
TEST(DevdataFlatten, TraysFillThreeTablesFromOneWalk) {
  OwnedRecord record;
  record->dwTray = 7;
  // Tray i + 1 gets paper 100 + i, level 200 + i and media 300 + i, so index 63 is tray 64 with
  // paper 163 and media 363, and level slot 15 is tray 16 with level 215.
  for (uint16_t i = 0; i < 70; ++i) {
    auto *tray = add_node<PatTrayNode>(record.info(), "pTrayInfo", static_cast<uint16_t>(i + 1));
    tray->wPaperSize = static_cast<uint16_t>(100 + i);
    tray->wLevel = static_cast<uint16_t>(200 + i);
    tray->wMedia = static_cast<uint16_t>(300 + i);
  }
  // One bin with state 2 becomes the pair {1, 2} in the bin table.
  add_node<PatBinNode>(record.info(), "pOutBinInfo", 1)->wState = 2;
  PrnInfo flat;
  PatFlattenInfo(record.info(), &flat, kPatSectionTrays | kPatSectionBins);
  EXPECT_EQ(flat.dwTray, 7u);
  EXPECT_EQ(flat.cTrays, 64u);
  EXPECT_EQ(flat.cTrayLevels, 16u);
  EXPECT_EQ(flat.adwTrayPaper[63][0], 64u);
  EXPECT_EQ(flat.adwTrayPaper[63][1], 163u);
  EXPECT_EQ(flat.adwTrayMedia[63][1], 363u);
  EXPECT_EQ(flat.adwTrayLevel[15][0], 16u);
  EXPECT_EQ(flat.adwTrayLevel[15][1], 215u);
  EXPECT_EQ(flat.cBins, 1u);
  EXPECT_EQ(flat.adwBins[0][0], 1u);
  EXPECT_EQ(flat.adwBins[0][1], 2u);
}

// The status flags map onto their dword fields, emulation ids keep list order, and a font with id
// 0 still counts.
TEST(DevdataFlatten, StatusEmulationsAndFonts) {
  OwnedRecord record;
  record->bReady = 1;
  record->bNotReady = 0;
  record->bEngine = 1;
  record->bNoResponse = 1;
  record->dwEmulation = 9;
  add_node<PatEmulationNode>(record.info(), "pLoadedEmul", 15);
  add_node<PatEmulationNode>(record.info(), "pLoadedEmul", 2);
  add_node<PatFontNode>(record.info(), "pLoadedFont", 0);
  PrnInfo flat;
  PatFlattenInfo(record.info(), &flat, kPatSectionStatus | kPatSectionEmulations | kPatSectionFonts);
  EXPECT_EQ(flat.dwReady, 1u);
  EXPECT_EQ(flat.bEngine, 1);
  EXPECT_EQ(flat.dwNoResponse, 1u);
  EXPECT_EQ(flat.dwEmulation, 9u);
  EXPECT_EQ(flat.cEmulations, 2u);
  EXPECT_EQ(flat.adwEmulations[0], 15u);
  EXPECT_EQ(flat.adwEmulations[1], 2u);
  EXPECT_EQ(flat.cFonts, 1u);
}

// The lookup is case-sensitive: "strata 720N" is type 2, but "STRATA 720N", an unknown name and a
// null name fall back to type 1.
TEST(DevdataModels, TheTableGivesEachModelItsType) {
  EXPECT_EQ(std::size(kPatModels), 15u);
  OwnedRecord record;
  const struct {
    const char *name;
    int type;
  } cases[] = {{"Kestro Alpha", 1}, {"Kestro Gamma", 2}, {"strata 720N", 2}, {"QX-M7300", 1},
               {"STRATA 720N", 1},  {"Unknown", 1},      {nullptr, 1}};
  for (const auto &c : cases) {
    // One record is reused, so each set replaces the previous name, and the null case clears it.
    PatSetInfoString(record.info(), "pModelName", c.name);
    EXPECT_EQ(PatModelType(record.info()), c.type) << (c.name ? c.name : "null");
  }
}

}  // namespace

namespace {

// The only test of this program that selects a locale: string lookups use
// the user default language until one is selected.
TEST(DevdataLibrary, LanguageIsTheUserDefaultUntilALocaleIsSelected) {
  // A three-letter and a one-letter code are refused and leave the language as it was; a
  // two-letter code in mixed case is taken.
  EXPECT_EQ(PatCurrentLanguage(), 0x0400);
  EXPECT_FALSE(PatSelectLocale("JPN"));
  EXPECT_FALSE(PatSelectLocale("J"));
  EXPECT_EQ(PatCurrentLanguage(), 0x0400);
  EXPECT_TRUE(PatSelectLocale("jP"));
  EXPECT_EQ(PatCurrentLanguage(), 0x0411);
}

}  // namespace

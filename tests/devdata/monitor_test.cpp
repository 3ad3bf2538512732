// PatPMInfoToPrnInfoEx: the status monitor's records of kinds 'd', 'h' and
// 'i' through the export.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devdata/devdata.h"
#include "plat/errors.h"
#include "plat/testing.h"
#include "record_owner.hpp"

namespace {

using devdata_test::ids_of;
using devdata_test::OwnedRecord;

// The value a monitor record holds in a number field it did not report. The tray cases show it is
// not read as a size: a width of kMinusOne gives paper 260, but a width of 0 gives paper 2.
constexpr uint32_t kMinusOne = 0xFFFFFFFFu;
// An all-ones pointer passed where a text or record pointer goes. The cases expect it to be
// handled like an unreported one: a tray name gives id 0, and a status record is refused with 87.
const char *const kAllOnes = reinterpret_cast<const char *>(UINTPTR_MAX);

// A PMList over items kept by the test.
template <typename Item>
struct List {
  // Owns the items. Each PMList built here points into this vector, so a List has to outlive every
  // record that holds its get().
  std::vector<Item> items;
  // Addresses of the items in order; ppItems points at this array, not at the items themselves.
  std::vector<void *> pointers;
  PMList list{};
  // The items are moved in before any address is taken, so the pointers stay valid while the
  // vector is not resized again.
  explicit List(std::vector<Item> from) : items(std::move(from)) {
    for (Item &item : items) pointers.push_back(&item);
    // An empty vector gives lCount 0. The tests treat that as a reported, empty list, unlike an
    // lCount of -1 or a null list.
    list.lCount = static_cast<int32_t>(items.size());
    list.ppItems = pointers.data();
  }
  // Points at the member, so it is only valid while this List lives.
  const PMList *get() { return &list; }
};

// The last error is set to 12345 first. A later GetLastError of 0 or of a code then shows the
// export set it, not an earlier call.
int32_t convert(uint32_t type, const void *record, char kind, uint32_t sections, PrnInfoEx *info) {
  SetLastError(12345);
  return PatPMInfoToPrnInfoEx(type, record, static_cast<uint8_t>(kind), sections, info);
}

// Follows pNext from pEngineStatus until null and keeps the list's order. An empty list (null
// head) gives an empty vector.
std::vector<int32_t> codes_of(const PrnInfoEx *info) {
  std::vector<int32_t> codes;
  for (const PatEngineStatusNode *node = info->pEngineStatus; node != nullptr;
       node = reinterpret_cast<const PatEngineStatusNode *>(node->pNext))
    codes.push_back(node->lCode);
  return codes;
}

// ---- kind 'd' --------------------------------------------------------------

TEST(DevdataMonitorStatus, StatusWordAndEngineStatuses) {
  // Each row gives the device class, the section flags and the status word, then the engine codes
  // and the four flags expected afterwards. The engine status list itself is empty in every row.
  const struct {
    const char *name;
    uint32_t type;
    uint32_t sections;
    uint32_t word;
    std::vector<int32_t> codes;
    uint8_t ready, not_ready, no_response, engine;
  } cases[] = {
      {"nothing reported: one status 10001", 1, 0x2, 0, {10001}, 0, 0, 0, 0},
      {"ready", 1, 0x1 | 0x2, 0x1, {10001}, 1, 0, 0, 0},
      {"bits 7 and 27", 1, 0x1, (1u << 7) | (1u << 27), {-254, 10003}, 0, 1, 1, 0},
      {"bit 22", 1, 0x1, (1u << 22) | 1, {10023}, 1, 0, 0, 1},
      {"alternate view keeps only -254", 0x80000001, 0x1, (1u << 7) | (1u << 27) | (1u << 22), {-254}, 0, 1, 1, 1},
      {"statuses from the word count as statuses", 1, 0x1 | 0x2, 1u << 27, {-254}, 0, 1, 1, 0},
  };
  // A new OwnedRecord for each row, so no node or flag carries over from the row before.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord info;
    // Copied to a local because the record refers to its status word through a pointer.
    const uint32_t word = c.word;
    List<PMEngineStatusItem> none({});
    // Fields in order: status word, fonts, emulations, an unused default, engine statuses.
    const PMStatusRecord record{&word, nullptr, nullptr, {}, none.get()};
    ASSERT_EQ(convert(c.type, &record, 'd', c.sections, info.info()), 1);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(codes_of(info.info()), c.codes);
    // The count field has to match the length of the linked list.
    EXPECT_EQ(info->cEngineStatus, c.codes.size());
    EXPECT_EQ(info->bReady, c.ready);
    EXPECT_EQ(info->bNotReady, c.not_ready);
    EXPECT_EQ(info->bNoResponse, c.no_response);
    EXPECT_EQ(info->bEngine, c.engine);
  }
}

TEST(DevdataMonitorStatus, EngineStatusItemsReplaceTheListAndSetTheErrorFlag) {
  OwnedRecord info;
  // Bit 27 is set, but sections is only 0x2 here. So bError below depends only on the items'
  // severities.
  const uint32_t word = 1u << 27;
  // Item fields: an unused first field, the code, the detail text and a severity.
  List<PMEngineStatusItem> statuses({
      {0, 40800, "paper jam", 2},
      {0, 40010, "toner empty", 3},
      {0, 12, nullptr, 1},
  });
  const PMStatusRecord record{&word, nullptr, nullptr, {}, statuses.get()};
  ASSERT_EQ(convert(1, &record, 'd', 0x2, info.info()), 1);
  // The same record converted twice still gives three nodes. The list is emptied before it is
  // rebuilt.
  ASSERT_EQ(convert(1, &record, 'd', 0x2, info.info()), 1);  // cleared, not doubled
  EXPECT_EQ(codes_of(info.info()), (std::vector<int32_t>{40800, 40010, 12}));
  EXPECT_STREQ(info->pEngineStatus->szDetail, "paper jam");
  EXPECT_EQ(info->bError, 1);

  // 400 characters: the stored detail keeps only the first 259 of them.
  const std::string long_detail(400, 'd');
  List<PMEngineStatusItem> quiet({{0, 40800, long_detail.c_str(), -2}});
  const PMStatusRecord record2{&word, nullptr, nullptr, {}, quiet.get()};
  ASSERT_EQ(convert(1, &record2, 'd', 0x2, info.info()), 1);
  // A lone severity of -2 turns bError back to 0. The flag is recomputed on each conversion, not
  // kept from the 1 above.
  EXPECT_EQ(info->bError, 0);
  EXPECT_EQ(std::string(info->pEngineStatus->szDetail), std::string(259, 'd'));

  // Severity -1 with an empty detail still sets bError to 1.
  List<PMEngineStatusItem> unknown_severity({{0, 40800, "", -1}});
  const PMStatusRecord record3{&word, nullptr, nullptr, {}, unknown_severity.get()};
  ASSERT_EQ(convert(1, &record3, 'd', 0x2, info.info()), 1);
  EXPECT_EQ(info->bError, 1);
}

TEST(DevdataMonitorStatus, EmulationsAndFonts) {
  OwnedRecord info;
  // Preset to 7 to show that converting emulations resets it to 0.
  info->dwEmulation = 7;
  // Emulation names map to ids: ZPDL 1, Adobe PostScript 3 gives 2, MELV 15, an unknown or null
  // name 0. A version is cut to 15 characters, and a null version is stored as "".
  List<PMEmulationItem> emulations({
      {nullptr, "1.05", "ZPDL"},
      {nullptr, "3010.104 with a long tail", "Adobe PostScript 3"},
      {nullptr, nullptr, "MELV"},
      {nullptr, "9", "Unknown"},
      {nullptr, "2", nullptr},
  });
  // Font lists carry names only; a null name still makes a node.
  List<PMFontItem> fonts({{"Mincho"}, {nullptr}});
  const PMStatusRecord record{nullptr, fonts.get(), emulations.get(), {}, nullptr};
  // Flag 0x4 selects the emulation list and 0x8 the font list, with no status flags.
  ASSERT_EQ(convert(1, &record, 'd', 0x4 | 0x8, info.info()), 1);
  EXPECT_EQ(ids_of(info->pLoadedEmul), (std::vector<int>{1, 2, 15, 0, 0}));
  EXPECT_EQ(info->cLoadedEmul, 5u);
  EXPECT_STREQ(info->pLoadedEmul->szVersion, "1.05");
  const auto *second = reinterpret_cast<const PatEmulationNode *>(info->pLoadedEmul->pNext);
  EXPECT_STREQ(second->szVersion, "3010.104 with a");
  EXPECT_STREQ(reinterpret_cast<const PatEmulationNode *>(second->pNext)->szVersion, "");
  // pMainProgVersion takes the ZPDL row's version, and pZPSVersion the PostScript row's version as
  // stored, already cut.
  EXPECT_STREQ(info->pMainProgVersion, "1.05");
  EXPECT_STREQ(info->pZPSVersion, "3010.104 with a");
  EXPECT_EQ(info->dwEmulation, 0u);
  EXPECT_EQ(ids_of(info->pLoadedFont), (std::vector<int>{0, 0}));  // font names have no codes in this build
  EXPECT_EQ(info->pEngineStatus, nullptr);                           // no status flags asked
}

// A list the monitor did not report leaves the record's list alone (the
// engine statuses aside, which their flag empties first).
TEST(DevdataMonitorStatus, UnreportedListsAndPointersAreNotRead) {
  // A count of -1 marks a list as not reported.
  PMList minus_one{-1, 0, nullptr};
  void *no_items = reinterpret_cast<void *>(UINTPTR_MAX);
  // Count 2, but the item array pointer is all ones.
  PMList all_ones_array{2, 0, reinterpret_cast<void **>(no_items)};
  // One null item pointer and one all-ones item pointer, in a list that is reported.
  void *items[] = {nullptr, no_items};
  PMList holes{2, 0, items};
  const PMList *all_ones_list = reinterpret_cast<const PMList *>(UINTPTR_MAX);
  const uint32_t *all_ones_word = reinterpret_cast<const uint32_t *>(UINTPTR_MAX);
  // Each of the four forms is passed at once as the font, emulation and engine status list, with
  // an all-ones status word.
  const PMList *lists[] = {&minus_one, &all_ones_array, all_ones_list, nullptr};
  for (const PMList *list : lists) {
    OwnedRecord info;
    // One emulation item used as both the font and the emulation list, so each count starts at 1.
    List<PMEmulationItem> before({{nullptr, "1", "ZPDL"}});
    const PMStatusRecord fill{nullptr, before.get(), before.get(), {}, nullptr};
    ASSERT_EQ(convert(1, &fill, 'd', 0x4 | 0x8, info.info()), 1);
    // Set after the fill so it can show the unreported emulation list leaves it alone.
    info->dwEmulation = 7;
    const PMStatusRecord record{all_ones_word, list, list, {}, list};
    // With all sections asked, the kept counts and the dwEmulation of 7 show the unreported lists
    // were skipped. The engine statuses were still emptied and hold only the default 10001.
    ASSERT_EQ(convert(1, &record, 'd', 0x1 | 0x2 | 0x4 | 0x8, info.info()), 1);
    EXPECT_EQ(info->cLoadedEmul, 1u);
    EXPECT_EQ(info->cLoadedFont, 1u);
    EXPECT_EQ(info->dwEmulation, 7u);
    EXPECT_EQ(codes_of(info.info()), (std::vector<int32_t>{10001}));
  }
  // Null and all-ones item pointers are skipped; the list is still rebuilt.
  OwnedRecord info;
  // Both item pointers in the holes list are skipped, so the emulation list ends empty (null). The
  // statuses again hold only 10001.
  const PMStatusRecord record{nullptr, &holes, &holes, {}, &holes};
  ASSERT_EQ(convert(1, &record, 'd', 0x2 | 0x4 | 0x8, info.info()), 1);
  EXPECT_EQ(info->pLoadedEmul, nullptr);
  EXPECT_EQ(codes_of(info.info()), (std::vector<int32_t>{10001}));
}

// ---- kind 'h' --------------------------------------------------------------

PMTrayItem tray(const char *name, uint32_t width, uint32_t length, uint32_t level = 0, uint32_t media = 0x1,
                uint32_t status = 0, const uint32_t *extended = nullptr) {
  // Defaults: level 0 (read as 100), media bit 0x1 (read as media 1), status 0 and no extended
  // media bits.
  PMTrayItem item{};
  item.pName = name;
  item.dwLevel = level;
  item.dwWidth = width;
  item.dwLength = length;
  item.dwMediaBits = media;
  item.pExtMediaBits = extended;
  item.dwStatus = status;
  return item;
}

// A single tray per row is converted and its one node checked. Worked sizes: 211x296 lies within 1
// mm of A4 (210x297) and gives paper 8, while 213x297 is 3 mm off and gives 2.
TEST(DevdataMonitorConfig, TrayItems) {
  // Extended bit 0x400 maps to media 17; bit 0x1 is not in that table and gives 0.
  const uint32_t extended = 0x400;
  const uint32_t extended_unknown = 0x1;
  // Ids come from the tray name: Tray 1 to 4 give 3 to 6, Bypass Tray 2, any other name or a null
  // or all-ones name 0.
  const struct {
    const char *name;
    PMTrayItem item;
    int id, paper, level, media;
    uint32_t status;
  } cases[] = {
      {"A4", tray("Tray 1", 210, 297), 3, 8, 100, 1, 0},
      {"A4 within 1 mm", tray("Tray 2", 211, 296), 4, 8, 100, 1, 0},
      {"3 mm off", tray("Tray 2", 213, 297), 4, 2, 100, 1, 0},
      {"width not reported", tray("Tray 3", kMinusOne, 297), 5, 260, 100, 1, 0},
      {"length not reported", tray("Tray 4", 210, kMinusOne), 6, 41, 100, 1, 0},
      {"paper mismatch bit wins, and is cleared", tray("Bypass Tray", 210, 297, 0, 0x1, 0x101), 2, 2, 100, 1, 0x1},
      {"status not reported", tray("Tray 1", 297, 420, 0, 0x1, kMinusOne), 3, 4, 100, 1, kMinusOne},
      {"unnamed tray", tray(nullptr, 210, 297), 0, 8, 100, 1, 0},
      {"all-ones name", tray(kAllOnes, 210, 297), 0, 8, 100, 1, 0},
      {"Tray 5 is not in the table", tray("Tray 5", 210, 297), 0, 8, 100, 1, 0},
      {"level not reported", tray("Tray 1", 210, 297, kMinusOne), 3, 8, 100, 1, 0},
      {"level bit 1 is empty", tray("Tray 1", 210, 297, 0x2 | 0x100), 3, 8, 0, 1, 0},
      {"level bit 4 is empty", tray("Tray 1", 210, 297, 0x10), 3, 8, 0, 1, 0},
      {"level bits 8 and 9", tray("Tray 1", 210, 297, 0x300), 3, 8, 10, 1, 0},
      {"level bit 9", tray("Tray 1", 210, 297, 0x200), 3, 8, 25, 1, 0},
      {"level bit 10", tray("Tray 1", 210, 297, 0x400), 3, 8, 50, 1, 0},
      {"level bit 11", tray("Tray 1", 210, 297, 0x800), 3, 8, 75, 1, 0},
      {"media bits 0x800", tray("Tray 1", 210, 297, 0, 0x800), 3, 8, 100, 3, 0},
      {"two media bits", tray("Tray 1", 210, 297, 0, 0x3), 3, 8, 100, 0, 0},
      {"media by name", tray("Tray 1", 210, 297, 0, kMinusOne), 3, 8, 100, 0, 0},
      {"extended media", tray("Tray 1", 210, 297, 0, 0x800000, 0, &extended), 3, 8, 100, 17, 0},
      {"extended media not in its table", tray("Tray 1", 210, 297, 0, 0x800000, 0, &extended_unknown), 3, 8, 100, 0,
       0},
      {"extended media not reported", tray("Tray 1", 210, 297, 0, 0x800000, 0, nullptr), 3, 8, 100, 0, 0},
      {"extended media all ones",
       tray("Tray 1", 210, 297, 0, 0x800000, 0, reinterpret_cast<const uint32_t *>(UINTPTR_MAX)), 3, 8, 100, 0, 0},
      {"postcard, first of its two rows", tray("Tray 1", 148, 100), 3, 34, 100, 1, 0},
      {"A6", tray("Tray 1", 105, 148), 3, 16, 100, 1, 0},
      {"A0 landscape", tray("Tray 1", 1189, 841), 3, 90, 100, 1, 0},
      {"no width, A0 length", tray("Tray 1", kMinusOne, 841), 3, 257, 100, 1, 0},
      {"width 0 does not pass for unreported", tray("Tray 1", 0, 297), 3, 2, 100, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord info;
    // Preset to 9 to show that converting trays resets it to 0.
    info->dwTray = 9;
    List<PMTrayItem> trays({c.item});
    // Fields in order: strings, detailed trays, bins, a default, options, a default, basic trays.
    const PMConfigRecord record{nullptr, trays.get(), nullptr, {}, nullptr, {}, nullptr};
    // Class 0x8000 pairs with kind 'h', and flag 0x2 selects the detailed trays.
    ASSERT_EQ(convert(0x8000, &record, 'h', 0x2, info.info()), 1);
    ASSERT_EQ(info->cTrayInfo, 1u);
    const PatTrayNode &node = *info->pTrayInfo;
    // Every tray node is 24 bytes.
    EXPECT_EQ(node.cbNode, 24u);
    EXPECT_EQ(node.wId, c.id);
    EXPECT_EQ(node.wPaperSize, c.paper);
    EXPECT_EQ(node.wLevel, c.level);
    EXPECT_EQ(node.wMedia, c.media);
    EXPECT_EQ(node.dwStatus, c.status);
    EXPECT_EQ(info->dwTray, 0u);
  }
}

TEST(DevdataMonitorConfig, BasicTraysFollowDetailedOnesAndKeepTheirStatus) {
  OwnedRecord info;
  List<PMTrayItem> detailed({tray("Tray 1", 210, 297), tray("Tray 2", 297, 420)});
  // The basic form has the same level, size, media and status fields, but no extended media
  // pointer.
  PMBasicTrayItem basic{};
  basic.pName = "Bypass Tray";
  basic.dwLevel = 0x400;
  basic.dwWidth = 148;
  basic.dwLength = 210;
  basic.dwMediaBits = 0x800000;  // the basic form has no extended bits
  // The paper-mismatch bit. A detailed tray loses it from dwStatus (0x101 becomes 0x1), but this
  // basic tray keeps 0x100.
  basic.dwStatus = 0x100;
  List<PMBasicTrayItem> basics({basic});
  const PMConfigRecord record{nullptr, detailed.get(), nullptr, {}, nullptr, {}, basics.get()};
  // Flag 0x400 appends the basic trays after the detailed ones, giving ids 3, 4 and then 2 for
  // Bypass Tray.
  ASSERT_EQ(convert(0x8000, &record, 'h', 0x2 | 0x400, info.info()), 1);
  ASSERT_EQ(convert(0x8000, &record, 'h', 0x2 | 0x400, info.info()), 1);  // emptied first
  EXPECT_EQ(ids_of(info->pTrayInfo), (std::vector<int>{3, 4, 2}));
  EXPECT_EQ(info->cTrayInfo, 3u);
  const auto *bypass = reinterpret_cast<const PatTrayNode *>(info->pTrayInfo->pNext->pNext);
  EXPECT_EQ(bypass->wPaperSize, 2);  // the paper-mismatch bit
  // Level bit 0x400 gives 50, as it does for detailed trays.
  EXPECT_EQ(bypass->wLevel, 50);
  EXPECT_EQ(bypass->wMedia, 0);
  EXPECT_EQ(bypass->dwStatus, 0x100u);

  // Unreported tray lists still empty the list when their flag asks.
  const PMConfigRecord nothing{nullptr, nullptr, nullptr, {}, nullptr, {}, nullptr};
  // Flag 0x400 alone, with no tray lists, still empties the trays converted above.
  ASSERT_EQ(convert(0x8000, &nothing, 'h', 0x400, info.info()), 1);
  EXPECT_EQ(info->pTrayInfo, nullptr);
  EXPECT_EQ(info->cTrayInfo, 0u);
}

TEST(DevdataMonitorConfig, StringsBinsAndOptions) {
  OwnedRecord info;
  // Preset to show that a reported memory size overwrites it.
  info->dwMemoryKB = 5;
  // Fields: model name, system version, memory in bytes, an unused field, maker name. 64 << 20 is
  // 67108864 bytes, which /1024 gives 65536 KB.
  const PMStringsItem strings{"Kestro Alpha", "2.10", 64u << 20, 0, "NORVE"};
  // Bin names give ids (Standard Tray 1, any other 255). A state of 0x1 gives wState 2, while 0
  // and kMinusOne give 0.
  List<PMBinItem> bins({{"Standard Tray", 0x1}, {"Finisher", 0x0}, {nullptr, kMinusOne}});
  // Option codes map to ids: 994 to 1, 995 to 3, 989 to 16, 992 to 105, 993 to 106, and anything
  // else to 0.
  List<PMOptionItem> options({{994}, {995}, {989}, {992}, {993}, {-1}, {12}});
  const PMConfigRecord record{&strings, nullptr, bins.get(), {}, options.get(), {}, nullptr};

  // A description from before is cleared.
  char *old_description = static_cast<char *>(GlobalAlloc(GPTR, 4));
  std::memcpy(old_description, "old", 4);
  info->pDescription = old_description;
  // Flags: 0x1 strings, 0x4 bins, 0x40 options.
  ASSERT_EQ(convert(0x8000, &record, 'h', 0x1 | 0x4 | 0x40, info.info()), 1);
  EXPECT_STREQ(info->pModelName, "Kestro Alpha");
  EXPECT_EQ(info->bModelId, 255);  // the model-name table has only its end row
  EXPECT_STREQ(info->pSYSVersion, "2.10");
  EXPECT_STREQ(info->pMakerName, "NORVE");
  EXPECT_EQ(info->pDescription, nullptr);
  EXPECT_EQ(info->dwMemoryKB, 65536u);
  EXPECT_EQ(ids_of(info->pOutBinInfo), (std::vector<int>{1, 255, 255}));
  EXPECT_EQ(info->pOutBinInfo->wState, 2);
  EXPECT_EQ(reinterpret_cast<const PatBinNode *>(info->pOutBinInfo->pNext)->wState, 0);
  EXPECT_EQ(reinterpret_cast<const PatBinNode *>(info->pOutBinInfo->pNext->pNext)->wState, 0);
  EXPECT_EQ(info->dwOutBin, 255u);
  EXPECT_EQ(ids_of(info->pDeviceInfo), (std::vector<int>{1, 3, 16, 105, 106, 0, 0}));
  EXPECT_EQ(info->cDeviceInfo, 7u);

  // Memory not reported keeps the old value; absent texts clear theirs.
  const PMStringsItem sparse{nullptr, kAllOnes, kMinusOne, 0, nullptr};
  const PMConfigRecord record2{&sparse, nullptr, nullptr, {}, nullptr, {}, nullptr};
  ASSERT_EQ(convert(0x8000, &record2, 'h', 0x1, info.info()), 1);
  EXPECT_EQ(info->pModelName, nullptr);
  EXPECT_EQ(info->pSYSVersion, nullptr);
  EXPECT_EQ(info->bModelId, 255);
  EXPECT_EQ(info->dwMemoryKB, 65536u);
  EXPECT_EQ(info->cOutBinInfo, 3u);  // not asked for: kept
}

// ---- kind 'i' --------------------------------------------------------------

PMMediaItem media(const char *name, uint32_t value, int32_t base, uint32_t bits, const uint32_t *extended = nullptr,
                  const uint32_t *custom = nullptr) {
  // lBase is a 1-based index into the same media list; pCustomBits selects the custom media id.
  PMMediaItem item{};
  item.pName = name;
  item.dwValue = value;
  item.lBase = base;
  item.dwMediaBits = bits;
  item.pExtMediaBits = extended;
  item.pCustomBits = custom;
  return item;
}

// Only items whose media bits are exactly 0x1000000 become custom media nodes, four per conversion
// here. "Not custom" (0x1000001) and the plain items are skipped.
TEST(DevdataMonitorMedia, CustomMediaAreAppended) {
  const uint32_t glossy_extended = 0x1000;  // 36
  // Custom bit 0x1 gives id 100 and 0x8 gives 103. Bit 0x100, like a null pointer, gives 0.
  const uint32_t custom0 = 0x1, custom3 = 0x8, custom_unknown = 0x100;
  const std::string long_name(300, 'n');
  List<PMMediaItem> items({
      media("Plain", 0, 0, 0x1),
      media("Envelope", 0, 0, 0x800000, &glossy_extended),
      media("My thick", 120, 1, 0x1000000, nullptr, &custom0),
      media("My envelope", 7, 2, 0x1000000, nullptr, &custom3),
      media(long_name.c_str(), 0, 9, 0x1000000, nullptr, &custom_unknown),  // base out of range
      media("No base", 0, 0, 0x1000000, nullptr, nullptr),
      media("Not custom", 0, 1, 0x1000001, nullptr, &custom0),
  });
  OwnedRecord info;
  // Kind 'i' takes a bare PMList of media items, and no section flags.
  ASSERT_EQ(convert(0x8000, items.get(), 'i', 0, info.info()), 1);
  ASSERT_EQ(convert(0x8000, items.get(), 'i', 0, info.info()), 1);  // appended, not cleared
  EXPECT_EQ(ids_of(info->pCustomMediaInfo), (std::vector<int>{100, 103, 0, 0, 100, 103, 0, 0}));
  EXPECT_EQ(info->cCustomMediaInfo, 8u);
  const PatCustomMediaNode *node = info->pCustomMediaInfo;
  EXPECT_EQ(node->cbNode, 280u);
  // lBase 1 picks "Plain", whose bit 0x1 gives media 1.
  EXPECT_EQ(node->wBaseMedia, 1);
  EXPECT_EQ(node->dwValue, 120u);
  EXPECT_STREQ(node->szName, "My thick");
  node = reinterpret_cast<const PatCustomMediaNode *>(node->pNext);
  // lBase 2 picks "Envelope", whose extended bit 0x1000 gives 36.
  EXPECT_EQ(node->wBaseMedia, 36);  // the base item's extended bits
  EXPECT_EQ(node->dwValue, 7u);
  node = reinterpret_cast<const PatCustomMediaNode *>(node->pNext);
  // lBase 9 is past the seven items, so the base is 0.
  EXPECT_EQ(node->wBaseMedia, 0);
  // The 300-character name is cut to 255 characters in a 280-byte node.
  EXPECT_EQ(std::string(node->szName), std::string(255, 'n'));

  PMList unreported{-1, 0, nullptr};
  // An unreported list (count -1) leaves the eight nodes in place.
  ASSERT_EQ(convert(0x8000, &unreported, 'i', 0, info.info()), 1);
  EXPECT_EQ(info->cCustomMediaInfo, 8u);
}

// ---- refusals and failures -------------------------------------------------

TEST(DevdataMonitor, RefusesWrongPairsAndRecords) {
  const uint32_t word = 1;
  const PMStatusRecord status{&word, nullptr, nullptr, {}, nullptr};
  // The number is the size given to the PrnInfoEx record: 912 bytes is refused, 913 is accepted.
  OwnedRecord info, small(912), enough(913);
  const struct {
    const char *name;
    uint32_t type;
    const void *record;
    char kind;
    PrnInfoEx *info;
  } refused[] = {
      {"kind h with class 1", 1, &status, 'h', info.info()},
      {"kind i with class 1", 1, &status, 'i', info.info()},
      {"kind d with class 0x8000", 0x8000, &status, 'd', info.info()},
      {"kind x", 1, &status, 'x', info.info()},
      {"class 2", 2, &status, 'd', info.info()},
      {"record of 912 bytes", 1, &status, 'd', small.info()},
      {"null record", 1, nullptr, 'd', info.info()},
      {"all-ones status record", 1, kAllOnes, 'd', info.info()},
      {"all-ones media list", 0x8000, kAllOnes, 'i', info.info()},
      {"null PrnInfoEx", 1, &status, 'd', nullptr},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(c.name);
    // Set before each call so any write by a refused conversion would show.
    info->bReady = 9;
    // Every section flag is asked. A refusal still has to write nothing, return 0 and set error
    // 87.
    EXPECT_EQ(convert(c.type, c.record, c.kind, 0xFFFFFFFF, c.info), 0);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(info->bReady, 9);  // untouched
    EXPECT_EQ(info->pEngineStatus, nullptr);
  }
  // Class 0x80000001 also pairs with kind 'd', and 913 bytes is large enough.
  EXPECT_EQ(convert(0x80000001, &status, 'd', 0x1, enough.info()), 1);
  EXPECT_EQ(GetLastError(), 0u);
}

TEST(DevdataMonitor, AllocationFailuresStopWithTheirErrors) {
  // Two trays, so the second allocation fails on the second tray node.
  List<PMTrayItem> trays({tray("Tray 1", 210, 297), tray("Tray 2", 210, 297)});
  List<PMBinItem> bins({{"Standard Tray", 0}});
  List<PMEmulationItem> emulations({{nullptr, "1.0", "ZPDL"}});
  const PMConfigRecord config{nullptr, trays.get(), bins.get(), {}, nullptr, {}, nullptr};
  const PMStatusRecord status{nullptr, nullptr, emulations.get(), {}, nullptr};
  const struct {
    const char *name;
    uint32_t type;
    const void *record;
    char kind;
    uint32_t sections;
    LONG fail_at;
    uint32_t error;
    uint32_t nodes_kept;
  } cases[] = {
      {"second tray node", 0x8000, &config, 'h', 0x2, 2, 87, 1},
      {"bin node", 0x8000, &config, 'h', 0x4, 1, 8, 0},
      {"emulation node", 1, &status, 'd', 0x4, 1, 8, 0},
      {"main program version text", 1, &status, 'd', 0x4, 2, 8, 1},
      {"status 10001", 1, &status, 'd', 0x2, 1, 8, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord info;
    // The fail_at-th allocation from here on fails; passing 0 turns failing off again.
    PlatTestFailAllocation(c.fail_at, FALSE);
    EXPECT_EQ(convert(c.type, c.record, c.kind, c.sections, info.info()), 0);
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(GetLastError(), c.error);
    // The sum of the four counts is how many nodes stayed in the record after the failure. The
    // second-tray row keeps the first tray and reports 87, not 8.
    EXPECT_EQ(info->cTrayInfo + info->cOutBinInfo + info->cLoadedEmul + info->cEngineStatus, c.nodes_kept);
  }
}

}  // namespace

namespace {

// Every allocation of a conversion fails in turn: each run ends with its
// error or succeeds, and what it added is freed with the record.
TEST(DevdataMonitor, EachAllocationFailingInTurnLeaksNothing) {
  const PMStringsItem strings{"Kestro Alpha", "2.10", 64u << 20, 0, "NORVE"};
  List<PMTrayItem> trays({tray("Tray 1", 210, 297), tray("Tray 2", 297, 420)});
  List<PMBinItem> bins({{"Standard Tray", 1}});
  List<PMOptionItem> options({{994}, {995}});
  const PMConfigRecord config{&strings, trays.get(), bins.get(), {}, options.get(), {}, nullptr};
  List<PMEmulationItem> emulations({{nullptr, "1.0", "ZPDL"}, {nullptr, "3.0", "Adobe PostScript 3"}});
  List<PMEngineStatusItem> statuses({{0, 40800, "jam", 3}});
  // Bits 27 and 7 give engine statuses from the word as well as the one item.
  const uint32_t word = (1u << 27) | (1u << 7);
  const PMStatusRecord status{&word, nullptr, emulations.get(), {}, statuses.get()};
  const struct {
    uint32_t type;
    const void *record;
    char kind;
  } conversions[] = {{0x8000, &config, 'h'}, {1, &status, 'd'}};
  for (const auto &c : conversions) {
    SCOPED_TRACE(c.kind);
    // Counted in its own scope, so the record and its nodes are freed before the failing runs
    // start.
    LONG allocations = 0;
    {
      OwnedRecord info;
      const LONG before = PlatTestAllocationCount();
      ASSERT_EQ(convert(c.type, c.record, c.kind, 0xFFFFFFFF, info.info()), 1);
      allocations = PlatTestAllocationCount() - before;
    }
    // More than five allocations, so the loop below fails at several different points.
    ASSERT_GT(allocations, 5);
    for (LONG n = 1; n <= allocations; ++n) {
      OwnedRecord info;
      // Taken after the record exists. Equal counts after release show no block made by the
      // conversion is left over.
      const LONG live = PlatTestLiveBlocks();
      PlatTestFailAllocation(n, FALSE);
      // Texts other than the emulations' are kept null when they cannot be
      // stored; every node lost ends the conversion with its error.
      if (convert(c.type, c.record, c.kind, 0xFFFFFFFF, info.info()) == 0) {
        // Each failure has to report either 8 or 87.
        EXPECT_TRUE(GetLastError() == 8 || GetLastError() == 87) << n;
      }
      PlatTestFailAllocation(0, FALSE);
      // Frees whatever the conversion added, whether it ended early or not.
      info.release();
      EXPECT_EQ(PlatTestLiveBlocks(), live) << n;
    }
  }
}

}  // namespace

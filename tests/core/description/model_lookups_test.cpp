// The lookup tables of the model database as the generated data gives
// them, through the library's look-ups.
#include "core/model_lookups.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/model_database.hpp"
#include "core/model_tables.hpp"

namespace {

// Reads the model database's generated lookup tables through their accessors and checks row
// counts, chosen rows and mapping results, with no state shared between tests. Tables that end in
// a sentinel row (id, code, tray or stringId 0, or kLanguageEnd) are counted by scanning up to
// that row, which is never counted. Code maps are queried through CfgMapDeviceCode, where 0 means
// the code is not in the map. Fixed id lists are compared as sets built by two helpers, so order
// and repeats in a list never affect a result.
std::set<uint32_t> FixedIds(int n) {
  // A null row, from a list number out of range, leaves the loop at once and gives an empty set.
  const FixedIdListRow *row = CfgGetFixedIdList(n);
  std::set<uint32_t> ids;
  for (uint32_t i = 0; row && i < row->count; ++i) ids.insert(row->ids[i]);
  return ids;
}

std::set<uint32_t> IdRun(uint32_t first, uint32_t last) {
  std::set<uint32_t> ids;
  // Both ends are included, so IdRun(10014, 10045) holds 32 ids, and a first above last gives an
  // empty set.
  for (uint32_t id = first; id <= last; ++id) ids.insert(id);
  return ids;
}

TEST(ModelLookups, ResolutionsReplyCodesAndDeviceMaps) {
  const ResolutionRow *resolution = CfgGetResolutionTable();
  int rows = 0;
  // The row with id 0 ends the table, so rows counts only the real rows, 15 of them.
  for (; resolution[rows].id != 0; ++rows) {
    if (resolution[rows].id == 4) {
      EXPECT_EQ(resolution[rows].x, 1200);
      EXPECT_EQ(resolution[rows].y, 1200);
    }
    // Every resolution row, not only id 4, has the same x and y.
    EXPECT_EQ(resolution[rows].x, resolution[rows].y);
  }
  EXPECT_EQ(rows, 15);

  struct Case {
    const char *map;
    const CodeMapRow *rows;
    uint32_t code, value;
  };
  // Each case gives the map, the device code and the value expected: 0 for a code the map lacks,
  // as reply code 2 or tray key 99 show. Letter code 22 is found only in the second paper map, and
  // the override map answers 0 even for a key the field map knows.
  const Case cases[] = {
      {"reply 106", CfgGetReplyCodeItemMap(), 106, 10023},
      {"reply 105", CfgGetReplyCodeItemMap(), 105, 10023},
      {"reply 16", CfgGetReplyCodeItemMap(), 16, 10021},
      {"reply unknown", CfgGetReplyCodeItemMap(), 2, 0},
      {"Letter upright", CfgGetPaperSizeCodeMap(), 23, 1},
      {"Letter rotated", CfgGetPaperSizeCodeMap2(), 22, 1},
      {"rotated only", CfgGetPaperSizeCodeMap(), 22, 0},
      {"no paper", CfgGetPaperSizeCodeMap(), 0, kCodeMapNone},
      {"media 6", CfgGetMediaTypeCodeMap(), 6, 257},
      {"media 115", CfgGetMediaTypeCodeMap(), 115, 1040},
      {"tray key 3 field", CfgGetTrayFieldCodeMap(), 3, 10111},
      {"tray key 12 shares tray 2", CfgGetTrayPaperCodeMap(), 12, 10176},
      {"tray key 70 lock", CfgGetTrayLockCodeMap(), 70, 10252},
      {"tray key 101 bin", CfgGetTrayNumberCodeMap(), 101, 286},
      {"tray key unknown", CfgGetTrayNumberCodeMap(), 99, 0},
      {"override is empty", CfgGetTrayFieldCodeOverride(), 3, 0},
  };
  // The map name streamed on failure says which case broke.
  for (const Case &c : cases) EXPECT_EQ(CfgMapDeviceCode(c.rows, c.code), c.value) << c.map;
  // The first paper row carries kCodeMapNone, the same value code 0 maps to in the "no paper"
  // case.
  EXPECT_EQ(CfgGetPaperSizeCodeMap()[0].value, kCodeMapNone);
  EXPECT_EQ(melv::model::kPaperSizeCodeMapCount, 62);
  EXPECT_EQ(melv::model::kPaperSizeCodeMap2Count, 35);
  EXPECT_EQ(melv::model::kTrayFieldCodeMapCount, 13);
  // A null map gives 0 instead of being read.
  EXPECT_EQ(CfgMapDeviceCode(nullptr, 1), 0u);

  const uint32_t listed[] = {132, 133, 134, 142, 137, 138, 12, 145};
  for (uint32_t code : listed) EXPECT_EQ(CfgIsListedOptionCode(code), 1) << code;
  // Code 105 is a reply code but not a listed option code.
  EXPECT_EQ(CfgIsListedOptionCode(105), 0);
}

TEST(ModelLookups, LockPairs) {
  // One slot per item id 0 to 11976; the bound check below skips any item past the end, so a large
  // item cannot index out of range.
  std::vector<std::vector<uint32_t>> codesOf(11977);
  std::set<uint32_t> codes;
  int rows = 0;
  // The pair with code 0 ends the table and is not counted.
  for (const LockCodePair *pair = CfgGetLockPairTable(); pair->code != 0; ++pair, ++rows) {
    codes.insert(pair->code);
    if (pair->item < codesOf.size()) codesOf[pair->item].push_back(pair->code);
    if (pair->code == 10083) {
      EXPECT_EQ(pair->item, 118);
    }
    if (pair->code == 11414) {
      EXPECT_EQ(pair->item, 10001);
    }
  }
  EXPECT_EQ(rows, 1976);
  // 1976 distinct codes over 1976 rows means no code appears twice.
  EXPECT_EQ(codes.size(), 1976u);
  EXPECT_EQ(*codes.begin(), 10000u);
  // Codes 10000 to 11976 span 1977 values but only 1976 are present, so exactly one is missing,
  // and the next check names it: 11922.
  EXPECT_EQ(*codes.rbegin(), 11976u);
  EXPECT_EQ(codes.count(11922), 0u);
  // The codes of an item keep table order, so these vectors are compared in that order.
  EXPECT_EQ(codesOf[31], (std::vector<uint32_t>{11910, 11912}));
  EXPECT_EQ(codesOf[32], (std::vector<uint32_t>{11911, 11913}));
  EXPECT_EQ(codesOf[33].size(), 1u);
  // An item may have no lock code at all.
  EXPECT_TRUE(codesOf[940].empty());
}

TEST(ModelLookups, FixedIdLists) {
  // List 7 is two runs of 64 ids each, 10046-10109 and 10290-10353, with 10110 between them.
  std::set<uint32_t> seven = IdRun(10046, 10109);
  for (uint32_t id : IdRun(10290, 10353)) seven.insert(id);
  EXPECT_EQ(FixedIds(7), seven);
  EXPECT_EQ(FixedIds(7).count(10110), 0u);
  EXPECT_EQ(FixedIds(0), (std::set<uint32_t>{1, 17, 20}));
  EXPECT_EQ(FixedIds(6), IdRun(10014, 10045));
  EXPECT_EQ(FixedIds(8), IdRun(10111, 10174));
  EXPECT_EQ(FixedIds(12), (std::set<uint32_t>{20}));
  // List numbers are valid only from 0 to 12; 13 and -1 both give null.
  EXPECT_EQ(CfgGetFixedIdList(13), nullptr);
  EXPECT_EQ(CfgGetFixedIdList(-1), nullptr);
  EXPECT_EQ(CfgGetFixedIdList(5)->marker, kFixedIdListMarker);
  // Membership is asked per list: 10355 is in list 5, 10012 is not, and list 13 answers 0 for any
  // id.
  EXPECT_EQ(CfgIsInFixedIdList(5, 10355), 1);
  EXPECT_EQ(CfgIsInFixedIdList(5, 10012), 0);
  EXPECT_EQ(CfgIsInFixedIdList(13, 20), 0);
  int count = 0;
  // The table reports 14 rows, one more than the valid lists: row 13 is an empty end row with
  // count 0 and no ids.
  const FixedIdListRow *table = CfgGetFixedIdListTable(&count);
  EXPECT_EQ(count, 14);
  EXPECT_EQ(table[13].count, 0u);
  EXPECT_EQ(table[13].ids, nullptr);
}

TEST(ModelLookups, ValueLists) {
  // A value list answers 1 only for an exact member: 600 is on list 38, 601 is not.
  EXPECT_EQ(CfgIsInValueList(38, 600), 1);
  EXPECT_EQ(CfgIsInValueList(38, 601), 0);
  EXPECT_EQ(CfgIsInValueList(54, 257), 1);  // taken from the media option list
  EXPECT_EQ(CfgIsInValueList(40, 0), 0);    // no list
  EXPECT_EQ(CfgFindValueList(40), nullptr);
  // A null list holds no value.
  EXPECT_EQ(CfgIsValueInList(nullptr, 0), 0);
  // Items are compared in 16 bits.
  ASSERT_NE(CfgFindValueList(171), nullptr);
  EXPECT_EQ(CfgFindValueList(171)->item, 171u);
  // Every listed resolver finds its list, and its default is on it.
  int count = 0;
  // Only records with the listed resolver are checked here, each with its item cast to 16 bits as
  // the lookup takes it.
  const ItemFallbackRecord *records = CfgGetItemFallbackTable(&count);
  for (int i = 0; i < count; ++i) {
    if (records[i].resolver != kFallbackListed) continue;
    EXPECT_EQ(CfgIsInValueList(static_cast<uint16_t>(records[i].item), records[i].parameter), 1) << records[i].item;
  }
}

TEST(ModelLookups, FallbackRecords) {
  int count = 0;
  const ItemFallbackRecord *records = CfgGetItemFallbackTable(&count);
  // 581 ids from 35 to 615, plus 647, plus 18 ids from 679 to 696 give the 600 records, in that
  // order.
  ASSERT_EQ(count, 600);
  std::vector<uint32_t> ids;
  for (int i = 0; i < count; ++i) ids.push_back(records[i].item);
  std::vector<uint32_t> expected;
  for (uint32_t id = 35; id <= 615; ++id) expected.push_back(id);
  expected.push_back(647);
  for (uint32_t id = 679; id <= 696; ++id) expected.push_back(id);
  EXPECT_EQ(ids, expected);
  // Maps an item id to its record index, good only for ids in the expected list: 615 lands at 580,
  // 647 at 581, 679 at 582 and 696 at 599, the last record.
  auto record = [&](uint32_t item) { return records[item <= 615 ? item - 35 : item == 647 ? 581 : item - 679 + 582]; };
  struct Case {
    uint32_t item;
    FallbackResolver resolver;
    uint32_t parameter;
    int32_t low, high;
  };
  // Only the range resolvers carry a low and high bound; the signed range may go below zero, as
  // -50 for item 138 shows.
  const Case cases[] = {
      {233, kFallbackSetDefault, 16, 0, 0}, {61, kFallbackSetDefault, 1, 0, 0},
      {137, kFallbackListed, 257, 0, 0},    {171, kFallbackListed, 0, 0, 0},
      {89, kFallbackRange, 100, 20, 400},   {138, kFallbackSignedRange, 0, -50, 50},
      {399, kFallbackSignedRange, 5, 1, 9}, {35, kFallbackMachineId, 90, 0, 0},
      {38, kFallbackResolution, 600, 0, 0}, {46, kFallbackOutputPaper, 1024, 0, 0},
      {125, kFallbackBin, 7, 0, 0},         {170, kFallbackLanguage, 0, 0, 0},
      {202, kFallbackKeep, 0, 0, 0},        {118, kFallbackNothing, 0, 0, 0},
      {40, kFallbackNoResolver, 0, 0, 0},   {696, kFallbackSetDefault, 0, 0, 0},
  };
  for (const Case &c : cases) {
    const ItemFallbackRecord &r = record(c.item);
    EXPECT_EQ(r.item, c.item);
    EXPECT_EQ(r.resolver, c.resolver) << c.item;
    EXPECT_EQ(r.parameter, c.parameter) << c.item;
    EXPECT_EQ(r.low, c.low) << c.item;
    EXPECT_EQ(r.high, c.high) << c.item;
  }
}

TEST(ModelLookups, LanguagesCustomMediaLimitsAndPostFormat) {
  const LanguageRow *language = CfgGetLanguageTable();
  int rows = 0;
  // The empty body only counts rows up to the kLanguageEnd row.
  for (; language[rows].index != kLanguageEnd; ++rows) {
  }
  EXPECT_EQ(rows, 19);
  EXPECT_EQ(std::u16string(language[0].code), u"jp");
  EXPECT_EQ(language[0].primary, 0x11);
  EXPECT_EQ(language[0].script, 9);
  // The index field does not follow row position: row 15 holds index 16 and row 18 holds index 15.
  EXPECT_EQ(language[15].index, 16);
  EXPECT_EQ(language[15].sublanguage, 2);
  EXPECT_EQ(language[18].index, 15);
  EXPECT_EQ(std::u16string(language[18].code), u"ru");
  EXPECT_EQ(language[1].script, 1);

  const CustomMediaRow *media = CfgGetCustomMediaTable();
  // Each field of row n is an offset plus n; for n = 1 that gives string 13708 and items 1496,
  // 1512 and 1528.
  for (int n = 1; n <= 16; ++n) {
    const CustomMediaRow &row = media[n - 1];
    EXPECT_EQ(row.number, n);
    EXPECT_EQ(row.nameStringId, 13707 + n);
    EXPECT_EQ(row.quotItem, 1495 + n);
    EXPECT_EQ(row.nameItem, 1511 + n);
    EXPECT_EQ(row.charSetItem, 1527 + n);
  }
  // Row 16, after the sixteen media, has number 0 and ends the table.
  EXPECT_EQ(media[16].number, 0);

  const FreeSizeLimitRow *limit = CfgGetFreeSizeLimitTable();
  rows = 0;
  // The tray 0 row ends the table; every row before it has platform 3.
  for (; limit[rows].tray != 0; ++rows) EXPECT_EQ(limit[rows].platform, 3);
  EXPECT_EQ(rows, 10);
  EXPECT_EQ(limit[8].tray, 4);
  EXPECT_EQ(limit[8].orientation, 1);
  EXPECT_EQ(limit[8].metricLengthMax, 59528);
  EXPECT_EQ(limit[8].metricLengthMin, 6992);
  EXPECT_EQ(limit[8].inchLengthMax, 59520);
  EXPECT_EQ(limit[8].inchWidthMin, 3024);

  const PostFormatEntry *post = CfgGetPostFormatTable();
  // Seven counters assume every kind is below 7; kinds 1, 2, 4 and 6 hold 73 of the 79 rows,
  // leaving 6 for kinds 0, 3 and 5.
  int perKind[7] = {};
  rows = 0;
  for (; post[rows].stringId != 0; ++rows) ++perKind[post[rows].kind];
  EXPECT_EQ(rows, 79);
  EXPECT_EQ(perKind[1], 27);
  EXPECT_EQ(perKind[2], 14);
  EXPECT_EQ(perKind[4], 16);
  EXPECT_EQ(perKind[6], 16);
  for (int i = 0; i < rows; ++i) {
    if (post[i].stringId == 821) {
      EXPECT_EQ(post[i].item, 1461);
    }
    if (post[i].stringId == 13723) {
      EXPECT_EQ(post[i].item, 1527);
    }
    if (post[i].stringId == 752) {
      // String 752 is a post-format entry tied to no item.
      EXPECT_EQ(post[i].item, 0);
    }
  }
}

TEST(ModelLookups, ModelFlagsAndFixedAnswers) {
  // The model flags table is read with a null first argument and holds a single row, so index 1 is
  // already past its end.
  EXPECT_EQ(CfgGetModelFlagsRowCount(nullptr), 1);
  const ModelFlagsRow *row = CfgGetModelFlagsRow(nullptr, 0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::u16string(row->driverName), u"VARNEL strata 720N");
  EXPECT_EQ(row->flags, kModelFlagCustomMedia);
  EXPECT_EQ(row->word[0], 3);
  EXPECT_EQ(row->word[1], 5);
  EXPECT_EQ(row->word[2], 1);
  EXPECT_EQ(row->word[3], 0);
  EXPECT_EQ(CfgGetModelFlagsRow(nullptr, 1), nullptr);
  // The name must match in full: a name one character shorter or longer finds nothing, and a null
  // name finds nothing.
  EXPECT_EQ(CfgFindModelFlagsRow(nullptr, u"VARNEL strata 720N"), row);
  EXPECT_EQ(CfgFindModelFlagsRow(nullptr, u"VARNEL strata 720"), nullptr);
  EXPECT_EQ(CfgFindModelFlagsRow(nullptr, u"VARNEL strata 720NX"), nullptr);
  EXPECT_EQ(CfgFindModelFlagsRow(nullptr, nullptr), nullptr);

  EXPECT_EQ(CfgIsJobControlBuild(), 1);
  // Selectors 0 to 5 are on and 6 is off.
  for (uint32_t selector = 0; selector <= 5; ++selector) EXPECT_EQ(CfgIsFeatureEnabled(selector), 1);
  EXPECT_EQ(CfgIsFeatureEnabled(6), 0);
  EXPECT_EQ(CfgReturnZero(), 0);
  EXPECT_EQ(CfgGetModelLimitRecord(), nullptr);
  const uint32_t *keys = CfgGetModelKeyList();
  // The key list is a separator followed at once by the 0 end, so it names no keys.
  EXPECT_EQ(keys[0], kModelKeySeparator);
  EXPECT_EQ(keys[1], 0u);
}

TEST(ModelLookups, ItemSets) {
  int preset = 0, quality = 0, stamp = 0;
  int count = 0;
  const ItemDescriptor *items = CfgGetItemTemplates(&count);
  // Counts the templates carrying each state bit; no template may carry the change or fifth bits.
  for (int i = 0; i < count; ++i) {
    preset += (items[i].state & kStatePresetMask) != 0;
    quality += (items[i].state & kStateQualityMask) != 0;
    stamp += (items[i].state & kStateStampMask) != 0;
    EXPECT_EQ(items[i].state & (kStateChangeMask | kStateFifthMask), 0) << items[i].id;
  }
  EXPECT_EQ(preset, 112);
  EXPECT_EQ(quality, 28);
  EXPECT_EQ(stamp, 26);
  // Assumes the template for id n sits at index n - 1, which holds for the ids read below.
  auto state = [&](uint16_t id) { return items[id - 1].state; };
  EXPECT_EQ(state(118), 0x4 | 0x40);  // kdmWmID: preset and stamp
  EXPECT_EQ(state(13), 0x4);
  EXPECT_EQ(state(152), 0x10);
  EXPECT_EQ(state(929), 0x40);
  EXPECT_EQ(state(1022), 0);  // joins the stamp set only for a stamp transfer
}

}  // namespace

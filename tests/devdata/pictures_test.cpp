// Choosing the layers of a status picture: the model type, the installed
// units, the statuses and the view decide which layers are drawn, where,
// in which order and how.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "devdata/devdata.h"
#include "picture_layers.hpp"
#include "picture_set.hpp"
#include "picture_tables.hpp"
#include "plat/memory.h"
#include "plat/testing.h"
#include "record_owner.hpp"

namespace {

using devdata_test::add_option;
using devdata_test::add_status;
using devdata_test::OwnedRecord;

// "NAME x,y rop number", rop as copy, and or or.
std::string describe(const PictureLayer &layer) {
  // Any dwRop other than the three named values prints as "?". Layers that PatAddLayer has put in
  // a list but that have not been sorted print that way in the list test below.
  const char *rop = layer.dwRop == PAT_ROP_COPY  ? "copy"
                    : layer.dwRop == PAT_ROP_AND ? "and"
                    : layer.dwRop == PAT_ROP_OR  ? "or"
                                                 : "?";
  // 96 bytes hold a 31-character name, two coordinates, the rop word and the number. snprintf cuts
  // anything longer instead of overrunning.
  char text[96];
  std::snprintf(text, sizeof text, "%s %d,%d %s %d", layer.szName, layer.x, layer.y, rop, layer.lLayer);
  return text;
}

// A masked layer as the two entries it is drawn with.
std::vector<std::string> masked(const std::string &name, const std::string &at, int number) {
  const std::string tail = " " + at + " ";
  return {name + "_B" + tail + "and " + std::to_string(number), name + tail + "or " + std::to_string(number)};
}

// Joins the groups in the order given, so an expected list reads in drawing order.
std::vector<std::string> layers(std::initializer_list<std::vector<std::string>> groups) {
  std::vector<std::string> all;
  for (const auto &group : groups) all.insert(all.end(), group.begin(), group.end());
  return all;
}

// A base picture: one entry at the origin, drawn with copy, number 1.
std::vector<std::string> copied(const std::string &name) { return {name + " 0,0 copy 1"}; }

// Builds the set for the record and checks its shape: one picture, 24-byte picture records and
// 48-byte layer records. It describes each layer in array order and then disposes of the set.
std::vector<std::string> picture_of(uint32_t device_type, const PrnInfoEx &record) {
  BitmapInfoSet *set = nullptr;
  // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions that return void.
  EXPECT_EQ(PatCreatePictureSet(device_type, record, &set), 0u);
  // A null set returns a marker entry, so the case fails with a readable difference instead of
  // dereferencing null.
  if (set == nullptr) return {"(no set)"};
  EXPECT_EQ(set->bKind, PAT_KIND_PICTURE_SET);
  EXPECT_EQ(set->cPictures, 1u);
  EXPECT_EQ(set->cbPicture, 24u);
  const BitmapInfo &picture = set->pPictures[0];
  EXPECT_EQ(picture.bKind, PAT_KIND_PICTURE);
  EXPECT_EQ(picture.cbLayer, 48u);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < picture.cLayers; ++i) out.push_back(describe(picture.pLayers[i]));
  // Each layer was already turned into a string, so the block can go before the result is
  // returned.
  EXPECT_EQ(PatDisposePictureBlock(set), 0u);
  return out;
}

// Only kType2 picks the type-2 bodies. The "Kestro Omega" case shows that any other model name
// falls back to type 1.
constexpr const char *kType1 = "Kestro Alpha";
constexpr const char *kType2 = "Kestro Gamma";

// Each case sets model, options, statuses and the no-response flag, and gives the device type. Per
// the cases, the high bit 0x80000000 adds the caution layer to the alternate view, and 0x8000
// gives no layers at all.
TEST(DevdataPictures, LayersByModelUnitsAndStatuses) {
  const struct {
    const char *name;
    const char *model;
    std::vector<uint16_t> options;
    std::vector<int32_t> statuses;
    bool no_response;
    uint32_t device_type;
    std::vector<std::string> expected;
  } cases[] = {
      {"type 1 base, paper feed unit 1, ready", kType1, {105}, {10001}, false, 1,
       layers({copied("BM_BASE_1"), masked("BM_BANK_1A", "0,0", 10)})},
      {"type 2 base, same state", kType2, {105}, {10001}, false, 1,
       layers({copied("BM_BASE_2"), masked("BM_BANK_2A", "0,0", 30)})},
      {"an unknown model is type 1", "Kestro Omega", {105}, {10001}, false, 1,
       layers({copied("BM_BASE_1"), masked("BM_BANK_1A", "0,0", 10)})},
      {"type 1, both banks, tray 3 empty (pattern 414yy)", kType1, {105, 106}, {41402}, false, 1,
       layers({copied("BM_BASE_1"), masked("BM_BANK_1A", "0,0", 10), masked("BM_BANK_1B", "0,0", 20),
               masked("BM_POINT_2", "106,132", 114)})},
      {"type 2, both banks, tray 3 empty", kType2, {106, 105}, {41402}, false, 1,
       layers({copied("BM_BASE_2"), masked("BM_BANK_2A", "0,0", 30), masked("BM_BANK_2B", "0,0", 40),
               masked("BM_POINT_2", "106,132", 122)})},
      {"type 1, tray 1 (pattern 412yy)", kType1, {}, {41202}, false, 1,
       layers({copied("BM_BASE_1"), masked("BM_POINT_1", "106,93", 110)})},
      {"a jam in three places, one pointer each", kType1, {105}, {42000}, false, 1,
       layers({copied("BM_BASE_1"), masked("BM_BANK_1A", "0,0", 10), masked("BM_POINT_3", "105,54", 106),
               masked("BM_POINT_1", "106,93", 110), masked("BM_POINT_2", "106,110", 112)})},
      {"two statuses of one priority, the body once", kType1, {105}, {41302, 41202}, false, 1,
       layers({copied("BM_BASE_1"), masked("BM_BANK_1A", "0,0", 10), masked("BM_POINT_1", "106,93", 110),
               masked("BM_POINT_2", "106,110", 112)})},
      {"tray 2 on type 1 keeps the type-1 body", kType1, {105}, {40993}, false, 1,
       layers({copied("BM_BASE_1"), masked("BM_BANK_1A", "0,0", 10), masked("BM_POINT_2", "106,110", 112)})},
      {"tray 2 on type 2: the body's own pointer", kType2, {}, {40993}, false, 1,
       layers({copied("BM_BASE_2"), masked("BM_POINT_2", "106,110", 120)})},
      {"rear cover with the duplex unit", kType1, {1}, {40100}, false, 1,
       layers({copied("BM_B_BASE_1"), masked("BM_B_D_BASE", "0,0", 50), masked("BM_POINT_8", "104,47", 132)})},
      {"rear cover without the duplex unit", kType1, {}, {40100}, false, 1,
       layers({copied("BM_B_BASE_1"), masked("BM_POINT_7", "106,48", 130)})},
      {"type 2 from the back with every unit", kType2, {105, 106, 1}, {40100}, false, 1,
       layers({copied("BM_B_BASE_2"), masked("BM_B_BANK_2A", "0,0", 32), masked("BM_B_BANK_2B", "0,0", 42),
               masked("BM_B_D_BASE", "0,0", 50), masked("BM_POINT_8", "104,47", 132)})},
      {"the duplex unit is hidden in the front view", kType1, {1}, {40010}, false, 1,
       layers({copied("BM_BASE_1"), masked("BM_POINT_3", "105,54", 106)})},
      {"caution without the alternate view", kType1, {}, {50101}, false, 1, layers({copied("BM_BASE_1")})},
      {"caution in the alternate view", kType1, {}, {50101}, false, 0x80000001u,
       layers({copied("BM_BASE_1"), masked("BM_CAUTION", "0,0", 248)})},
      {"service call", kType1, {}, {40800}, false, 1,
       layers({copied("BM_BASE_1"), masked("BM_SERVICE", "0,0", 250)})},
      {"no response", kType1, {}, {}, true, 1, layers({copied("BM_BASE_1"), masked("BM_POWEROFF", "0,0", 250)})},
      {"no status, type 1 with every unit", kType1, {1, 105, 106}, {}, false, 1,
       layers({copied("BM_BASE_1"), masked("BM_BANK_1A", "0,0", 10), masked("BM_BANK_1B", "0,0", 20)})},
      {"no status, type 2", kType2, {105}, {}, false, 1,
       layers({copied("BM_BASE_2"), masked("BM_BANK_2A", "0,0", 30)})},
      {"no status choice for class 0x8000", kType1, {105}, {40010}, false, 0x8000, {}},
  };
  // A fresh record for each case, so options and statuses never carry over between cases.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord record;
    // GPTR memory is zeroed, and the snprintf below keeps the name within those 32 bytes, cutting
    // longer model names.
    record->pModelName = static_cast<char *>(GlobalAlloc(GPTR, 32));
    std::snprintf(record->pModelName, 32, "%s", c.model);
    for (uint16_t option : c.options) add_option(record, option);
    for (int32_t status : c.statuses) add_status(record, status);
    record->bNoResponse = c.no_response;
    EXPECT_EQ(picture_of(c.device_type, *record.info()), c.expected);
  }
}

// PatArrayGet is indexed from 1 to PatArrayCount inclusive, so the loop starts at 1.
std::vector<std::string> list_of(const PatArray *list) {
  std::vector<std::string> out;
  for (uint32_t i = 1; i <= PatArrayCount(list); ++i)
    out.push_back(describe(*static_cast<const PictureLayer *>(PatArrayGet(list, i))));
  return out;
}

TEST(DevdataPictures, LayerListKeepsOneOfEachAndRefusesLongNames) {
  PatArray *list = PatCreateLayerList();
  ASSERT_NE(list, nullptr);
  // 32 characters is the first length PatAddLayer refuses, with PAT_ERROR_MISSING. 31 is accepted.
  const std::string name31(31, 'N'), name32(32, 'N');
  EXPECT_EQ(PatAddLayer(list, "BM_POINT_1", 106, 93, 110), 0u);
  // An entry equal in name, place and number to one already in the list is not added a second
  // time, and still returns 0.
  EXPECT_EQ(PatAddLayer(list, "BM_POINT_1", 106, 93, 110), 0u);  // the same layer again
  // Differing only in y is enough to keep both entries.
  EXPECT_EQ(PatAddLayer(list, "BM_POINT_1", 106, 94, 110), 0u);  // another place
  EXPECT_EQ(PatAddLayer(list, name32.c_str(), 0, 0, 3), PAT_ERROR_MISSING);
  EXPECT_EQ(PatAddLayer(list, name31.c_str(), 0, 0, 3), 0u);
  // Entries keep insertion order; nothing is sorted until PatSortLayers.
  EXPECT_EQ(list_of(list), (std::vector<std::string>{"BM_POINT_1 106,93 ? 110", "BM_POINT_1 106,94 ? 110",
                                                     name31 + " 0,0 ? 3"}));
  // 110 + 256 = 366, whose low byte is 110. So both BM_POINT_1 entries go, whatever their place.
  PatRemoveLayersByNumber(list, 110 + 256);  // only the low 8 bits count
  EXPECT_EQ(list_of(list), std::vector<std::string>{name31 + " 0,0 ? 3"});
  PatFreeArray(list);
}

TEST(DevdataPictures, SortingByNumberWithMasks) {
  PatArray *list = PatCreateLayerList();
  ASSERT_NE(list, nullptr);
  // Even numbers need the name plus "_B": 29 + 2 = 31 fits, but 30 + 2 = 32 is refused. An odd
  // number takes no mask, so 31 characters is fine there.
  const std::string name29(29, 'E'), name30(30, 'E'), name31(31, 'O');
  PatAddLayer(list, "LATE", 0, 0, 254);
  // Numbers 0 and 255 are dropped from the sorted output, as the expected list shows.
  PatAddLayer(list, "NEVER_0", 0, 0, 0);
  PatAddLayer(list, "NEVER_255", 0, 0, 255);
  // Sorted by the low byte (259 sorts as 3), but the entry keeps 259 as its number.
  PatAddLayer(list, "WRAPS_TO_3", 0, 0, 256 + 3);
  // In the sorted result, odd numbers become a single copy entry and even numbers a mask pair.
  // Equal numbers keep insertion order, so name29 comes before SECOND_AT_2 at 2.
  PatAddLayer(list, "FIRST", 1, 2, 1);
  PatAddLayer(list, name31.c_str(), 0, 0, 5);  // odd: no mask, so the full name is fine
  PatAddLayer(list, name29.c_str(), 0, 0, 2);
  PatAddLayer(list, "SECOND_AT_2", 0, 0, 2);
  PictureLayer *sorted = nullptr;
  uint32_t count = 0;
  // On success the caller owns the returned array and frees it with GlobalFree.
  ASSERT_EQ(PatSortLayers(list, &sorted, &count), 0u);
  std::vector<std::string> got;
  for (uint32_t i = 0; i < count; ++i) got.push_back(describe(sorted[i]));
  GlobalFree(sorted);
  EXPECT_EQ(got, layers({{"FIRST 1,2 copy 1"}, masked(name29, "0,0", 2), masked("SECOND_AT_2", "0,0", 2),
                         {"WRAPS_TO_3 0,0 copy 259", name31 + " 0,0 copy 5"}, masked("LATE", "0,0", 254)}));

  // An even layer whose name cannot take "_B" fails the whole ordering.
  PatAddLayer(list, name30.c_str(), 0, 0, 4);
  // Counting live blocks first shows the failed sort leaves nothing allocated behind.
  const LONG live = PlatTestLiveBlocks();
  // The refusal returns 8 and clears both outputs.
  EXPECT_EQ(PatSortLayers(list, &sorted, &count), 8u);
  EXPECT_EQ(sorted, nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(PlatTestLiveBlocks(), live);
  PatFreeArray(list);
}

TEST(DevdataPictures, RowsByCodeByPatternOrDefault) {
  // Each unit id maps to its own table; id 3 has none.
  const PatPictureTable *body = PatGetLayerTable(kPatBodyUnit);
  const PatPictureTable *unit1 = PatGetLayerTable(kPatPaperFeedUnit1);
  ASSERT_NE(body, nullptr);
  ASSERT_NE(unit1, nullptr);
  EXPECT_NE(PatGetLayerTable(kPatPaperFeedUnit2), nullptr);
  EXPECT_NE(PatGetLayerTable(kPatDuplexUnit), nullptr);
  EXPECT_EQ(PatGetLayerTable(3), nullptr);  // the hard-disk board has no picture

  // With the flag false, only an exact code row matches.
  EXPECT_STREQ(PatFindLayerRow(*body, "40010", false)->code, "40010");
  // With the flag true, a pattern row such as "412yy" matches 41202. Without it, the same code
  // falls to the default row.
  EXPECT_STREQ(PatFindLayerRow(*body, "41202", true)->code, "412yy");
  EXPECT_STREQ(PatFindLayerRow(*body, "41202", false)->code, kPatDefaultPicture);
  // The paper feed table has no row for this code, so it gives the default.
  EXPECT_STREQ(PatFindLayerRow(*unit1, "40010", false)->code, kPatDefaultPicture);
  // The row for this code holds BM_POWEROFF at index 1 of its layers.
  EXPECT_STREQ(PatFindLayerRow(*body, "4294967042", false)->layers[1].name, "BM_POWEROFF");

  // The check compares codes exactly: "41300" is listed, but "41302", which only a pattern would
  // match, is not.
  EXPECT_EQ(PatIsCodeInPictureTables("40261"), 1);  // in the unit tables only
  EXPECT_EQ(PatIsCodeInPictureTables("41300"), 1);
  EXPECT_EQ(PatIsCodeInPictureTables("41302"), 0);
  EXPECT_EQ(PatIsCodeInPictureTables("10001"), 0);
}

// A set is checked whole before anything goes: a set with a stray second
// picture is refused with nothing freed, and can be handed back once
// mended.
TEST(DevdataPictures, DisposeChecksTheWholeSetFirst) {
  const LONG live = PlatTestLiveBlocks();
  // Four blocks in all: the set, its two-picture array, and one layer array per picture.
  auto *set = static_cast<BitmapInfoSet *>(GlobalAlloc(GPTR, sizeof(BitmapInfoSet)));
  auto *pictures = static_cast<BitmapInfo *>(GlobalAlloc(GPTR, 2 * sizeof(BitmapInfo)));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(pictures, nullptr);
  *set = BitmapInfoSet{PAT_KIND_PICTURE_SET, {}, 2, sizeof(BitmapInfo), 0, pictures};
  for (int i = 0; i < 2; ++i)
    pictures[i] = BitmapInfo{PAT_KIND_PICTURE, {}, 1, sizeof(PictureLayer), 0,
                             static_cast<PictureLayer *>(GlobalAlloc(GPTR, sizeof(PictureLayer)))};
  // One bad kind anywhere makes the whole set fail the check.
  pictures[1].bKind = 7;
  EXPECT_EQ(PatDisposePictureBlock(set), 87u);
  // The refused call freed nothing: all four blocks are still live.
  EXPECT_EQ(PlatTestLiveBlocks(), live + 4);
  // A picture size of 48 is refused as well, even with both kinds right again.
  set->cbPicture = 48;
  pictures[1].bKind = PAT_KIND_PICTURE;
  EXPECT_EQ(PatDisposePictureBlock(set), 87u);  // not a set of 24-byte pictures
  set->cbPicture = sizeof(BitmapInfo);
  // Once mended, the set and all its blocks are freed.
  EXPECT_EQ(PatDisposePictureBlock(set), 0u);
  EXPECT_EQ(PlatTestLiveBlocks(), live);

  // A single picture, and one without layers.
  auto *single = static_cast<BitmapInfo *>(GlobalAlloc(GPTR, sizeof(BitmapInfo)));
  ASSERT_NE(single, nullptr);
  *single = BitmapInfo{PAT_KIND_PICTURE, {}, 1, sizeof(PictureLayer), 0,
                       static_cast<PictureLayer *>(GlobalAlloc(GPTR, sizeof(PictureLayer)))};
  EXPECT_EQ(PatDisposePictureBlock(single), 0u);
  // GPTR zeroes the block, so this picture has no layers and a null layer pointer; disposing of it
  // still succeeds.
  auto *empty = static_cast<BitmapInfo *>(GlobalAlloc(GPTR, sizeof(BitmapInfo)));
  ASSERT_NE(empty, nullptr);
  empty->bKind = PAT_KIND_PICTURE;
  EXPECT_EQ(PatDisposePictureBlock(empty), 0u);
  EXPECT_EQ(PlatTestLiveBlocks(), live);
}

}  // namespace

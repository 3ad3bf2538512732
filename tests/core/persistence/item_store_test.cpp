// The item store: lookup, typed values, options, change marks and the
// pending-update word.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/items.hpp"
#include "core/model_database.hpp"
#include "item_context.hpp"
#include "plat/testing.h"

namespace {

using melv::test::ItemContext;

// Copies the whole settings buffer (kSettingsBufferSize bytes), so comparing a snapshot before and
// after a call catches a stray write anywhere in the buffer, not only in the item under test.
std::vector<uint8_t> Snapshot(const uint8_t *buffer) { return {buffer, buffer + kSettingsBufferSize}; }

TEST(ItemLookup, DirectPositionsAndUnknownIds) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  ItemDescriptor *rows = context->items->rows;
  // Two id ranges map onto one row array: ids 1-1555 sit at row id - 1, and ids 10001-10434
  // continue straight after at row id - 8446. For example, 10434 - 10001 + 1555 = 1988.
  EXPECT_EQ(CfgFindDescriptor(context.get(), 1), &rows[0]);
  EXPECT_EQ(CfgFindDescriptor(context.get(), 1555), &rows[1554]);
  EXPECT_EQ(CfgFindDescriptor(context.get(), 10001), &rows[1555]);
  EXPECT_EQ(CfgFindDescriptor(context.get(), 10434), &rows[1988]);
  // Positions 1556-1989 hold items 10001-10434, and ids from 41213 up once
  // wrapped to small positions: none of them may reach a row.
  for (uint16_t id : {0, 1556, 1600, 1989, 10000, 10435, 41213, 50000, 65535}) {
    // Each id outside both ranges must give no descriptor, and a value read of it must give 0
    // rather than some other row's value.
    EXPECT_EQ(CfgFindDescriptor(context.get(), id), nullptr) << id;
    EXPECT_EQ(CfgGetItemValue(context.get(), id), 0u) << id;
  }
  // A null context gives no descriptor, and lookup does not touch it.
  EXPECT_EQ(CfgFindDescriptor(nullptr, 7), nullptr);
}

TEST(ItemLookup, UnknownIdsWriteNothing) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  // A non-zero pattern, so a stray write of zeros into area 2 would also change the snapshot.
  std::memset(context.buffer() + 1236, 0x5a, kArea2Size);  // some content to disturb
  auto before = Snapshot(context.buffer());
  auto baseBefore = Snapshot(context.base());
  for (uint16_t id : {0, 1556, 1600, 1989, 10000, 10435, 41213, 65535}) {
    // Every setter answers 0 for an unknown id. The 0 alone proves little, since known ids can
    // answer 0 too, so the two snapshots and the change counter below check that nothing was
    // written or marked.
    EXPECT_EQ(CfgSetItemValue(context.get(), id, 0xffffffffu), 0u) << id;
    EXPECT_EQ(CfgSetItemOption(context.get(), id, 2026), 0u) << id;
    EXPECT_EQ(CfgSetItemOptionOrText(context.get(), id, 2026), 0u) << id;
    EXPECT_EQ(CfgSetBaseItemValue(context.get(), id, 0xffffffffu), 0u) << id;
  }
  EXPECT_EQ(Snapshot(context.buffer()), before);
  EXPECT_EQ(Snapshot(context.base()), baseBefore);
  EXPECT_EQ(context->work->items.settingsChanged, 0u);
}

TEST(ItemLookup, ByNameIndex) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  // Name index 10 is bound to item 704, so lookup by name index does not return the row at
  // position 10.
  ItemDescriptor *jobBinder = CfgFindDescriptorByNameIndex(context.get(), 10);
  ASSERT_NE(jobBinder, nullptr);
  EXPECT_EQ(jobBinder->id, 704);
  // A control's name bound to an item reaches the item through the name table.
  const NameTableEntry *control = CfgFindNameEntry("MVX_IDC_PRESET_CHOICE_SOURCETRAY");
  ASSERT_NE(control, nullptr);
  ItemDescriptor *tray = CfgFindDescriptorByNameIndex(context.get(), control->nameIndex);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->id, 13);
  EXPECT_EQ(CfgFindDescriptorByNameIndex(context.get(), 474), nullptr);  // a message: no item
  EXPECT_EQ(CfgFindDescriptorByNameIndex(context.get(), 0), nullptr);
  // Item 7 carries a field name. Item 723 is a known item without one, and 1600 is no item, so
  // both give null.
  EXPECT_EQ(std::u16string(CfgGetItemFieldName(context.get(), 7)), u"dmOrientation");
  EXPECT_EQ(CfgGetItemFieldName(context.get(), 723), nullptr);
  EXPECT_EQ(CfgGetItemFieldName(context.get(), 1600), nullptr);
}

struct TypedCase {
  uint16_t id;
  uint64_t written;
  uint64_t read;
};

TEST(ItemValues, TypedReadsAndWrites) {
  // Reads come back as 32 bits. Signed types sign-extend their low bits: for example, 0x18000
  // written to an s16 keeps 0x8000 and reads 0xffff8000. Unsigned types truncate: 0x12345 in a u16
  // reads 0x2345.
  const TypedCase cases[] = {
      {37, static_cast<uint64_t>(-1), 4294967295u},  // s8: sign-extended to 32 bits
      {138, 0x80, 0xffffff80u},                       // s8 -128
      {7, static_cast<uint64_t>(-2), 4294967294u},   // s16
      {8, 0x18000, 0xffff8000u},                      // s16 keeps its low 16 bits
      {35, 0x1ff, 0xff},                              // byte
      {89, 0x12345, 0x2345},                          // u16
      {6, 0x1'2345'6789ull, 0x23456789u},             // u32
      {10001, 7, 7},                                  // area 2
      {1160, 0xbeef, 0xbeef},                         // area 3
      {157, 5, 1},                                    // a bit reads 0 or 1
  };
  ItemContext context;
  ASSERT_TRUE(context.complete());
  for (const TypedCase &c : cases) {
    // Each case uses a different id, so no case overwrites an earlier one. Each case only has to
    // read back its own write.
    CfgSetItemValue(context.get(), c.id, c.written);
    EXPECT_EQ(CfgGetItemValue(context.get(), c.id), c.read) << c.id;
  }
}

TEST(ItemValues, BitWritesTouchOnlyTheirBit) {
  const uint16_t bits[] = {55, 86, 88, 153, 168, 10386, 10417, 10425, 10426, 723, 914};
  ItemContext context;
  ASSERT_TRUE(context.complete());
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xff}}) {
    // The whole region after offset 368 is set first to all zeros, then to all ones, so each bit
    // write below always flips its bit. A write that spills into neighbouring bits then shows in
    // the snapshot.
    std::memset(context.buffer() + 368, fill, kSettingsBufferSize - 368);
    for (uint16_t id : bits) {
      ItemDescriptor *d = CfgFindDescriptor(context.get(), id);
      ASSERT_NE(d, nullptr);
      uint8_t *word = CfgGetItemAddress(context.get(), d);
      // The bit number is encoded in the type: a type of kTypeFirstBit + k names bit k counted
      // from the item's address.
      uint32_t k = TypeOfWord(d->sizeWord) - kTypeFirstBit;
      // The bit lives in byte k / 8 after the item's address, at position k % 8. For example, k =
      // 11 is bit 3 of the second byte.
      size_t at = static_cast<size_t>(word - context.buffer()) + k / 8;
      auto before = Snapshot(context.buffer());
      // Into zeros it writes 5, a non-zero value that must read as 1; into ones it writes 0.
      // Either way the stored bit changes.
      uint64_t value = fill ? 0 : 5;
      CfgWriteItemValue(context.get(), d, value);
      auto after = Snapshot(context.buffer());
      EXPECT_EQ(CfgReadItemValue(context.get(), d), value ? 1u : 0u) << id;
      // The expected image is the old one with exactly that bit toggled, so any other changed byte
      // or bit fails the comparison.
      before[at] = static_cast<uint8_t>(before[at] ^ (1u << (k % 8)));
      EXPECT_EQ(after, before) << "item " << id << " changed more than bit " << k;
    }
  }
}

TEST(ItemValues, WritesMarkTheItemAndTheContext) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  ItemDescriptor *scaleH = CfgFindDescriptor(context.get(), 89);
  ItemDescriptor *scaleV = CfgFindDescriptor(context.get(), 90);
  // Uniform scale: the vertical scale follows.
  CfgSetItemValue(context.get(), 87, 1);
  // Clearing the marks and the counter here means the marks checked below come only from the next
  // write.
  CfgClearChangeMarks(context.get());
  context->work->items.settingsChanged = 0;
  // With item 87 at 1, writing item 89 also writes item 90 and marks both. The context counter
  // still ends at 1.
  CfgWriteItemValue(context.get(), scaleH, 150);
  EXPECT_EQ(CfgGetItemValue(context.get(), 90), 150u);
  EXPECT_EQ(scaleH->state & kStateChangeMask, 1);
  EXPECT_EQ(scaleV->state & kStateChangeMask, 1);
  EXPECT_EQ(context->work->items.settingsChanged, 1u);
  // Any other scale type: only item 89 changes.
  CfgSetItemValue(context.get(), 87, 2);
  CfgClearChangeMarks(context.get());
  CfgWriteItemValue(context.get(), scaleH, 75);
  EXPECT_EQ(CfgGetItemValue(context.get(), 89), 75u);
  EXPECT_EQ(CfgGetItemValue(context.get(), 90), 150u);
  EXPECT_EQ(scaleV->state & kStateChangeMask, 0);
  // The template's state fields other than the change mark (item 89 is a
  // member of the preset set) stay.
  EXPECT_EQ(scaleH->state & ~kStateChangeMask, kStatePresetMask & 0x4);
}

TEST(ItemValues, UpdateMaskRaisesARequest) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  ItemDescriptor *d = CfgFindDescriptor(context.get(), 13);
  // The template's update mask raises nothing for item 13, so the write answers 0.
  EXPECT_EQ(CfgWriteItemValue(context.get(), d, 1), 0u);
  d->updateMask = 0x10000 | 0x4;  // bits outside 0x11f0000 are not passed on
  // Of 0x10004, only 0x10000 lies inside 0x11f0000. That bit is both returned and added to the
  // pending word, and 0x4 is dropped.
  EXPECT_EQ(CfgWriteItemValue(context.get(), d, 3), 0x10000u);
  EXPECT_EQ(CfgGetPendingUpdates(context.get()), 0x10000u);
}

TEST(ItemValues, PointerItemsUseTheirSlots) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  int block = 0;
  // The address of a local serves as the pointer value, and i is added so that each of the four
  // slots holds a different number.
  const uint64_t pointer = reinterpret_cast<uintptr_t>(&block);
  const uint16_t ids[] = {10005, 10007, 10009, 10011};
  for (int i = 0; i < 4; ++i) {
    ItemDescriptor *d = CfgFindDescriptor(context.get(), ids[i]);
    // The write answers the address of the slot it filled. The slots for the odd ids 10005-10011
    // are consecutive 8-byte words starting at buffer offset 1584.
    uint64_t slot = CfgWriteItemValue(context.get(), d, pointer + static_cast<uint64_t>(i));
    EXPECT_EQ(slot, reinterpret_cast<uintptr_t>(context.buffer() + 1584 + 8 * i));
    EXPECT_EQ(CfgReadItemValue(context.get(), d), pointer + static_cast<uint64_t>(i));
    EXPECT_EQ(d->state & kStateChangeMask, 0);  // slots are not settings: no mark
    uint64_t stored;
    std::memcpy(&stored, context.buffer() + 1584 + 8 * i, sizeof stored);
    EXPECT_EQ(stored, pointer + static_cast<uint64_t>(i));
  }
  EXPECT_EQ(context->work->items.settingsChanged, 0u);
  CfgSetBaseItemValue(context.get(), 10007, pointer);
  EXPECT_EQ(CfgGetBaseItemValue(context.get(), 10007), pointer);
  // Item 10006 sits between the slot items; a base-buffer pointer write to 10007 must leave it at
  // 0.
  EXPECT_EQ(CfgGetItemValue(context.get(), 10006), 0u);  // the count beside the slot is untouched
}

TEST(ItemValues, BaseAndDefaultBuffers) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  // A base write answers 1 and touches only the base buffer: the working value stays 0 and no
  // change mark is set.
  EXPECT_EQ(CfgSetBaseItemValue(context.get(), 13, 3), 1u);
  EXPECT_EQ(CfgGetBaseItemValue(context.get(), 13), 3u);
  EXPECT_EQ(CfgGetItemValue(context.get(), 13), 0u);
  EXPECT_EQ(CfgFindDescriptor(context.get(), 13)->state & kStateChangeMask, 0);
  ItemDescriptor *d = nullptr;
  // The default buffer is written directly here, with an int16 because item 8 is an s16. The read
  // below must find that value there.
  uint8_t *at = CfgGetDefaultItemAddress(context.get(), CfgFindDescriptor(context.get(), 8));
  ASSERT_NE(at, nullptr);
  const int16_t a4 = 9;
  std::memcpy(at, &a4, sizeof a4);
  // Besides the value, the read hands back the descriptor it used through the out parameter.
  EXPECT_EQ(CfgGetDefaultItemValue(context.get(), 8, &d), 9u);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->id, 8);
  // No work area: base and default reads give 0.
  ContextWorkArea *work = context->work;
  // The work area is restored afterwards so the fixture tears down a whole context.
  context->work = nullptr;
  EXPECT_EQ(CfgGetBaseItemValue(context.get(), 13), 0u);
  EXPECT_EQ(CfgSetBaseItemValue(context.get(), 13, 1), 0u);
  context->work = work;
}

TEST(ItemValues, DamagedAreaStartsGiveNoAddress) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  const uint16_t damaged = 0xffff;
  // Putting 0xffff in area 3's start field leaves area 3 without a usable start. Every item of
  // that area must then fail without writing.
  std::memcpy(context.buffer() + kAreaBaseField[3], &damaged, sizeof damaged);
  auto before = Snapshot(context.buffer());
  EXPECT_EQ(CfgSetItemValue(context.get(), 1160, 77), 0u);
  EXPECT_EQ(CfgGetItemValue(context.get(), 1160), 0u);
  EXPECT_EQ(CfgGetItemAddress(context.get(), CfgFindDescriptor(context.get(), 1160)), nullptr);
  EXPECT_EQ(Snapshot(context.buffer()), before);
  // Area 1 is unaffected.
  CfgSetItemValue(context.get(), 7, 2);
  EXPECT_EQ(CfgGetItemValue(context.get(), 7), 2u);
}

TEST(ItemValues, LightContextWithoutBuffer) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  uint8_t *buffer = context->buffer;
  // The buffer pointer is put back before the test ends, so the context's own teardown still sees
  // it.
  context->buffer = nullptr;
  EXPECT_EQ(CfgGetItemValue(context.get(), 7), 0u);
  EXPECT_EQ(CfgSetItemValue(context.get(), 7, 2), 0u);
  EXPECT_EQ(CfgSetItemValue(context.get(), 10005, 1), 0u);
  EXPECT_EQ(context->work->items.settingsChanged, 0u);
  context->buffer = buffer;
}

TEST(ItemOptions, MappingThroughTheActiveList) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  ItemDescriptor *orientation = CfgFindDescriptor(context.get(), 7);
  // Item 7's list pairs value 1 with option 2026 and value 2 with option 2027. A value or option
  // missing from the list passes through unchanged.
  EXPECT_EQ(CfgValueToOption(context.get(), orientation, 1), 2026u);
  EXPECT_EQ(CfgOptionToValue(context.get(), orientation, 2027), 2u);
  EXPECT_EQ(CfgValueToOption(context.get(), orientation, 3), 3u);     // no entry: the value
  EXPECT_EQ(CfgOptionToValue(context.get(), orientation, 4000), 4000u);  // no entry: the option
  // Setting by option answers 0 here even though the write succeeded, as the reads after it show.
  EXPECT_EQ(CfgSetItemOption(context.get(), 7, 2027), 0u);
  EXPECT_EQ(CfgGetItemValue(context.get(), 7), 2u);
  EXPECT_EQ(CfgGetItemOption(context.get(), 7), 2027u);

  // Items 92 and 94 take their landscape list while dmOrientation is 2.
  ItemDescriptor *nup = CfgFindDescriptor(context.get(), 92);
  CfgSetItemValue(context.get(), 7, 1);
  // Items 92 and 94 have one list per orientation: value 33 is option 6249 in portrait and 6292 in
  // landscape. The mapping back works from either side.
  EXPECT_EQ(CfgValueToOption(context.get(), nup, 33), 6249u);
  EXPECT_EQ(CfgOptionToValue(context.get(), nup, 6249), 33u);
  CfgSetItemValue(context.get(), 7, 2);
  EXPECT_EQ(CfgValueToOption(context.get(), nup, 33), 6292u);
  EXPECT_EQ(CfgOptionToValue(context.get(), nup, 6292), 33u);
  // An option of the side not in force still names its value (a node's
  // default read while the page is turned), never itself cut to the
  // item's width: duplex type 3's portrait option in landscape is 3, not
  // 6322's low byte.
  EXPECT_EQ(CfgOptionToValue(context.get(), nup, 6249), 33u);
  // Option 6322 is set as value 3. Read back under landscape, the same value shows as 6342.
  EXPECT_EQ(CfgSetItemOption(context.get(), 94, 6322), 0u);
  EXPECT_EQ(CfgGetItemValue(context.get(), 94), 3u);
  EXPECT_EQ(CfgGetItemOption(context.get(), 94), 6342u);
  EXPECT_EQ(CfgOptionToValue(context.get(), nup, 4000), 4000u);  // in neither list: the option

  // Media: option 16 shows 264.
  ItemDescriptor *media = CfgFindDescriptor(context.get(), 10232);
  // Media item 10232 maps option 16 to value 264 and back.
  EXPECT_EQ(CfgOptionToValue(context.get(), media, 16), 264u);
  EXPECT_EQ(CfgValueToOption(context.get(), media, 264), 16u);
  // No list: values are their own options.
  ItemDescriptor *copies = CfgFindDescriptor(context.get(), 12);
  EXPECT_EQ(CfgValueToOption(context.get(), copies, 5), 5u);
  // With no list, the value passes through as its own option but is reported as not offered.
  EXPECT_EQ(CfgIsValueOffered(context.get(), copies, 5), 0);
  EXPECT_EQ(CfgValueToOption(context.get(), nullptr, 5), 5u);
}

TEST(ItemOptions, StapleAndPunchFollowTheEffectiveOrientation) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  ItemDescriptor *staple = CfgFindDescriptor(context.get(), 121);
  CfgSetItemValue(context.get(), 7, 1);
  // The same staple value maps to different options in portrait and in landscape.
  uint32_t portrait = CfgValueToOption(context.get(), staple, 65);
  CfgSetItemValue(context.get(), 7, 2);
  uint32_t landscape = CfgValueToOption(context.get(), staple, 65);
  EXPECT_NE(portrait, landscape);
  // Portrait paper with a 2-up layout prints landscape.
  CfgSetItemValue(context.get(), 7, 1);
  // Items 56 and 92 at 1 make the portrait page print landscape, so the staple and punch lists
  // switch to their landscape side.
  CfgSetItemValue(context.get(), 56, 1);
  CfgSetItemValue(context.get(), 92, 1);
  EXPECT_EQ(CfgValueToOption(context.get(), staple, 65), landscape);
  EXPECT_EQ(CfgValueToOption(context.get(), CfgFindDescriptor(context.get(), 120), 1), 6381u);
}

TEST(ItemOptions, NeverOfferedEntries) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  // The list ends at an all-zero row. It is static so the pointer stored into the descriptor stays
  // valid as long as the context.
  static constexpr OptionListEntry kList[] = {{5, kOptionNeverOffered, 0}, {6, 300, 0}, {0, 0, 0}};
  ItemDescriptor *d = CfgFindDescriptor(context.get(), 128);
  d->side.options = kList;
  // A value marked never offered counts as not offered and maps to itself; a value absent from the
  // list is also not offered.
  EXPECT_EQ(CfgIsValueOffered(context.get(), d, 5), 0);
  EXPECT_EQ(CfgValueToOption(context.get(), d, 5), 5u);
  EXPECT_EQ(CfgIsValueOffered(context.get(), d, 6), 1);
  EXPECT_EQ(CfgValueToOption(context.get(), d, 6), 300u);
  EXPECT_EQ(CfgIsValueOffered(context.get(), d, 7), 0);
}

TEST(ItemOptions, PresetsAndTheNoPresetValue) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  // Option 118 is item 37's no-preset choice: it stores -1, which reads as 4294967295, and maps
  // back to 118.
  EXPECT_EQ(CfgSetItemOption(context.get(), 37, 118), 0u);
  EXPECT_EQ(CfgGetItemValue(context.get(), 37), 4294967295u);
  EXPECT_EQ(CfgGetItemOption(context.get(), 37), 118u);
  CfgSetItemOption(context.get(), 37, 130);
  EXPECT_EQ(CfgGetItemValue(context.get(), 37), 11u);
}

TEST(ItemOptions, NoSubstitutionRows) {
  // The table's first entry already has option 0, the end row, so it holds no substitutions, yet
  // items 13 and 10288 still count as substitutable.
  EXPECT_EQ(CfgGetOptionSubstitutionTable()->option, 0);
  EXPECT_EQ(CfgIsSubstitutableItem(13), 1);
  EXPECT_EQ(CfgIsSubstitutableItem(10288), 1);
  EXPECT_EQ(CfgIsSubstitutableItem(14), 0);
}

TEST(PendingUpdates, FlagsAccumulateAndTheIdentifierIsReplaced) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  SettingsContext *c = context.get();
  // Each request answers the whole pending word. The high flags accumulate by OR, while the low
  // part, the identifier, is replaced: 5 becomes 7.
  EXPECT_EQ(CfgRequestUpdate(c, (1u << 28) | 5), (1u << 28) | 5);
  EXPECT_EQ(CfgRequestUpdate(c, (1u << 29) | 7), (1u << 28) | (1u << 29) | 7);
  // A request whose low part is 0 adds its flag and keeps the identifier 7.
  EXPECT_EQ(CfgRequestUpdate(c, 1u << 30), (1u << 28) | (1u << 29) | (1u << 30) | 7);
  EXPECT_EQ(CfgGetPendingUpdates(c), (1u << 28) | (1u << 29) | (1u << 30) | 7);
  // Clearing one flag leaves the other flags and the identifier.
  CfgClearPendingUpdates(c, 1u << 29);
  EXPECT_EQ(CfgGetPendingUpdates(c), (1u << 28) | (1u << 30) | 7);
  // A request of 0 answers 0, even though the pending word is still non-zero.
  EXPECT_EQ(CfgRequestUpdate(c, 0), 0u);
}

TEST(PendingUpdates, HighFlagsAreClearedInTheSavedCopies) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  uint32_t *saved = context->work->items.savedPendingUpdates;
  // Three saved copies of the pending word, each with flag bits 28 and 29 set.
  for (int i = 0; i < 3; ++i) saved[i] = 0x30010003u;
  // Clearing bit 28 also clears it in every saved copy: 0x30010003 becomes 0x20010003.
  CfgClearPendingUpdates(context.get(), 0x10000000u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(saved[i], 0x20010003u);
  CfgClearPendingUpdates(context.get(), 0x00010000u);  // a low flag: the copies stay
  for (int i = 0; i < 3; ++i) EXPECT_EQ(saved[i], 0x20010003u);
}

TEST(PendingUpdates, TransferStatusAndMissingWorkArea) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  CfgSetTransferStatus(context.get(), 3);
  EXPECT_EQ(CfgGetTransferStatus(context.get()), 3u);
  // A zero-initialised context has no work area: the request and the status read answer 0, and the
  // set and clear calls, including one on a null context, must return without writing.
  SettingsContext bare{};
  EXPECT_EQ(CfgRequestUpdate(&bare, 5), 0u);
  EXPECT_EQ(CfgGetTransferStatus(&bare), 0u);
  CfgSetTransferStatus(&bare, 1);
  CfgClearPendingUpdates(nullptr, 1);
}

TEST(Descriptors, CopyIsOneBlockAndFailsCleanly) {
  // The copy has the template count and matches the templates byte for byte.
  ItemDescriptorTable *table = CfgCopyDescriptorTable();
  ASSERT_NE(table, nullptr);
  int count = 0;
  const ItemDescriptor *templates = CfgGetItemTemplates(&count);
  EXPECT_EQ(table->count, count);
  EXPECT_EQ(std::memcmp(table->rows, templates, sizeof(ItemDescriptor) * static_cast<size_t>(count)), 0);
  CfgFreeDescriptorTable(table);
  // With the first allocation refused, both copies answer null. The live-block count of 0
  // afterwards shows that no partial copy stayed allocated.
  PlatTestFailAllocation(1, TRUE);
  EXPECT_EQ(CfgCopyDescriptorTable(), nullptr);
  EXPECT_EQ(CfgCopyDriverConstants(), nullptr);
  PlatTestFailAllocation(0, FALSE);
  EXPECT_EQ(PlatTestLiveBlocks(), 0);
}

}  // namespace

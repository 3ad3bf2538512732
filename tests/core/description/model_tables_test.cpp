// The generated model tables: the id runs, the layout of the three areas,
// the vocabulary and the driver constants.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_tables.hpp"
#include "plat/devmode.h"

namespace {

using melv::model::kItemCount;
using melv::model::kItemTemplates;

const ItemDescriptor &Item(uint16_t id) {
  for (int i = 0; i < kItemCount; ++i) {
    if (kItemTemplates[i].id == id) return kItemTemplates[i];
  }
  ADD_FAILURE() << "no item " << id;
  return kItemTemplates[0];
}

uint32_t Area(const ItemDescriptor &d) { return AreaOfWord(d.sizeWord); }
uint32_t Type(const ItemDescriptor &d) { return TypeOfWord(d.sizeWord); }
uint32_t Size(const ItemDescriptor &d) { return SizeOfWord(d.sizeWord); }

// The lookup by id takes an item's place in the id runs for its row and
// falls back to a search: every item must be found at its own row, no
// unknown id anywhere, and every item must lie inside its area.
TEST(ModelTables, EveryItemIsFoundByItsIdAndLiesInsideItsArea) {
  std::vector<ItemDescriptor> rows(kItemTemplates, kItemTemplates + kItemCount);
  ItemDescriptorTable table{static_cast<int16_t>(kItemCount), rows.data()};
  SettingsContext context{};
  context.items = &table;
  constexpr uint32_t kAreaSize[4] = {0, kDevmodeSize, kArea2Size, kArea3Size};
  std::set<uint16_t> ids;
  for (int i = 0; i < kItemCount; ++i) {
    const ItemDescriptor &d = rows[static_cast<size_t>(i)];
    SCOPED_TRACE(d.id);
    ASSERT_TRUE(ids.insert(d.id).second) << "an id twice";
    if (i > 0) {
      ASSERT_GT(d.id, rows[static_cast<size_t>(i) - 1].id) << "rows in id order";
    }
    EXPECT_EQ(CfgFindDescriptor(&context, d.id), &rows[static_cast<size_t>(i)]);
    ASSERT_GE(Area(d), 1u);
    ASSERT_LE(Area(d), 3u);
    EXPECT_LT(d.offset, kAreaSize[Area(d)]);
  }
  // Ids in the gap, past either run and zero find nothing.
  for (const uint32_t id : {0u, 1u + *std::prev(ids.lower_bound(10001)), 10000u, 1u + *ids.rbegin(), 65535u}) {
    if (ids.count(static_cast<uint16_t>(id)) != 0) continue;
    EXPECT_EQ(CfgFindDescriptor(&context, static_cast<uint16_t>(id)), nullptr) << id;
  }
}

TEST(ModelTables, PublicMembersSitWhereTheDevmodeHasThem) {
  struct Member {
    uint16_t id;
    size_t offset;
    size_t width;
  };
#define M(id, member) {id, offsetof(DEVMODEW, member), sizeof(DEVMODEW::member)}
  const Member members[] = {
      M(1, dmDeviceName),      M(2, dmSpecVersion),   M(3, dmDriverVersion),     M(4, dmSize),
      M(5, dmDriverExtra),     M(6, dmFields),        M(7, dmOrientation),       M(8, dmPaperSize),
      M(9, dmPaperLength),     M(10, dmPaperWidth),   M(11, dmScale),            M(12, dmCopies),
      M(13, dmDefaultSource),  M(14, dmPrintQuality), M(15, dmColor),            M(16, dmDuplex),
      M(17, dmYResolution),    M(18, dmTTOption),     M(19, dmCollate),          M(20, dmFormName),
      M(21, dmLogPixels),      M(22, dmBitsPerPel),   M(23, dmPelsWidth),        M(24, dmPelsHeight),
      M(25, dmDisplayFlags),   M(26, dmDisplayFrequency), M(27, dmICMMethod),    M(28, dmICMIntent),
      M(29, dmMediaType),      M(30, dmDitherType),   M(31, dmICCManufacturer),  M(32, dmICCModel),
      M(33, dmPanningWidth),   M(34, dmPanningHeight),
  };
#undef M
  for (const Member &m : members) {
    const ItemDescriptor &d = Item(m.id);
    EXPECT_EQ(Area(d), 1u) << m.id;
    EXPECT_EQ(d.offset, m.offset) << m.id;
    EXPECT_EQ(Size(d), m.width) << m.id;
  }
  EXPECT_EQ(Type(Item(1)), kTypeWideText);
  EXPECT_EQ(Type(Item(7)), kTypeS16);
}

// Each row of the run file anchors its run: the first item at the start, the
// last one ending at the stated end, bit runs numbered from their first bit.
TEST(ModelTables, DeviceModeItemsFollowTheRunFile) {
  std::ifstream in(MELV_MODEL_DATA "/area1_runs.tsv");
  ASSERT_TRUE(in);
  std::set<int> covered;
  std::string line;
  int runs = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int first, last, start;
    std::string end, bits;
    fields >> first >> last >> start >> end >> bits;
    ++runs;
    for (int id = first; id <= last; ++id) covered.insert(id);
    const ItemDescriptor &head = Item(static_cast<uint16_t>(first));
    EXPECT_EQ(head.offset, static_cast<uint32_t>(start)) << "run " << first;
    if (bits != "-") {
      int bit = std::stoi(bits);
      for (int id = first; id <= last; ++id) {
        EXPECT_EQ(Item(static_cast<uint16_t>(id)).offset, static_cast<uint32_t>(start)) << id;
        EXPECT_EQ(Type(Item(static_cast<uint16_t>(id))), static_cast<uint32_t>(16 + bit++)) << id;
      }
    } else if (end != "-") {
      const ItemDescriptor &tail = Item(static_cast<uint16_t>(last));
      EXPECT_EQ(tail.offset + Size(tail) - 1, static_cast<uint32_t>(std::stoi(end))) << "run " << first;
    }
  }
  EXPECT_GT(runs, 50);
  EXPECT_EQ(covered.size(), 722u);
  EXPECT_EQ(*covered.rbegin(), 722);
  // A few positions the device-mode layout fixes.
  EXPECT_EQ(Item(35).offset, 368u);
  EXPECT_EQ(Item(704).offset, 224u);
  EXPECT_EQ(Item(697).offset, 228u);
  EXPECT_EQ(Item(242).offset, 811u);
  EXPECT_EQ(Item(705).offset, 1218u);
  EXPECT_EQ(Item(722).offset, 1235u);
  EXPECT_EQ(Size(Item(153)), 2u);  // a bit's size is its word's width
  EXPECT_EQ(Size(Item(55)), 4u);
  EXPECT_EQ(Size(Item(88)), 1u);
}

TEST(ModelTables, AreasTwoAndThreeKeepTheFixedPoints) {
  for (uint16_t id = 10418; id <= 10425; ++id) {
    EXPECT_EQ(Item(id).offset, 340u) << id;
    EXPECT_EQ(Type(Item(id)), 16u + (id - 10418u)) << id;
  }
  for (uint16_t id = 10426; id <= 10433; ++id) {
    EXPECT_EQ(Item(id).offset, 341u) << id;
    EXPECT_EQ(Type(Item(id)), 16u + (id - 10426u)) << id;
  }
  for (uint16_t id = 10386; id <= 10417; ++id) {
    EXPECT_EQ(Item(id).offset, Item(10386).offset) << id;
    EXPECT_EQ(Size(Item(id)), 4u);
  }
  const uint16_t pointers[] = {10005, 10007, 10009, 10011};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Item(pointers[i]).offset, 348u + 8u * static_cast<uint32_t>(i));
  // Computed items: the six 32-bit words at the start of area 3.
  for (uint16_t id = 723; id <= 914; ++id) {
    EXPECT_EQ(Area(Item(id)), 3u);
    EXPECT_EQ(Item(id).offset, 4u * ((id - 723u) / 32u)) << id;
    EXPECT_EQ(Type(Item(id)), 16u + (id - 723u) % 32u) << id;
  }
  // Area 2 uses bytes 0-344 and 860-5263 only, the pointer slots aside.
  for (int i = 0; i < kItemCount; ++i) {
    const ItemDescriptor &d = kItemTemplates[i];
    uint32_t end = d.offset + Size(d);
    if (Area(d) == 2) {
      bool pointer = d.id == 10005 || d.id == 10007 || d.id == 10009 || d.id == 10011;
      EXPECT_TRUE(end <= 345 || d.offset >= 860 || pointer) << d.id;
      EXPECT_LE(end, kArea2Size) << d.id;
    } else if (Area(d) == 3) {
      EXPECT_LE(end, kArea3Size) << d.id;
    }
  }
}

// Every byte an item touches belongs to it alone (bits: the byte of their
// bit, shared only with the bits of the same word).
TEST(ModelTables, NoTwoItemsShareAByte) {
  std::vector<int> owner(kSettingsBufferSize, 0);
  for (int i = 0; i < kItemCount; ++i) {
    const ItemDescriptor &d = kItemTemplates[i];
    uint32_t start = kAreaBase[Area(d)] + d.offset;
    uint32_t first = start, last = start + Size(d) - 1;
    int key = d.id;
    if (IsBitType(Type(d))) {
      first = last = start + (Type(d) - 16) / 8;
      key = -static_cast<int>(start) - 1;  // the word
    }
    for (uint32_t b = first; b <= last; ++b) {
      ASSERT_TRUE(owner[b] == 0 || owner[b] == key) << "item " << d.id << " at buffer byte " << b;
      owner[b] = key;
    }
  }
}

TEST(ModelTables, NamesOfDescribedItems) {
  const NameTableEntry *jobBinder = CfgFindNameEntry("MVX_kdmJobBinder");
  ASSERT_NE(jobBinder, nullptr);
  EXPECT_EQ(jobBinder->nameIndex, 10);
  EXPECT_EQ(jobBinder->item, 704);
  EXPECT_EQ(Item(704).nameIndex, 10);
  const NameTableEntry *message = CfgFindNameEntryByIndex(474);
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->name, "MVX_ScaleIllegalMessage");
  EXPECT_EQ(message->item, 0);

  struct Named {
    uint16_t id;
    const char *name;
  };
  const Named named[] = {{819, "MVX_PrintPaperOrient"}, {10049, "MVX_OptionMailBox1"},
                         {866, "MVX_CustomMedia16QuotCheck"}, {885, "MVX_CustomMediaNotCover"},
                         {972, "MVX_BrightnessImage"}, {7, "MVX_dmOrientation"}, {92, "MVX_kdmNUPType"}};
  for (const Named &n : named) {
    ASSERT_NE(Item(n.id).nameIndex, 0) << n.id;
    const NameTableEntry *entry = CfgFindNameEntryByIndex(Item(n.id).nameIndex);
    ASSERT_NE(entry, nullptr) << n.id;
    EXPECT_STREQ(entry->name, n.name);
    EXPECT_EQ(entry->item, n.id);
  }
  // Items with fallback resolvers that no rule asks about stay undescribed.
  EXPECT_EQ(Item(38).nameIndex, 0);
  EXPECT_EQ(Item(40).nameIndex, 0);
  EXPECT_EQ(Item(723).nameIndex, 0);

  std::set<int> indexes;
  std::set<std::string> names;
  int described = 0;
  for (int n = 0; n < CfgGetNameCount(); ++n) {
    const NameTableEntry *row = CfgGetNameRow(n);
    EXPECT_TRUE(indexes.insert(row->nameIndex).second) << row->name;
    EXPECT_TRUE(names.insert(row->name).second) << row->name;
  }
  for (int i = 0; i < kItemCount; ++i) {
    if (kItemTemplates[i].nameIndex == 0) continue;
    ++described;
    const NameTableEntry *row = CfgFindNameEntryByIndex(kItemTemplates[i].nameIndex);
    ASSERT_NE(row, nullptr) << kItemTemplates[i].id;
    EXPECT_EQ(row->item, kItemTemplates[i].id);
  }
  EXPECT_GT(described, 200);
  EXPECT_GT(CfgGetNameCount(), 590);
}

TEST(ModelTables, DriverConstants) {
  using Slot = ConstantSlot;
  EXPECT_EQ(CfgGetConstant(nullptr, Slot::DefaultSpecVersion), 0x401u);
  EXPECT_EQ(CfgGetConstant(nullptr, Slot::PrivateTag), 0x76697270u);
  EXPECT_EQ(CfgGetConstant(nullptr, Slot::MachineId), 90u);
  EXPECT_EQ(CfgGetConstant(nullptr, Slot::FreeSizeWidthMin), 3022u);
  EXPECT_EQ(CfgGetConstant(nullptr, Slot::FreeSizeLengthMax), 59528u);
  EXPECT_EQ(std::u16string(CfgGetConstantText(nullptr, Slot::PrinterIniName)), u"melvsets.ini");
  EXPECT_EQ(std::u16string(CfgGetConstantText(nullptr, Slot::DescriptionVersion)), u"9.00");
  EXPECT_EQ(std::u16string(CfgGetConstantText(nullptr, Slot::Reserved50)), u"");
  // The slots keep the numbers the device mode and the other libraries know
  // them by.
  EXPECT_EQ(static_cast<int>(Slot::MachineId), 36);
  EXPECT_EQ(static_cast<int>(Slot::DescriptionVersion), 57);
  EXPECT_EQ(static_cast<int>(Slot::ModelFlagsTable), kDriverConstantCount - 1);
  // A slot read as the wrong kind, and slots out of range, give nothing.
  EXPECT_EQ(CfgGetConstantText(nullptr, Slot::DefaultSpecVersion), nullptr);
  EXPECT_EQ(CfgGetConstant(nullptr, Slot::PrinterIniName), 0u);
  EXPECT_EQ(CfgGetConstant(nullptr, static_cast<Slot>(kDriverConstantCount)), 0u);
  EXPECT_EQ(CfgGetConstant(nullptr, static_cast<Slot>(-1)), 0u);
  EXPECT_EQ(CfgGetConstantTable(nullptr, Slot::ModelFlagsTable), &melv::model::kModelFlagsTable);
  EXPECT_EQ(CfgGetConstant(nullptr, Slot::ModelFlagsTable), 0u);
}

TEST(ModelTables, SpecialKinds) {
  const std::pair<uint16_t, uint8_t> kinds[] = {{210, 1}, {98, 2}, {691, 2}, {1, 3}, {697, 5}, {992, 6},
                                                {993, 7}, {96, 9}, {97, 10}, {69, 11}, {1251, 12}, {111, 13}};
  for (auto [id, kind] : kinds) EXPECT_EQ(Item(id).specialKind, kind) << id;
  EXPECT_EQ(Item(7).specialKind, 0);
}

}  // namespace

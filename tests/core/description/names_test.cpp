// The value-name and value-display tables and their look-ups.
#include <gtest/gtest.h>

#include <string>

#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_tables.hpp"
#include "item_context.hpp"

namespace {

TEST(ValueNames, SymbolsByItemAndOption) {
  const ValueNameEntry *off = CfgFindValueSymbol(704, 0);
  ASSERT_NE(off, nullptr);
  EXPECT_STREQ(off->symbol, "KDMJOBBINDER_OFF");
  EXPECT_EQ(off->nameIndex, 10);
  EXPECT_EQ(off->kind, 1u);
  // Found only in the display table, after the value-name table fails.
  EXPECT_EQ(CfgFindValueName(10232, 16), nullptr);
  const ValueNameEntry *media = CfgFindValueSymbol(10232, 16);
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->value, 264u);
  EXPECT_EQ(CfgFindValueDisplay(10232, 16), media);
  const ValueNameEntry *portrait = CfgFindValueSymbol(7, 2026);
  ASSERT_NE(portrait, nullptr);
  EXPECT_STREQ(portrait->symbol, "IDS_ORIENTATION_PORTRAIT");
  EXPECT_EQ(CfgFindValueSymbol(7, 3000), nullptr);
  EXPECT_EQ(CfgFindValueSymbol(12, 1), nullptr);  // copies carry no option list
}

TEST(ValueNames, SymbolsByName) {
  const ValueNameEntry *layout = CfgFindValueSymbolByName("KDMNUPTYPE_LAYOUT33");
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->item, 92);
  EXPECT_EQ(layout->option, 33u);
  const ValueNameEntry *land = CfgFindValueSymbolByName("IDS_NUPTYPE_LAYOUT33_LAND");
  ASSERT_NE(land, nullptr);
  EXPECT_EQ(land->option, 6292u);
  EXPECT_EQ(land->value, 33u);
  EXPECT_EQ(CfgFindValueSymbolByName("NO_SUCH_SYMBOL"), nullptr);
  EXPECT_EQ(CfgFindValueSymbolByName(nullptr), nullptr);
}

// Every offered entry of every option list is shown under its option id,
// and the tables carry the item's own name index.
TEST(ValueNames, EveryOptionHasItsRows) {
  int count = 0;
  const ItemDescriptor *items = CfgGetItemTemplates(&count);
  int lists = 0;
  for (int i = 0; i < count; ++i) {
    const ItemDescriptor &item = items[i];
    if (!item.side.options) continue;
    ++lists;
    int terminators = 0;
    for (const OptionListEntry *e = item.side.options; terminators < 2; ++e) {
      if (e->option == 0) {
        bool oriented = item.id == 92 || item.id == 94 || item.id == 120 || item.id == 121;
        if (!oriented || ++terminators == 2) break;
        continue;
      }
      // An item without a field name (the UI's control-bound items) has
      // display rows only: no stem to name its values by.
      const bool named = item.side.fieldName && item.side.fieldName[0];
      const ValueNameEntry *name = CfgFindValueName(item.id, e->value);
      if (named) {
        ASSERT_NE(name, nullptr) << item.id << " value " << e->value;
        EXPECT_EQ(name->nameIndex, static_cast<uint16_t>(item.nameIndex));
      } else {
        EXPECT_EQ(name, nullptr) << item.id << " value " << e->value;
      }
      if (e->option == kOptionNeverOffered) continue;
      const ValueNameEntry *display = CfgFindValueDisplay(item.id, e->option);
      ASSERT_NE(display, nullptr) << item.id << " option " << e->option;
      EXPECT_EQ(display->value, e->value);
      EXPECT_EQ(std::string(display->symbol).rfind("IDS_", 0), 0u);
    }
  }
  EXPECT_GT(lists, 40);
}

TEST(Names, LookUps) {
  EXPECT_EQ(CfgFindNameEntryByIndex(32000), nullptr);
  EXPECT_EQ(CfgFindNameEntry(nullptr), nullptr);
  EXPECT_EQ(CfgFindNameEntry("MVX_NoSuchName"), nullptr);
  const NameTableEntry *convert = CfgFindNameEntry("MVX_ConvertDevmode");
  ASSERT_NE(convert, nullptr);
  EXPECT_EQ(convert->item, 0);
  const NameTableEntry *first = CfgFindNameEntryByItem(13);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "MVX_dmDefaultSource");
  EXPECT_EQ(CfgFindNameEntryByItem(0), nullptr);
  EXPECT_EQ(CfgGetNameRow(-1), nullptr);
  EXPECT_EQ(CfgGetNameRow(CfgGetNameCount()), nullptr);
}

}  // namespace

// Item descriptors: the template, the runtime copy a context owns, the
// lookup by id and by name index, and the change marks.
#include <cstring>

#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_tables.hpp"

namespace {

// Ids above this follow the gap: id 10001 sits at row kDeviceItemRow.
constexpr uint32_t kGapBase = 10000;

ItemDescriptor *SearchById(ItemDescriptorTable *table, uint32_t count, uint16_t id) {
  // Rows are in ascending id order (the template's order, kept by the copy).
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    uint16_t at = table->rows[mid].id;
    if (at == id) return &table->rows[mid];
    if (at < id) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

}  // namespace

// Finds an item in constant time by its position in the id runs; an id whose
// position holds another item (1556-1989 land on the rows of 10001-10434) or
// lies past the table is searched, so that unknown ids find nothing.
ItemDescriptor *CfgFindDescriptor(SettingsContext *context, uint16_t id) {
  if (!context || !context->items || !context->items->rows || id == 0) return nullptr;
  ItemDescriptorTable *table = context->items;
  uint32_t count = table->count > 0 ? static_cast<uint32_t>(table->count) : 0;
  uint32_t position = id;
  if (position > kGapBase) position = static_cast<uint32_t>(melv::model::kDeviceItemRow) + position - kGapBase;
  if (position >= 1 && position <= count && table->rows[position - 1].id == id) return &table->rows[position - 1];
  return SearchById(table, count, id);
}

// The descriptor carrying the name index, else the item the name table binds
// that name to.
ItemDescriptor *CfgFindDescriptorByNameIndex(SettingsContext *context, int16_t nameIndex) {
  if (!context || !context->items || !context->items->rows || nameIndex == 0) return nullptr;
  ItemDescriptorTable *table = context->items;
  for (int16_t i = 0; i < table->count; ++i) {
    if (table->rows[i].nameIndex == nameIndex) return &table->rows[i];
  }
  const NameTableEntry *name = CfgFindNameEntryByIndex(nameIndex);
  if (!name || name->item == 0) return nullptr;
  return CfgFindDescriptor(context, static_cast<uint16_t>(name->item));
}

const char16_t *CfgGetItemFieldName(SettingsContext *context, uint16_t id) {
  const ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  return descriptor ? descriptor->side.fieldName : nullptr;
}

bool CfgIsPointerItem(uint16_t id) {
  namespace item = melv::item;
  return id == item::kdmFontTable || id == item::kdmDeviceFont || id == item::kdmOptionFont ||
         id == item::kdmInstOptionFont;
}

const ItemDescriptor *CfgGetItemTemplates(int *count) {
  if (count) *count = melv::model::kItemCount;
  return melv::model::kItemTemplates;
}

// One block: the header, then the rows. The side blocks live in the rows,
// so a copy is one allocation that either succeeds whole or fails.
ItemDescriptorTable *CfgCopyDescriptorTable() {
  constexpr size_t header = (sizeof(ItemDescriptorTable) + alignof(ItemDescriptor) - 1) &
                            ~(alignof(ItemDescriptor) - 1);
  constexpr size_t count = melv::model::kItemCount;
  // Every row is copied over: the block needs no zero fill but its header's.
  auto *block = static_cast<unsigned char *>(CfgAllocUnfilled(header + count * sizeof(ItemDescriptor)));
  if (!block) return nullptr;
  std::memset(block, 0, header);
  auto *table = reinterpret_cast<ItemDescriptorTable *>(block);
  table->count = static_cast<int16_t>(count);
  table->rows = reinterpret_cast<ItemDescriptor *>(block + header);
  std::memcpy(table->rows, melv::model::kItemTemplates, count * sizeof(ItemDescriptor));
  for (size_t i = 0; i < count; ++i) {
    table->rows[i].state = static_cast<uint16_t>(table->rows[i].state & ~kStateChangeMask);
    table->rows[i].updateMask = 0;
  }
  return table;
}

void CfgFreeDescriptorTable(ItemDescriptorTable *table) { CfgFree(table); }

void CfgMarkItemChanged(SettingsContext *context, ItemDescriptor *descriptor) {
  if (descriptor) descriptor->state = static_cast<uint16_t>((descriptor->state & ~kStateChangeMask) | 1);
  if (context && context->work) context->work->items.settingsChanged = 1;
}

void CfgClearChangeMarks(SettingsContext *context) {
  if (!context || !context->items || !context->items->rows) return;
  for (int16_t i = 0; i < context->items->count; ++i) {
    ItemDescriptor &row = context->items->rows[i];
    row.state = static_cast<uint16_t>(row.state & ~kStateChangeMask);
  }
}

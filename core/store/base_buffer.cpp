// The pointer items of a settings buffer, and the base buffer: the last
// committed settings of a context, with its own copies of the font blocks.
#include <cstring>

#include "core/font_items.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_tables.hpp"

namespace {

const ItemDescriptor *TemplateOf(uint16_t id) {
  int count = 0;
  const ItemDescriptor *rows = CfgGetItemTemplates(&count);
  // Ids from 10001 are the catalogue's second run.
  const int row = melv::model::kDeviceItemRow + (id - 10001);
  return rows && id > 10000 && row < count ? &rows[row] : nullptr;
}

uint8_t *BaseBuffer(SettingsContext *context) {
  return context && context->work ? context->work->context.baseBuffer : nullptr;
}

// The installed option fonts: a pointer item whose block the context does
// not own.
constexpr uint16_t kInstalledOptionFonts = 10011;

}  // namespace

void *CfgGetBufferPointerItem(uint8_t *buffer, uint16_t id) {
  uint8_t *slot = CfgGetBufferItemAddress(buffer, TemplateOf(id));
  void *value = nullptr;
  if (slot) std::memcpy(&value, slot, sizeof value);
  return value;
}

void CfgSetBufferPointerItem(uint8_t *buffer, uint16_t id, void *value) {
  if (uint8_t *slot = CfgGetBufferItemAddress(buffer, TemplateOf(id))) std::memcpy(slot, &value, sizeof value);
}

void CfgClearBufferFontItems(uint8_t *buffer) {
  if (!buffer) return;
  for (const FontItem &font : kFontItems) {
    CfgSetBufferPointerItem(buffer, font.pointer, nullptr);
    const ItemDescriptor *count = TemplateOf(font.count);
    if (uint8_t *slot = CfgGetBufferItemAddress(buffer, count)) std::memset(slot, 0, SizeOfWord(count->sizeWord));
  }
  CfgSetBufferPointerItem(buffer, kInstalledOptionFonts, nullptr);
}

int PerFreeFontItems(SettingsContext *context) {
  if (!context || !context->buffer) return 1;
  for (const FontItem &font : kFontItems) {
    CfgFree(CfgGetBufferPointerItem(context->buffer, font.pointer));
    CfgSetBufferPointerItem(context->buffer, font.pointer, nullptr);
  }
  return 1;
}

int CfgFreeBasePointerItems(SettingsContext *context) {
  uint8_t *base = BaseBuffer(context);
  if (!base) return 0;
  for (const FontItem &font : kFontItems) {
    CfgFree(CfgGetBufferPointerItem(base, font.pointer));
    CfgSetBufferPointerItem(base, font.pointer, nullptr);
  }
  return 1;
}

// The base's previous font copies are freed first: a second commit would
// otherwise lose them. Item 10011 is not copied (it is not a block the
// context owns).
int CfgCommitBaseBuffer(SettingsContext *context) {
  uint8_t *base = BaseBuffer(context);
  if (!base) return 0;
  CfgFreeBasePointerItems(context);
  if (!context->buffer) return 1;
  std::memcpy(base, context->buffer, kSettingsBufferSize);
  for (const FontItem &font : kFontItems) {
    const ItemDescriptor *countItem = TemplateOf(font.count);
    // Counts are signed 16-bit items; a negative one copies nothing.
    const auto count = static_cast<int16_t>(CfgReadBufferItemValue(context->buffer, countItem));
    const void *source = CfgGetBufferPointerItem(context->buffer, font.pointer);
    const size_t bytes = count > 0 ? static_cast<size_t>(count) * font.recordSize : 0;
    void *copy = bytes && source ? CfgAlloc(bytes) : nullptr;
    if (copy) std::memcpy(copy, source, bytes);
    CfgSetBufferPointerItem(base, font.pointer, copy);
    if (uint8_t *slot = CfgGetBufferItemAddress(base, countItem)) {
      // The count keeps its own width; only a failed copy zeroes it.
      if (!copy) std::memset(slot, 0, SizeOfWord(countItem->sizeWord));
    }
  }
  return 1;
}

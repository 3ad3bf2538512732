// The description's font lists in the record forms the stored settings use:
// device fonts, option-font cartridges and the TrueType substitution pairs.
#include <cstring>

#include "core/conversions.hpp"
#include "core/description/paper_geometry.hpp"
#include "core/description/records.hpp"
#include "core/model_database.hpp"

namespace {

// Capacity of each name field in char16_t, also passed as the conversion limit.
constexpr int kNameChars = 32;

// Link arrays of a loaded image may lie at any even offset.
template <typename T>
T *LinkAt(T *const *links, uint32_t i) {
  // memcpy reads the pointer without the aligned load that links[i] would need.
  T *link;
  std::memcpy(&link, links + i, sizeof link);
  return link;
}

void CopyName(char16_t (&out)[kNameChars], const char *name) {
  // A null name leaves the output field as it was.
  if (name) RulAnsiToWide(out, name, kNameChars);
}

FontListRecord *FontList(FontEntry *const *entries, uint32_t n, uint32_t *count) {
  // Null entries or n of 0 allocate nothing. The count is then set to 0 and null is returned.
  auto *records = n > 0 && entries ? static_cast<FontListRecord *>(CfgAlloc(sizeof(FontListRecord) * n)) : nullptr;
  if (count) *count = records ? n : 0;
  if (!records) return nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const FontEntry *entry = LinkAt(entries, i);
    // A null entry leaves its record unwritten but still counted in n.
    if (!entry) continue;
    records[i].fontId = entry->fontId;
    CopyName(records[i].name, entry->name);
  }
  return records;
}

}  // namespace

FontListRecord *RulGetDeviceFontList(SettingsContext *context, uint32_t *count) {
  const CompiledDescription *d = context ? context->description : nullptr;
  // A null context or description gives count 0 and null through the same path.
  return d ? FontList(d->deviceFonts, d->deviceFontCount, count) : FontList(nullptr, 0, count);
}

FontListRecord *RulGetOptionFontList(SettingsContext *context, uint32_t *count) {
  const CompiledDescription *d = context ? context->description : nullptr;
  return d ? FontList(d->fontCartridges, d->fontCartridgeCount, count) : FontList(nullptr, 0, count);
}

FontPairRecord *RulGetFontTables(SettingsContext *context, uint32_t *count) {
  const CompiledDescription *d = context ? context->description : nullptr;
  if (!d) return nullptr;
  const DescriptionNode *node = d->nodeList;
  while (node && node->kind != kKindFontTbl) node = node->next;
  // Only the first FontTbl node is searched.
  if (!node) return nullptr;
  const FontChoice *table = static_cast<const FontChoice *>(node->values);
  while (table && table->pairCount == 0) table = reinterpret_cast<const FontChoice *>(table->head.next);
  if (!table) return nullptr;
  auto *records = static_cast<FontPairRecord *>(CfgAlloc(sizeof(FontPairRecord) * table->pairCount));
  if (!records) return nullptr;
  for (uint32_t i = 0; i < table->pairCount; ++i) {
    // Each name array is optional; a missing one leaves that side of every record unwritten.
    if (table->trueTypeNames) CopyName(records[i].trueTypeName, LinkAt(table->trueTypeNames, i));
    if (table->deviceNames) CopyName(records[i].deviceName, LinkAt(table->deviceNames, i));
  }
  // Count is written only on success; the null returns above leave *count untouched.
  if (count) *count = table->pairCount;
  return records;
}

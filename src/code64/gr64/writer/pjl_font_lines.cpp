// The font lines of the job header: the printer's device fonts (DEVFONTID)
// and the TrueType-to-device substitution table (SUBFONTTABLE).
#include <cstdio>
#include <cstring>

#include "core/conversions.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "gr64/writer/pjl_text.hpp"

namespace {

constexpr size_t kDeviceFontRecord = 68;   // u32 id, 32 UTF-16 characters
constexpr size_t kSubFontRecord = 128;     // two names of 32 UTF-16 characters
constexpr size_t kFontNameCharacters = 32;

// A record's name of 32 characters as at most 32 bytes of text.
void AppendFontName(const uint8_t *at, PjlText *out) {
  char16_t wide[kFontNameCharacters + 1] = {};
  std::memcpy(wide, at, kFontNameCharacters * sizeof(char16_t));
  char text[kFontNameCharacters + 1];
  RulWideToAnsiZ(text, wide, sizeof text);
  OutAppendString(out, text);
}

// Ends a list of "<entry>/" items: its last "/" becomes "\" \r\n".
void CloseList(PjlText *out) {
  out->length -= 1;
  OutAppendBytes(out, "\" \r\n", 4);
}

int32_t Count(SettingsContext *context, uint16_t item) {
  return static_cast<int32_t>(static_cast<uint32_t>(CfgGetItemValue(context, item)));
}

const uint8_t *List(SettingsContext *context, uint16_t item) {
  return reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(CfgGetItemValue(context, item)));
}

}  // namespace

// A list whose every record is skipped (ids 0xFFFF) gives no line: there is
// no font to declare and no "/" to close.
void OutWriteDeviceFontLine(SettingsContext *context, PjlText *out) {
  const int32_t count = Count(context, melv::item::kdmDeviceFontNum);
  const uint8_t *list = List(context, melv::item::kdmDeviceFont);
  if (count <= 0 || list == nullptr) return;
  bool any = false;
  for (int32_t i = 0; i < count && !any; ++i) {
    uint32_t id;
    std::memcpy(&id, list + static_cast<size_t>(i) * kDeviceFontRecord, sizeof id);
    any = (id & 0xffff) != 0xffff;
  }
  if (!any) return;
  OutAppendString(out, "@PJL SET DEVFONTID = \"");
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t *record = list + static_cast<size_t>(i) * kDeviceFontRecord;
    uint32_t id;
    std::memcpy(&id, record, sizeof id);
    if ((id & 0xffff) == 0xffff) continue;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(id & 0xffff));
    OutAppendString(out, digits);
    OutAppendString(out, "+");
    AppendFontName(record + 4, out);
    OutAppendString(out, "/");
  }
  CloseList(out);
}

void OutWriteSubFontLine(SettingsContext *context, DescriptionNode *node, uint32_t value, PjlText *out) {
  if (RulNodeValueShape(node->kind) != kShapeFontChoices) return;
  const FontChoice *choice = nullptr;
  for (auto *c = static_cast<DescriptionChoice *>(node->values); c != nullptr; c = c->next)
    if ((c->optionId & 0xffff) == (value & 0xffff)) {
      choice = AsFontChoice(c);
      break;
    }
  if (choice == nullptr || choice->pairCount == 0) return;
  const int32_t count = Count(context, melv::item::kdmFontTableNum);
  const uint8_t *list = List(context, melv::item::kdmFontTable);
  if (count <= 0 || list == nullptr) return;
  OutAppendString(out, "@PJL SET SUBFONTTABLE = \"");
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t *record = list + static_cast<size_t>(i) * kSubFontRecord;
    AppendFontName(record, out);
    OutAppendString(out, "+");
    AppendFontName(record + kSubFontRecord / 2, out);
    OutAppendString(out, "/");
  }
  CloseList(out);
}

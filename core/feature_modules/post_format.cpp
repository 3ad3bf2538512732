// Completion of loaded strings from the settings, by the post-format table:
// an item's text, a custom size with its dimensions, the unit name, a
// module's text, the custom-size limits and custom media names. Every
// completion stays within the caller's capacity and cuts only between
// whole characters.
#include "core/post_format.hpp"

#include <cstdint>

#include "core/feature_modules.hpp"
#include "core/free_size_module.hpp"
#include "core/free_size_slot.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/setting_predicates.hpp"
#include "core/settings_context.hpp"
#include "core/string_resources.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"
#include "plat/format.h"
#include "plat/text.h"

namespace {

constexpr int kItemTextChars = 1025;
constexpr int kMediaNameChars = 257;  // 256 units and a terminator
constexpr int kMediaNameBytes = 258;  // 257 bytes and a terminator

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Appends text to buffer within capacity; a cut never splits a surrogate
// pair.
void AppendCut(char16_t *buffer, int capacity, const char16_t *text) {
  int at = lstrlenW(buffer);
  for (int i = 0; text && text[i] && at + 1 < capacity; ++i) {
    if (IsHighSurrogate(text[i]) && at + 2 >= capacity) break;
    buffer[at++] = text[i];
  }
  buffer[at] = 0;
}

void CopyCut(char16_t *buffer, int capacity, const char16_t *text) {
  buffer[0] = 0;
  AppendCut(buffer, capacity, text);
}

const PostFormatEntry *FindRow(uint32_t id) {
  for (const PostFormatEntry *row = CfgGetPostFormatTable(); row && row->stringId; ++row) {
    if (row->stringId == id) return row;
  }
  return nullptr;
}

// The item's text into text (kItemTextChars units); empty when the item has
// no storage or is larger than the buffer.
void ReadItemText(SettingsContext *context, uint16_t id, char16_t *text) {
  text[0] = 0;
  const ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (!descriptor || SizeOfWord(descriptor->sizeWord) >= kItemTextChars) return;
  if (!CfgReadItemText(context, descriptor, text)) text[0] = 0;
}

// The display unit's name (string 153 metric, 154 inch), at most 15 units.
void LoadUnitName(SettingsContext *context, char16_t *unit) {
  unit[0] = 0;
  CfgLoadString(context, CfgIsMetricDisplayUnit(context) ? 153 : 154, unit, kUnitNameChars, 0);
}

void AppendItemText(SettingsContext *context, const PostFormatEntry &row, char16_t *buffer, int capacity) {
  char16_t text[kItemTextChars];
  ReadItemText(context, row.item, text);
  AppendCut(buffer, capacity, u":");
  AppendCut(buffer, capacity, text);
}

int32_t Clamp(int32_t value, int32_t minimum, int32_t maximum) {
  if (value > maximum) return maximum;
  if (value < minimum) return minimum;
  return value;
}

// "(W x L unit)" of a size in 1200-dpi dots, with the decimal comma.
void AppendDimensions(SettingsContext *context, int32_t widthDots, int32_t lengthDots, char16_t *buffer,
                      int capacity) {
  const uint32_t w = CfgItemDotsToDisplayUnits(context, 0, widthDots);
  const uint32_t l = CfgItemDotsToDisplayUnits(context, 0, lengthDots);
  char16_t size[64];
  if (CfgIsMetricDisplayUnit(context)) {
    wsprintfW(size, u"(%u.%01u x %u.%01u", w / 10, w % 10, l / 10, l % 10);
  } else {
    wsprintfW(size, u"(%u.%02u x %u.%02u", w / 100, w % 100, l / 100, l % 100);
  }
  char16_t unit[kUnitNameChars];
  LoadUnitName(context, unit);
  AppendCut(buffer, capacity, size);
  AppendCut(buffer, capacity, unit);
  AppendCut(buffer, capacity, u")");
  if (CfgUsesDecimalComma(context)) CfgUseDecimalComma(buffer);
}

void FormatCustomSize(SettingsContext *context, uint32_t id, char16_t *buffer, int capacity) {
  int32_t width = 0, length = 0;
  if (id >= 109 && id <= 118) {
    const FreeSizeSlot *slot = CfgGetFreeSizeSlot(context, static_cast<int>(id - 109));
    if (!slot) return;
    int32_t maximum = 0, minimum = 0;
    width = slot->width;
    length = slot->length;
    if (RulGetFreeSizeLimits(context, slot->tray, slot->orientation, &maximum, &minimum, 0)) {
      width = Clamp(width, minimum, maximum);
    }
    if (RulGetFreeSizeLimits(context, slot->tray, slot->orientation, &maximum, &minimum, 1)) {
      length = Clamp(length, minimum, maximum);
    }
    char name[kFreeSizeTextBytes + 1] = {};
    for (int i = 0; i < kFreeSizeTextBytes && slot->name[i]; ++i) name[i] = slot->name[i];
    char16_t wide[kFreeSizeTextBytes + 1] = {};
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide, kFreeSizeTextBytes + 1);
    CopyCut(buffer, capacity, wide);
  } else {
    const bool user = id == 752 || id == 13379;
    width = static_cast<int32_t>(
        CfgGetItemOption(context, user ? melv::item::kdmPaperFreeSizeWidth : melv::item::kdmPrintFreeSizeWidth));
    length = static_cast<int32_t>(
        CfgGetItemOption(context, user ? melv::item::kdmPaperFreeSizeLength : melv::item::kdmPrintFreeSizeLength));
  }
  AppendDimensions(context, width, length, buffer, capacity);
}

void FormatUnitName(SettingsContext *context, char16_t *buffer, int capacity) {
  char16_t unit[kUnitNameChars];
  LoadUnitName(context, unit);
  CopyCut(buffer, capacity, unit);
}

void FormatByModule(SettingsContext *context, uint32_t id, char16_t *buffer, int capacity) {
  PostFormatTextRequest request{id, buffer, static_cast<uint64_t>(capacity)};
  CfgBroadcastModuleEvent(context, kEventPostFormatText, &request);
  buffer[capacity - 1] = 0;  // a module that overran its bound still leaves a terminated text
}

// A limit in display units as text; whole metric values without ".0".
void FormatLimit(SettingsContext *context, int32_t dots, char16_t *text) {
  const bool metric = CfgIsMetricDisplayUnit(context) != 0;
  const uint32_t units = CfgItemDotsToDisplayUnits(context, 0, dots);
  CfgFormatDecimal(text, metric ? 10 : 100, static_cast<int32_t>(units), context);
  const int n = lstrlenW(text);
  if (metric && n >= 2 && text[n - 1] == u'0') text[n - 2] = 0;
}

// Fills the first two "%s" of format with first and second ("%%" is a
// percent sign; any other "%" stays as it is), within capacity. The format
// is the resource's text, never handed to a formatter.
void FillFormat(const char16_t *format, const char16_t *first, const char16_t *second, char16_t *buffer,
                int capacity) {
  buffer[0] = 0;
  int used = 0;
  char16_t one[2] = {0, 0};
  for (int i = 0; format[i]; ++i) {
    if (format[i] == u'%' && format[i + 1] == u's' && used < 2) {
      AppendCut(buffer, capacity, used++ == 0 ? first : second);
      ++i;
      continue;
    }
    if (format[i] == u'%' && format[i + 1] == u'%') ++i;
    one[0] = format[i];
    AppendCut(buffer, capacity, one);
  }
}

void FormatSizeLimits(SettingsContext *context, uint32_t id, char16_t *buffer, int capacity) {
  char16_t minimum[32], maximum[32];
  const bool metric = CfgIsMetricDisplayUnit(context) != 0;
  const uint32_t page = static_cast<uint32_t>(context->pageId);
  if (page == 1017 || page == 1041) {
    namespace item = melv::item;
    uint16_t trayItem = item::wdmFreeSizeTray, orientItem = item::wdmFreeSizeOrient;
    if (page == 1041) {
      const bool user = CfgGetItemValue(context, item::wdmInputFreeSizeType) == 1;
      trayItem = user ? item::kdmPaperFreeSizeTray : item::kdmPrintFreeSizeTray;
      orientItem = user ? item::kdmPaperFreeSizeOrient : item::kdmPrintFreeSizeOrient;
    }
    int32_t hi = 0, lo = 0;
    RulGetFreeSizeLimits(context, static_cast<int16_t>(CfgGetItemValue(context, trayItem)),
                         static_cast<int16_t>(CfgGetItemValue(context, orientItem)), &hi, &lo,
                         id == 13273 || id == 13274 ? 1 : 0);
    FormatLimit(context, lo, minimum);
    FormatLimit(context, hi, maximum);
  } else {
    CopyCut(minimum, 32, metric ? u"0" : u"0.00");
    CopyCut(maximum, 32, metric ? u"0" : u"0.00");
  }
  char16_t *format = static_cast<char16_t *>(CfgAlloc(static_cast<size_t>(capacity) * sizeof(char16_t)));
  if (!format) return;
  CopyCut(format, capacity, buffer);
  FillFormat(format, minimum, maximum, buffer, capacity);
  CfgFree(format);
}

// The first bytes of narrow text that fit a buffer of capacity, never half
// of a double-byte character.
int WholeCharacterBytes(const char *text, int bytes, int capacity) {
  const UINT codePage = GetACP();
  int j = 0;
  while (j < capacity - 1 && j < bytes) {
    if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[j]))) {
      if (j >= capacity - 2) break;
      j += 2;
    } else {
      ++j;
    }
  }
  return j < bytes ? j : bytes;
}

void FormatMediaName(SettingsContext *context, const PostFormatEntry &row, char16_t *buffer, int capacity) {
  if (!CfgHasModelFlag(context, 1)) return;
  char16_t text[kItemTextChars];
  ReadItemText(context, row.item, text);
  text[kMediaNameChars - 1] = 0;
  if (!text[0]) return;
  char narrow[kMediaNameBytes] = {};
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, kMediaNameBytes - 1, nullptr, nullptr);
  bytes = bytes > 0 ? lstrlenA(narrow) : 0;
  if (bytes >= capacity) bytes = WholeCharacterBytes(narrow, bytes, capacity);
  const int units = bytes > 0 ? MultiByteToWideChar(CP_ACP, 0, narrow, bytes, buffer, capacity - 1) : 0;
  buffer[units > 0 ? units : 0] = 0;
}

}  // namespace

void CfgPostFormatString(SettingsContext *context, uint32_t id, char16_t *buffer, int capacity) {
  if (!context || !buffer || capacity <= 0) return;
  const PostFormatEntry *row = FindRow(id);
  if (!row) return;
  switch (row->kind) {
    case 1: AppendItemText(context, *row, buffer, capacity); break;
    case 2: FormatCustomSize(context, id, buffer, capacity); break;
    case 3: FormatUnitName(context, buffer, capacity); break;
    case 4: FormatByModule(context, id, buffer, capacity); break;
    case 5: FormatSizeLimits(context, id, buffer, capacity); break;
    case 6: FormatMediaName(context, *row, buffer, capacity); break;
    default: break;
  }
}

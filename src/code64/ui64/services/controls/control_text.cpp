// The item bound to a control, display texts of values and control locks.
#include "control_text.hpp"

#include <string>
#include <vector>

#include "control_services.hpp"
#include "core/description/node_queries.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/setting_predicates.hpp"
#include "core/string_resources.hpp"
#include "core/units.hpp"
#include "plat/format.h"
#include "ui_text.hpp"

namespace item = melv::item;

namespace {

constexpr uint32_t kCheckedText = 370, kUncheckedText = 371, kUnknownStampText = 96;
constexpr int kUnitTextChars = 64;
// The controls that show a stamp's name by stamp kind 1, 2 and 3.
constexpr ControlId kStampNameControls[3] = {ControlId::MVX_IDC_STAMP_CHAR_EDIT_NAME,
                                             ControlId::MVX_IDC_STAMP_IMAGE_EDIT_NAME,
                                             ControlId::MVX_IDC_OVERLAY_EDIT_NAME};

// Work items that a page shows as the picture of a setting: their value is
// named by the choices of that setting, not shown as the picture's number.
struct PictureOfSetting {
  uint16_t shown, setting;
};
constexpr PictureOfSetting kPicturesOfSettings[] = {{item::wdmDuplexType, item::kdmDuplexType},
                                                    {item::wdmNUPType, item::kdmNUPType}};

int Finish(char16_t *buffer) { return static_cast<int>(melv::ui::TextLength(buffer)); }

int Number(char16_t *buffer, int size, uint32_t value) {
  char16_t text[24];
  wsprintfW(text, u"%d", static_cast<int>(value));
  melv::ui::CopyCut(buffer, static_cast<size_t>(size), text);
  return Finish(buffer);
}

int String(SettingsContext *context, uint32_t id, char16_t *buffer, int size) {
  CfgLoadString(context, id, buffer, size, 1);
  return Finish(buffer);
}

// A length in 1200-dpi dots, shown in display units: the flag of a control
// bound to the item says so.
bool IsLengthInDots(SettingsContext *context, uint16_t id) {
  const PageTable *pages = context ? context->pages : nullptr;
  for (int16_t p = 0; pages && pages->rows && p < pages->count; ++p) {
    const PageDescriptor &page = pages->rows[p];
    for (int16_t c = 0; page.controls && c < page.controlCount; ++c) {
      const ControlDescriptor &control = page.controls[c];
      if (control.item && control.item->id == id && (control.flags & kControlLengthInDots)) return true;
    }
  }
  return false;
}

// The unit text of a number node (its first format word is the string id).
void AppendUnit(SettingsContext *context, uint16_t id, char16_t *buffer, int size) {
  const DescriptionNode *node = RulGetItemNode(id, context);
  if (!node || !node->values || RulNodeValueShape(node->kind) != kShapeNumeric) return;
  const auto unit = static_cast<const NumericRange *>(node->values)->format;
  if (unit <= 0) return;
  char16_t text[kUnitTextChars] = {};
  CfgLoadString(context, static_cast<uint32_t>(unit), text, kUnitTextChars, 1);
  const int length = Finish(buffer);
  melv::ui::CopyCut(buffer + length, static_cast<size_t>(size - length), text);
}

// A number node's value: a length in dots as a fixed-point number in the
// display unit (tenths of a millimetre or hundredths of an inch), else
// whole; the language's decimal comma; then the node's unit.
int NumberText(SettingsContext *context, uint16_t id, uint32_t value, char16_t *buffer, int size) {
  char16_t text[32];
  if (IsLengthInDots(context, id)) {
    const uint32_t units = CfgItemDotsToDisplayUnits(context, 0, static_cast<int32_t>(value));
    if (CfgIsMetricDisplayUnit(context)) {
      wsprintfW(text, u"%u.%01u", units / 10, units % 10);
    } else {
      wsprintfW(text, u"%u.%02u", units / 100, units % 100);
    }
  } else {
    wsprintfW(text, u"%d", static_cast<int>(value));
  }
  if (CfgUsesDecimalComma(context)) CfgUseDecimalComma(text);
  melv::ui::CopyCut(buffer, static_cast<size_t>(size), text);
  AppendUnit(context, id, buffer, size);
  return Finish(buffer);
}

// The item read takes a character for each of its bytes (a narrow text
// widens), plus the end.
std::vector<char16_t> TextBuffer(const ItemDescriptor *descriptor) {
  return std::vector<char16_t>((descriptor ? SizeOfWord(descriptor->sizeWord) : 0) + 1, 0);
}

int ItemText(SettingsContext *context, ItemDescriptor *descriptor, char16_t *buffer, int size) {
  std::vector<char16_t> text = TextBuffer(descriptor);
  CfgReadItemText(context, descriptor, text.data());
  text.back() = 0;
  melv::ui::CopyCut(buffer, static_cast<size_t>(size), text.data());
  return Finish(buffer);
}

int StampText(SettingsContext *context, uint16_t id, uint32_t kind, char16_t *buffer, int size) {
  if (id == item::kdmWmKind) {
    static const char16_t *const kNames[3] = {u"文字ｽﾀﾝﾌﾟ", u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ", u"合成"};
    if (kind < 1 || kind > 3) return String(context, kUnknownStampText, buffer, size);
    melv::ui::CopyCut(buffer, static_cast<size_t>(size), kNames[kind - 1]);
    return Finish(buffer);
  }
  const uint32_t stamp = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmWmKind));
  ControlDescriptor *control =
      stamp >= 1 && stamp <= 3 ? CfgFindControlById(context, nullptr, kStampNameControls[stamp - 1]) : nullptr;
  if (!control || !control->item) return String(context, kUnknownStampText, buffer, size);
  return ItemText(context, control->item, buffer, size);
}

}  // namespace

uint32_t UisGetControlItemOption(SettingsContext *context, const ControlDescriptor *control) {
  return control && control->item ? CfgReadItemOption(context, control->item) : 0;
}

uint64_t UisWriteControlItemOption(SettingsContext *context, const ControlDescriptor *control, uint32_t option) {
  return control && control->item ? CfgWriteItemOption(context, control->item, option) : 0;
}

uint8_t *UisGetControlItemText(SettingsContext *context, uint16_t controlId, char16_t *buffer) {
  ControlDescriptor *control = CfgFindControlById(context, nullptr, static_cast<ControlId>(controlId));
  return control && control->item && buffer ? CfgReadItemText(context, control->item, buffer) : nullptr;
}

uint8_t *UisSetControlItemText(SettingsContext *context, uint16_t controlId, const char16_t *text) {
  ControlDescriptor *control = CfgFindControlById(context, nullptr, static_cast<ControlId>(controlId));
  return control && control->item && text ? CfgWriteItemText(context, control->item, text) : nullptr;
}

int UisFormatItemValueText(SettingsContext *context, uint16_t id, char16_t *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  for (const PictureOfSetting &picture : kPicturesOfSettings)
    if (id == picture.shown) id = picture.setting;
  ItemDescriptor *descriptor = nullptr;
  const uint32_t option = CfgGetItemOption(context, id, &descriptor);
  const uint32_t kind = RulGetNodeKind(id, context) & 0xFF;
  switch (kind) {
    case 1:
    case 2: {
      const uint32_t shown = UisRemapDisplayOption(option);
      if (String(context, shown, buffer, size) > 0) return Finish(buffer);
      char16_t text[48];
      wsprintfW(text, u"%d is not string-ID", static_cast<int>(shown));
      melv::ui::CopyCut(buffer, static_cast<size_t>(size), text);
      return Finish(buffer);
    }
    case 4: return String(context, option ? kCheckedText : kUncheckedText, buffer, size);
    case 8: return NumberText(context, id, option, buffer, size);
    case 16: return ItemText(context, descriptor, buffer, size);
    default:
      if (id == item::kdmWmKind || id == item::kdmWmID) return StampText(context, id, option, buffer, size);
      return Number(buffer, size, option);
  }
}

int UisIsControlLocked(SettingsContext *context, const ControlDescriptor *control) {
  if (!control || control->lockMessage == 0 || control->lockItem <= 0) return 0;
  ItemDescriptor *descriptor = nullptr;
  const uint64_t value = CfgGetItemValue(context, static_cast<uint16_t>(control->lockItem), &descriptor);
  return descriptor && value != 0 ? 1 : 0;
}

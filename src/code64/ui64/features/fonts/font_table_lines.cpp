// The substitution lines of the font pages' family list: how a line is
// built and split, and how the two owner-drawn lists draw their entries.
#include "core/dialog_ids.hpp"
#include "ui64/features/fonts/font_table_module.hpp"

#include <algorithm>

#include "plat/controls.h"
#include "ui64/features/fonts/font_family_enum.hpp"
#include "ui64/kinds/list_common.hpp"

namespace {

// The family column as drawn and shown: the padded name and the blank
// before the separator.
constexpr size_t kFamilyColumnChars = kFontLineFamilyChars + 1;
constexpr char16_t kSeparator[] = u" > ";

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

void PgFormatFontTableLine(const char16_t *family, const char16_t *device, char16_t *line) {
  // A longer family is cut: its device part still starts at the same place.
  std::u16string text(family ? family : u"");
  text.resize(kFontLineFamilyChars, u' ');
  text += kSeparator;
  text += device ? device : u"";
  const size_t length = std::min(text.size(), kFontLineChars - 1);
  std::copy_n(text.begin(), length, line);
  line[length] = u'\0';
}

std::u16string PgFontLineFamilyColumn(const std::u16string &line) { return line.substr(0, kFamilyColumnChars); }

std::u16string PgFontLineDevicePart(const std::u16string &line) {
  return line.size() > kFontLineDeviceStart ? line.substr(kFontLineDeviceStart) : std::u16string();
}

// Each entry on the background of its state; the family list's line in
// two columns parted by a vertical line at the middle, a line under each.
intptr_t PgDrawFontTableEntry(ControlDescriptor *control, uint32_t message, intptr_t second) {
  return UiDrawOwnerEntry(control, message, second, false, [&](const DRAWITEMSTRUCT &item, bool selected) {
    HDC dc = item.hDC;
    const RECT &rect = item.rcItem;
    const std::u16string line = UiEntryText(item.hwndItem, kListEntries, static_cast<int>(item.itemID));
    SetTextColor(dc, GetSysColor(UiEntryTextColour(control, selected)));
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(UiEntryBackgroundColour(control, selected)));
    UiDrawEntryText(dc, rect, rect.left, line.substr(0, kFamilyColumnChars));
    if (control->id == ControlId::MVX_IDC_TTF_CHOICE_TTF) {
      const int middle = (rect.left + rect.right) / 2;
      Line(dc, middle - 1, rect.top, middle - 1, rect.bottom);
      UiDrawEntryText(dc, RECT{middle, rect.top, rect.right, rect.bottom}, middle, PgFontLineDevicePart(line));
      Line(dc, rect.left, rect.bottom - 1, rect.right, rect.bottom - 1);
    }
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, oldBack);
  });
}

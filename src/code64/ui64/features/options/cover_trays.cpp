// The tray choices of the cover, slip-sheet, back-cover, reverse-cover and
// chapter dialogs: each tray the rules allow, the one the printer reports
// as its default for that sheet marked with a label, and the value labels
// beside them painted for the tray in the choice.
#include "ui64/features/options/cover_trays.hpp"

#include <string>

#include "core/buffer_fields.hpp"
#include "core/chapters.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/controls.h"
#include "ui64/features/chapters/chapter_dialog.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/kinds/list_kinds.hpp"
#include "ui64/refresh/tray_label_painter.hpp"
#include "ui64/services/controls/control_text.hpp"

namespace item = melv::item;

namespace {

// A cover dialog's tray choice: the printer's default tray for the sheet,
// the bit of kdmBidiFunc that says the printer reported it, and the label
// that marks it.
struct CoverTrayCombo {
  ControlId control;
  uint16_t defaultTray;
  uint32_t reportedBit;
  uint16_t label;
};
constexpr CoverTrayCombo kCoverTrayCombos[] = {
    {ControlId::MVX_IDC_COVER_CHOICE_TRAY, item::kdmCoverDefTray, 0x01, 916},                // cover
    {ControlId::MVX_IDC_BACKCOVER_CHOICE_TRAY, item::kdmCoverDefTray, 0x01, 916},            // back cover
    {ControlId::MVX_IDC_MARK_CHOICE_TRAY, item::kdmMPDefTray, 0x02, 911},                    // slip sheet
    {ControlId::MVX_IDC_REVERSECOVER_CHOICE_TRAY, item::kdmReverseCoverDefTray, 0x40, 919},  // reverse cover
};

// The chapter trays: the default tray of each chapter role, the bit of
// kdmBidiFunc that says the printer reported it, the mask of tray kinds
// serving the role, and its label.
struct ChapterTrayRole {
  uint16_t defaultTray;
  uint32_t reportedBit;
  uint16_t kinds;
  uint16_t label;
};
constexpr ChapterTrayRole kChapterTrayRoles[] = {
    {item::kdmChapterDefTray1, 0x04, item::kdmTrayChapterSep1, 912},
    {item::kdmChapterDefTray2, 0x08, item::kdmTrayChapterSep2, 913},
    {item::kdmChapterDefTray3, 0x10, item::kdmTrayChapterSep3, 914},
};

// The value labels of the dialogs, by page: which painter mode each shows.
struct ValueLabel {
  PageId page;
  ControlId control;
  int mode;
};
constexpr ValueLabel kValueLabels[] = {
    {PageId::MVX_IDD_DIALOG_COVER, ControlId::MVX_IDC_COVER_STATIC_TRAY_2458, kTrayLabelPaperAndMedia},
    {PageId::MVX_IDD_DIALOG_COVER, ControlId::MVX_IDC_COVER_STATIC_TRAY_2462, kTrayLabelPaperAndMedia},
    {PageId::MVX_IDD_DIALOG_COVER, ControlId::MVX_IDC_COVER_STATIC_TRAY_2459, kTrayLabelPaperOnly},
    {PageId::MVX_IDD_DIALOG_COVER, ControlId::MVX_IDC_COVER_STATIC_TRAY_2463, kTrayLabelTextOnly},
    {PageId::MVX_IDD_DIALOG_MARK, ControlId::MVX_IDC_MARK_STATIC_TRAY_2518, kTrayLabelPaperAndMedia},
    {PageId::MVX_IDD_DIALOG_MARK, ControlId::MVX_IDC_MARK_STATIC_TRAY_2462, kTrayLabelPaperAndMedia},
    {PageId::MVX_IDD_DIALOG_MARK, ControlId::MVX_IDC_MARK_STATIC_TRAY_2519, kTrayLabelPaperOnly},
    {PageId::MVX_IDD_DIALOG_MARK, ControlId::MVX_IDC_MARK_STATIC_TRAY_2463, kTrayLabelTextOnly},
    {PageId::MVX_IDD_DIALOG_BACKCOVER, ControlId::MVX_IDC_BACKCOVER_STATIC_TRAY_2754, kTrayLabelPaperAndMedia},
    {PageId::MVX_IDD_DIALOG_BACKCOVER, ControlId::MVX_IDC_BACKCOVER_STATIC_TRAY_2462, kTrayLabelPaperAndMedia},
    {PageId::MVX_IDD_DIALOG_BACKCOVER, ControlId::MVX_IDC_BACKCOVER_STATIC_TRAY_2760, kTrayLabelPaperOnly},
    {PageId::MVX_IDD_DIALOG_BACKCOVER, ControlId::MVX_IDC_BACKCOVER_STATIC_TRAY_2463, kTrayLabelTextOnly},
    {PageId::MVX_IDD_DIALOG_REVERSECOVER, ControlId::MVX_IDC_REVERSECOVER_STATIC_TRAY_2847, kTrayLabelPaperAndMedia},
    {PageId::MVX_IDD_DIALOG_REVERSECOVER, ControlId::MVX_IDC_REVERSECOVER_STATIC_TRAY_2462, kTrayLabelPaperAndMedia},
    {PageId::MVX_IDD_DIALOG_REVERSECOVER, ControlId::MVX_IDC_REVERSECOVER_STATIC_TRAY_2848, kTrayLabelPaperOnly},
    {PageId::MVX_IDD_DIALOG_REVERSECOVER, ControlId::MVX_IDC_REVERSECOVER_STATIC_TRAY_2463, kTrayLabelTextOnly},
    {PageId::MVX_IDD_DIALOG_CHAPTER, ControlId::MVX_IDC_CHAPTER_STATIC_TRAY_2772, kTrayLabelPaperAndMedia},
    {PageId::MVX_IDD_DIALOG_CHAPTER, ControlId::MVX_IDC_CHAPTER_STATIC_TRAY_2462, kTrayLabelPaperAndMedia},
    {PageId::MVX_IDD_DIALOG_CHAPTER, ControlId::MVX_IDC_CHAPTER_STATIC_TRAY_2782, kTrayLabelPaperOnly},
    {PageId::MVX_IDD_DIALOG_CHAPTER, ControlId::MVX_IDC_CHAPTER_STATIC_TRAY_2463, kTrayLabelTextOnly},
};

// The tray choice whose tray a page's labels show.
struct PageTrayChoice {
  PageId page;
  ControlId control;
};
constexpr PageTrayChoice kPageTrayChoices[] = {
    {PageId::MVX_IDD_DIALOG_COVER, ControlId::MVX_IDC_COVER_CHOICE_TRAY},
    {PageId::MVX_IDD_DIALOG_MARK, ControlId::MVX_IDC_MARK_CHOICE_TRAY},
    {PageId::MVX_IDD_DIALOG_BACKCOVER, ControlId::MVX_IDC_BACKCOVER_CHOICE_TRAY},
    {PageId::MVX_IDD_DIALOG_REVERSECOVER, ControlId::MVX_IDC_REVERSECOVER_CHOICE_TRAY},
    {PageId::MVX_IDD_DIALOG_CHAPTER, ControlId::MVX_IDC_CHAPTER_CHOICE_TRAY},
};

int16_t Signed16(uint64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

int16_t ItemValue(SettingsContext *context, uint16_t id) { return Signed16(CfgGetItemValue(context, id)); }

// The label to put after a tray's text, 0 for none.
using TrayLabelOf = uint16_t (*)(SettingsContext *context, uint32_t option, int16_t value, const void *row);

// Fills a tray choice with the trays the rules allow, the option ids as the
// entries' data, marks the tray labelOf names and selects the item's tray.
intptr_t FillTrayCombo(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                       TrayLabelOf labelOf, const void *row) {
  if (!control->item) return 1;
  HWND window = control->window;
  SendMessageW(window, CB_RESETCONTENT, 0, 0);
  if (!control->node) return 1;
  UiForEachAllowedChoice(context, control->node, [&](uint32_t option) {
    const int16_t value = Signed16(CfgOptionToValue(context, control->item, option));
    std::u16string text = UiLoadEntryString(context, option);
    if (const uint16_t label = labelOf(context, option, value, row)) text += u"   " + UiLoadEntryString(context, label);
    const LRESULT index = SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (index >= 0) SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(index), option);
    return true;
  });
  UiSelectComboByValue(context, page, control);
  return 1;
}

uint16_t CoverLabel(SettingsContext *context, uint32_t, int16_t value, const void *row) {
  const auto *combo = static_cast<const CoverTrayCombo *>(row);
  const bool reported = (CfgGetBidiFunc(context) & combo->reportedBit) != 0;
  return reported && value == ItemValue(context, combo->defaultTray) ? combo->label : 0;
}

// The first chapter role the tray serves: the printer reported it as that
// role's default, or its tray kind is in the role's mask.
uint16_t ChapterLabel(SettingsContext *context, uint32_t option, int16_t value, const void *) {
  const auto roles = static_cast<uint16_t>(CfgGetItemValue(context, item::wdmChapterTrayMax));
  const uint32_t reported = CfgGetBidiFunc(context);
  const uint32_t bit = 1u << (RulTrayOptionToKind(static_cast<uint16_t>(option)) % 32);
  for (uint16_t n = 0; n < 3; ++n) {
    const ChapterTrayRole &role = kChapterTrayRoles[n];
    const int16_t tray = roles > n ? ItemValue(context, role.defaultTray) : 0;
    if ((value == tray && (reported & role.reportedBit)) || (CfgGetItemOption(context, role.kinds) & bit))
      return role.label;
  }
  return 0;
}

const ControlDescriptor *PageTrayCombo(SettingsContext *context, PageDescriptor *page) {
  for (const PageTrayChoice &row : kPageTrayChoices)
    if (row.page == page->id) return CfgFindControlById(context, page, row.control);
  return nullptr;
}

}  // namespace

intptr_t PgHandleTrayCombo(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message) {
  if (message != WM_INITDIALOG || !control) return 0;
  if (control->id == ControlId::MVX_IDC_CHAPTER_CHOICE_TRAY) return FillTrayCombo(context, page, control, ChapterLabel, nullptr);
  for (const CoverTrayCombo &combo : kCoverTrayCombos)
    if (combo.control == control->id) return FillTrayCombo(context, page, control, CoverLabel, &combo);
  return 0;
}

intptr_t PgHandleValueLabel(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message) {
  if (!page || !control) return 0;
  for (const ValueLabel &label : kValueLabels) {
    if (label.page != page->id || label.control != control->id) continue;
    const ControlDescriptor *bound = control->item ? control : PageTrayCombo(context, page);
    const uint32_t option = bound ? UisGetControlItemOption(context, bound) : 0;
    const auto tray = static_cast<int>(RulTrayOptionToKind(static_cast<uint16_t>(option)));
    return UiPaintTrayLabel(context, page, control, message, tray, label.mode);
  }
  return 0;
}

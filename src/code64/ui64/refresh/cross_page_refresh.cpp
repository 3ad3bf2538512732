// The cross-page refreshes: fixed lists of (page, control) pairs whose
// controls are refilled by their kinds wherever their page is open.
#include "ui64/refresh/cross_page_refresh.hpp"

#include "core/description/availability.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/items.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/resources/page_runtime.hpp"

namespace {

// Every list ends with the empty pair {}, whose page id 0 stops the walk. A list without it would
// be read past its end.
constexpr UiPageControlPair kSourceTrays[] = {{PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY},
                                              {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY},
                                              {}};
// Both the paper-size and the print-size choices of the preset and basic pages, because a change
// of one can alter what the others offer.
constexpr UiPageControlPair kPaperSizes[] = {{PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE},
                                             {PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_PRINTSIZE},
                                             {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE},
                                             {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_PRINTSIZE},
                                             {}};
constexpr UiPageControlPair kOutputTrays[] = {{PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_CHOICE_OUTPUTTRAY},
                                              {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_OUTPUTTRAY},
                                              {}};
// The N-up type and duplex type pictures.
constexpr UiPageControlPair kLayoutTypes[] = {{PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_NUP_TYPE},
                                              {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_DUPLEX_TYPE},
                                              {}};
// Sixteen pairs: the two icon lists, then a preset choice and a name edit for each of seven pages.
constexpr UiPageControlPair kPresetControls[] = {
    {PageId::MVX_IDD_MAINTENANCE, ControlId::MVX_IDC_MAINTENANCE_ICONLIST},
    {PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_ICONLIST},
    {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_PRESETNAME},
    {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_EDIT_NAME},
    {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_PRESETNAME},
    {PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_EDIT_NAME},
    {PageId::MVX_IDD_FINISH, ControlId::MVX_IDC_FINISH_CHOICE_PRESETNAME},
    {PageId::MVX_IDD_FINISH, ControlId::MVX_IDC_FINISH_EDIT_NAME},
    {PageId::MVX_IDD_MASTERPRINT, ControlId::MVX_IDC_MASTERPRINT_CHOICE_PRESETNAME},
    {PageId::MVX_IDD_MASTERPRINT, ControlId::MVX_IDC_MASTERPRINT_EDIT_NAME},
    {PageId::MVX_IDD_MASTERPRINT2, ControlId::MVX_IDC_MASTERPRINT2_CHOICE_PRESETNAME},
    {PageId::MVX_IDD_MASTERPRINT2, ControlId::MVX_IDC_MASTERPRINT2_EDIT_NAME},
    {PageId::MVX_IDD_OTHERS, ControlId::MVX_IDC_OTHERS_CHOICE_PRESETNAME},
    {PageId::MVX_IDD_OTHERS, ControlId::MVX_IDC_OTHERS_EDIT_NAME},
    {PageId::MVX_IDD_CVRMARK, ControlId::MVX_IDC_CVRMARK_CHOICE_PRESETNAME},
    {PageId::MVX_IDD_CVRMARK, ControlId::MVX_IDC_CVRMARK_EDIT_NAME},
    {}};
// A one-pair list, walked by UiRefreshStampTypeControls rather than UiRefreshControlPairs, because
// its combo must be emptied first.
constexpr UiPageControlPair kStampType[] = {{PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE}, {}};

// The two preset icon lists, whose item may name a slot that no longer
// holds a preset.
constexpr ControlId kPresetIconLists[] = {ControlId::MVX_IDC_MAINTENANCE_ICONLIST, ControlId::MVX_IDC_PRESET_ICONLIST};

// The control of the pair when its page is open and has it.
ControlDescriptor *OpenControl(SettingsContext *context, const UiPageControlPair &pair, PageDescriptor **page) {
  *page = CfgFindPage(context, pair.page);
  // A page counts as open only while its runtime holds a window. A page that is in the table but
  // closed gives null and is skipped.
  if (!*page || !UiGetPageRuntime(*page).window) return nullptr;
  // This is also null when the open page lacks the control, so pages that share a list need not
  // all have every control.
  return CfgFindControlById(context, *page, pair.control);
}

void CorrectPresetIconLists(SettingsContext *context) {
  // The count is read once, before either list is checked.
  const int count = CfgGetPresetCount(context);
  for (const ControlId id : kPresetIconLists) {
    ControlDescriptor *list = CfgFindControlById(context, nullptr, id);
    if (!list || !list->item) continue;
    // The option minus kPresetOptionFirst is the slot. For example, with 3 presets an option of
    // kPresetOptionFirst+5 gives slot 5, which is 3 or more, so the option falls back to
    // kPresetOptionFirst, slot 0. The signed cast keeps an option below kPresetOptionFirst
    // negative, and such an option is left as it is.
    const auto slot = static_cast<int64_t>(CfgReadItemOption(context, list->item)) - kPresetOptionFirst;
    if (slot >= count) CfgWriteItemOption(context, list->item, kPresetOptionFirst);
  }
}

}  // namespace

// A null context or list does nothing. Each pair is handled on its own, so a closed page or a
// missing control skips only that pair.
void UiRefreshControlPairs(SettingsContext *context, const UiPageControlPair *pairs) {
  if (!context || !pairs) return;
  for (const UiPageControlPair *pair = pairs; pair->page != 0; ++pair) {
    PageDescriptor *page = nullptr;
    // Re-attaching hands the control to its kind, which fills it again from the current settings.
    if (ControlDescriptor *control = OpenControl(context, *pair, &page)) UiAttachControl(context, page, control);
  }
}

// These wrappers differ only in the fixed list they walk.
void UiRefreshSourceTrayControls(SettingsContext *context) { UiRefreshControlPairs(context, kSourceTrays); }

void UiRefreshPaperSizeControls(SettingsContext *context) { UiRefreshControlPairs(context, kPaperSizes); }

void UiRefreshOutputTrayControls(SettingsContext *context) { UiRefreshControlPairs(context, kOutputTrays); }

void UiRefreshLayoutTypeControls(SettingsContext *context) { UiRefreshControlPairs(context, kLayoutTypes); }

// The icon lists are corrected before the re-attach, so neither list is filled with an option past
// the stored presets.
void UiRefreshPresetControls(SettingsContext *context) {
  if (!context) return;
  CorrectPresetIconLists(context);
  UiRefreshControlPairs(context, kPresetControls);
}

void UiRefreshStampTypeControls(SettingsContext *context) {
  // A negative selected watermark means no stamp is selected, and nothing is refreshed.
  if (!context || RulGetSelectedWatermark(context) < 0) return;
  for (const UiPageControlPair *pair = kStampType; pair->page != 0; ++pair) {
    PageDescriptor *page = nullptr;
    ControlDescriptor *control = OpenControl(context, *pair, &page);
    if (!control) continue;
    // The combo's kind appends its entries; the old ones go first.
    if (control->window) SendMessageW(control->window, CB_RESETCONTENT, 0, 0);
    // The control is attached even when it has no window to reset, just as UiRefreshControlPairs
    // would attach it.
    UiAttachControl(context, page, control);
  }
}

// The preset icon list (0x32): the stored presets as printer pictures with
// their names. An entry's text is the key its preset is stored under in the
// per-printer ini: "PresetList<n>" for the option id of slot n (the string
// resources of those ids are the slots' display texts); choices that name
// no slot are no entries. Both the drawing and the selection load
// a preset into the live settings inside a push and pop of the settings
// history, so drawing leaves every value as it was and a selection keeps
// the preset unless the rules refuse it. A drawn entry's name is the one
// its cached preset was loaded with; the ini is read only without one.
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "ui64/changes/node_actions.hpp"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/kinds/kind_common.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/kinds/list_kinds.hpp"
#include "ui64/kinds/pictures.hpp"
#include "ui64/features/presets/preset_list.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace {

constexpr int kPresetNameText = 1;
// The current paper source, media type, output tray and colour mode stay
// in the selected entry's picture.
constexpr uint16_t kKeptInSelectedPicture[] = {item::dmDefaultSource, item::kdmMediaType, item::kdmOutputTrayID,
                                               item::dmColor};
constexpr UINT kDefaultBeep = 0xFFFFFFFF;
constexpr uint32_t kPresetSlots = 16;

bool NamesPresetSlot(uint32_t option) {
  return option >= kPresetOptionFirst && option < kPresetOptionFirst + kPresetSlots;
}

std::u16string PresetKeyOf(uint32_t option) {
  char16_t key[kListKeyChars] = {};
  CfgFormatPresetKey(key, static_cast<int>(option - kPresetOptionFirst), 0);
  return key;
}

uint32_t EntryOption(const ControlDescriptor *control, int entry) {
  return static_cast<uint32_t>(SendMessageW(control->window, LB_GETITEMDATA, static_cast<WPARAM>(entry), 0));
}

void LoadEntry(SettingsContext *context, ControlDescriptor *control, int entry) {
  const std::u16string key = UiEntryText(control->window, kListEntries, entry);
  UisLoadPresetByKey(context, key.c_str());
  CfgWriteItemOption(context, control->item, EntryOption(control, entry));
}

// A preset the rules refuse: the settings as they were, a beep, and the
// first preset instead.
void FallBackToFirstEntry(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  CfgPopHistory(context, 1);
  MessageBeep(kDefaultBeep);
  LoadEntry(context, control, 0);
  if (CfgGetItemOption(context, item::kdmHiddenFunc13) != 0 || CfgGetItemOption(context, item::kdmHiddenFunc14) != 0)
    UiRunNodeAction(context, page, control->node, static_cast<uint16_t>(control->command));
  UiSelectListByValue(context, page, control);
}

// The preset's name in a strip at the bottom of the entry, and the printer
// picture of the loaded settings above it.
void DrawPresetEntry(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                     const DRAWITEMSTRUCT &item, const std::u16string &key, bool selected) {
  HDC dc = item.hDC;
  uint32_t &pictureBack = context->work->pictures.backColor;
  const uint32_t savedPictureBack = pictureBack;
  const uint32_t face = GetSysColor(COLOR_BTNFACE);
  const uint32_t highlight = GetSysColor(COLOR_HIGHLIGHT);
  pictureBack = !UiIsEnableState0(control) ? face : selected ? highlight : RGB(255, 255, 255);

  std::u16string name(kSheetScratchChars, u'\0');
  if (!CfgPresetImageName(context, key.c_str(), name.data(), kSheetScratchChars, kPresetImageLoad))
    PgReadPresetEntryText(context, 0, static_cast<int>(item.itemData - kPresetOptionFirst), kPresetNameText,
                          name.data());
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  const COLORREF textColour = pictureBack == highlight ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                              : pictureBack == face    ? GetSysColor(COLOR_GRAYTEXT)
                                                       : RGB(0, 0, 0);
  const COLORREF savedText = SetTextColor(dc, textColour);
  const int savedMode = SetBkMode(dc, TRANSPARENT);
  HWND pageWindow = UiGetPageRuntime(page).window;
  HGDIOBJ font = pageWindow ? reinterpret_cast<HGDIOBJ>(SendMessageW(pageWindow, WM_GETFONT, 0, 0)) : nullptr;
  HGDIOBJ savedFont = font ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &size);
  RECT strip = item.rcItem;
  strip.top = strip.bottom - (size.cy + 4);
  HBRUSH brush = CreateSolidBrush(pictureBack);
  FillRect(dc, &strip, brush);
  DeleteObject(brush);
  DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &strip,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetBkMode(dc, savedMode);
  SetTextColor(dc, savedText);
  if (savedFont) SelectObject(dc, savedFont);

  ControlDescriptor *printer =
      control->link != 0 ? CfgFindControlById(context, nullptr, static_cast<ControlId>(control->link)) : nullptr;
  if (printer) {
    const RECT above{item.rcItem.left, item.rcItem.top, item.rcItem.right, strip.top};
    UiDrawPictureControl(context, page, printer, dc, &above);
  }
  pictureBack = savedPictureBack;
}

}  // namespace

intptr_t UiFillPresetIconList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  if (!UiHasItemAndWindow(control)) return 0;
  HWND window = control->window;
  SendMessageW(window, LB_RESETCONTENT, 0, 0);
  if (!control->node) return 0;
  // The item's node also offers the "no preset" choice, which stores
  // nothing: only the choices that name a slot are presets, so that the
  // stored ones all appear, each under its own key.
  const int count = CfgGetPresetCount(context);
  UiForEachAllowedChoice(context, control->node, [&](uint32_t option) {
    if (SendMessageW(window, LB_GETCOUNT, 0, 0) >= count) return false;
    if (!NamesPresetSlot(option)) return true;
    const LRESULT index = SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PresetKeyOf(option).c_str()));
    if (index >= 0) SendMessageW(window, LB_SETITEMDATA, static_cast<WPARAM>(index), option);
    return true;
  });
  UiSelectListByValue(context, page, control);
  return 0;
}

intptr_t UiOnPresetIconListCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                   uintptr_t first, intptr_t) {
  if (!UiHasItemAndWindow(control) || ((first >> 16) & 0xFFFF) != LBN_SELCHANGE) return 0;
  const auto entry = static_cast<int>(SendMessageW(control->window, LB_GETCURSEL, 0, 0));
  if (entry < 0) return 0;
  CfgPresetImageCache(context, nullptr, kPresetImageFree);
  CfgPushHistory(context);
  LoadEntry(context, control, entry);
  if (UiCommitControlValue(context, page, control, 0, 0) != 0)
    FallBackToFirstEntry(context, page, control);
  else
    CfgPopHistory(context, 0);
  UiRefreshPage(context, page, 1);
  return 1;
}

intptr_t UiDrawPresetIconListItem(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                  uint32_t message, uintptr_t, intptr_t second) {
  if (!UiHasItemAndWindow(control)) return 0;
  return UiDrawOwnerEntry(control, message, second, false, [&](const DRAWITEMSTRUCT &item, bool selected) {
    CfgPushHistory(context);
    const std::u16string key = UiEntryText(control->window, kListEntries, static_cast<int>(item.itemID));
    uint32_t kept[std::size(kKeptInSelectedPicture)] = {};
    for (size_t i = 0; i < std::size(kept); ++i) kept[i] = CfgGetItemOption(context, kKeptInSelectedPicture[i]);
    UisLoadPresetByKey(context, key.c_str());
    if (selected && item.itemAction != ODA_SELECT)
      for (size_t i = 0; i < std::size(kept); ++i) CfgSetItemOption(context, kKeptInSelectedPicture[i], kept[i]);
    UiRunNodeAction(context, page, control->node, static_cast<uint16_t>(control->command));
    if (item.itemData != 0) DrawPresetEntry(context, page, control, item, key, selected);
    CfgPopHistory(context, 1);
  });
}

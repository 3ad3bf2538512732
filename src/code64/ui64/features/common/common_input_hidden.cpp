// The hidden-function dialog: opened by the Ctrl+Shift right double-click
// on the version dialogs, only from the printer's own preferences; its OK
// keeps the two hidden settings in printer data and may ask for the disk
// limit.
#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_data.hpp"
#include "plat/commctrl.h"
#include "plat/dialog.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/window.h"
#include "ui64/features/common/common_input.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/subclass/subclass_common.hpp"

namespace item = melv::item;

namespace {

constexpr uint16_t kCallSrcPrinterProperties = 1;

// A non-zero item kept as a 4-byte value; zero deletes the value.
void KeepInPrinterData(SettingsContext *context, uint16_t id, const char16_t *name) {
  const uint32_t value = static_cast<uint32_t>(CfgGetItemValue(context, id));
  if (value)
    PerSetPrinterData(context->printer, &value, sizeof value, REG_DWORD, name);
  else
    DeletePrinterDataW(context->printer, const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name)));
}

}  // namespace

uint32_t PgCommonRunHiddenFunction(SettingsContext *context, void *argument) {
  const auto *record = static_cast<const uint64_t *>(argument);
  auto *page = record ? reinterpret_cast<PageDescriptor *>(static_cast<uintptr_t>(record[0])) : nullptr;
  if (!page || !context->work) return 1;
  // Not from an application's print dialog.
  if (CfgGetItemValue(context, item::kdmCallSrc) != kCallSrcPrinterProperties) return 1;
  HWND window = UiPageWindowOf(page);
  UiRunSubDialog(context, kSubDialogSingle, PageId::MVX_IDD_DIALOG_HIDDEN_FUNC, window);
  if (context->work->sheet.applied == 1) {
    HWND sheet = GetParent(window);
    auto current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (current) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(current), 0);
  }
  return 1;
}

intptr_t PgCommonHiddenFunctionOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                         uint32_t message, uintptr_t first) {
  if (!page || page->id != PageId::MVX_IDD_DIALOG_HIDDEN_FUNC || control || message != WM_COMMAND || LOWORD(first) != IDOK)
    return -1;
  KeepInPrinterData(context, item::kdmHidden2Func3, u"RMFSave");
  KeepInPrinterData(context, item::kdmHidden2Func4, u"RDFSave");
  if (CfgGetItemValue(context, item::kdmHidden2Func5) &&
      UiRunSubDialog(context, kSubDialogSingle, PageId::MVX_IDD_DIALOG_DISKLIMIT, UiPageWindowOf(page)) == IDCANCEL) {
    UiRefreshPage(context, page, 0);
    return 1;
  }
  return -1;
}

// UiHooks: the table through which melvui's services reach the UI's own
// dialogs and the printer. Each slot has a default with the least
// behaviour the services may rely on; the library sets every slot at its
// attach (UiLibraryHooks), a test sets them for its case and resets them
// after.
#pragma once

#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/settings_context.hpp"
#include "plat/window.h"

struct UiHooks {
  // Runs a page of the page table as a modal sub-dialog (kind mask 4 for a
  // single dialog, a group bit 0x10-0xF0 for a tab sheet) over the parent
  // → the dialog's end code; 0 when the page is not in the table.
  // Default: 0, nothing shown, the dialog not confirmed.
  int (*runSubDialog)(SettingsContext *context, uint16_t kindMask, PageId pageId, HWND parent);
  // Refreshes the device options from the printer without a window → 1,
  // 0 when the printer could not be asked. Library: UisFetchDeviceOptionsNow.
  // Default: 0, the printer is not asked and the refresh fails.
  int (*fetchDeviceOptionsNow)(SettingsContext *context);
  // The hook every control message meets first → non-zero when it handled
  // the message. Default: 0, the message goes on.
  intptr_t (*commonControlHook)(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message);
  // Runs a command of the UI → its answer. Default: 0, nothing run.
  intptr_t (*executeCommand)(SettingsContext *context, uint32_t command, uintptr_t argument);
};

inline constexpr uint16_t kSubDialogSingle = 4;
const UiHooks &UiGetHooks();
// The slots the library sets at its attach.
UiHooks UiLibraryHooks();
// Replaces every slot (a null slot takes its default); null restores the
// defaults.
void UiSetHooks(const UiHooks *hooks);

int UiRunSubDialog(SettingsContext *context, uint16_t kindMask, PageId pageId, HWND parent);
int UiFetchDeviceOptionsNow(SettingsContext *context);
intptr_t UiRunCommonControlHook(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uint32_t message);
intptr_t UiExecuteCommand(SettingsContext *context, uint32_t command, uintptr_t argument);

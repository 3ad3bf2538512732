// The UiHooks table and the calls that go through it.
#include "ui64/hooks/ui_hooks.hpp"

#include "ui64/changes/node_actions.hpp"
#include "ui64/refresh/common_control_hook.hpp"
#include "ui64/runner/sub_dialog_runner.hpp"
#include "ui64/services/devices/ui_device_query.hpp"

namespace {

int NoSubDialog(SettingsContext *, uint16_t, PageId, HWND) { return 0; }
int NoDeviceQuery(SettingsContext *) { return 0; }

intptr_t NoControlHook(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t) { return 0; }
intptr_t NoCommand(SettingsContext *, uint32_t, uintptr_t) { return 0; }

// Since it is constexpr, g_uiHooks holds working defaults before any code runs, so every slot is
// callable from the start.
constexpr UiHooks kDefaultUiHooks = {NoSubDialog, NoDeviceQuery, NoControlHook, NoCommand};

// Set by the library and by tests on one thread; constant-initialised.
constinit UiHooks g_uiHooks = kDefaultUiHooks;

}  // namespace

const UiHooks &UiGetHooks() { return g_uiHooks; }

// This only builds the table. Nothing changes until the table is passed to UiSetHooks.
UiHooks UiLibraryHooks() {
  UiHooks hooks{};
  hooks.runSubDialog = UiRunModalSubDialog;
  hooks.fetchDeviceOptionsNow = UisFetchDeviceOptionsNow;
  hooks.commonControlHook = UiCommonControlHook;
  hooks.executeCommand = UiExecuteCommandCode;
  return hooks;
}

void UiSetHooks(const UiHooks *hooks) {
  // The table is reset first, so a slot missing from the new table, or every slot when hooks is
  // null, goes back to its default rather than keeping an earlier hook.
  g_uiHooks = kDefaultUiHooks;
  if (!hooks) return;
  if (hooks->runSubDialog) g_uiHooks.runSubDialog = hooks->runSubDialog;
  if (hooks->fetchDeviceOptionsNow) g_uiHooks.fetchDeviceOptionsNow = hooks->fetchDeviceOptionsNow;
  if (hooks->commonControlHook) g_uiHooks.commonControlHook = hooks->commonControlHook;
  if (hooks->executeCommand) g_uiHooks.executeCommand = hooks->executeCommand;
}

// There is no null check here, because every slot always holds a function after initialisation or
// UiSetHooks.
int UiRunSubDialog(SettingsContext *context, uint16_t kindMask, PageId pageId, HWND parent) {
  return g_uiHooks.runSubDialog(context, kindMask, pageId, parent);
}

int UiFetchDeviceOptionsNow(SettingsContext *context) { return g_uiHooks.fetchDeviceOptionsNow(context); }

intptr_t UiRunCommonControlHook(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uint32_t message) {
  return g_uiHooks.commonControlHook(context, page, control, message);
}

intptr_t UiExecuteCommand(SettingsContext *context, uint32_t command, uintptr_t argument) {
  return g_uiHooks.executeCommand(context, command, argument);
}

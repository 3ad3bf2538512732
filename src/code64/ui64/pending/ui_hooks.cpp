// The UiHooks table and the calls that go through it.
#include "ui64/pending/ui_hooks.hpp"

namespace {

int NoSubDialog(SettingsContext *, uint16_t, uint16_t, HWND) { return 0; }

constexpr UiHooks kDefaultUiHooks = {NoSubDialog};

// Set by the library and by tests on one thread; constant-initialised.
constinit UiHooks g_uiHooks = kDefaultUiHooks;

}  // namespace

const UiHooks &UiGetHooks() { return g_uiHooks; }

void UiSetHooks(const UiHooks *hooks) {
  g_uiHooks = kDefaultUiHooks;
  if (!hooks) return;
  if (hooks->runSubDialog) g_uiHooks.runSubDialog = hooks->runSubDialog;
}

int UiRunSubDialog(SettingsContext *context, uint16_t kindMask, uint16_t pageId, HWND parent) {
  return g_uiHooks.runSubDialog(context, kindMask, pageId, parent);
}

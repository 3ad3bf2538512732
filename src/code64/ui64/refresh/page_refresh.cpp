// The incremental refresh of one page and the lock indicators of its
// controls.
#include "ui64/refresh/page_refresh.hpp"

#include "core/items.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/resources/page_runtime.hpp"

void UiRefreshPage(SettingsContext *context, PageDescriptor *page, int) {
  if (!context || !context->work || !page || context->work->pages.dialogInitialising) return;
  CfgClearChangeMarks(context);
  for (int16_t n = 0; n < page->controlCount; ++n)
    if (page->controls[n].window) UiRefreshControl(context, page, &page->controls[n]);
}

HWND UiCreateLockIndicator(SettingsContext *, PageDescriptor *, ControlDescriptor *) { return nullptr; }
bool UiHasLockIndicator(PageDescriptor *, ControlDescriptor *) { return false; }
void UiDestroyLockIndicators(PageDescriptor *, ControlDescriptor *) {}

// What the UI keeps in a page record while the page is shown (the runtime
// bytes of PageDescriptor): the page's window and whether it runs as a
// modal sub-dialog.
#pragma once

#include <cstdint>

#include "core/dialog_types.hpp"
#include "plat/window.h"

struct UiPageRuntime {
  HWND window;    // null while the page is not shown
  uint8_t modal;  // 1 while the page runs as a modal sub-dialog
};
static_assert(sizeof(UiPageRuntime) <= sizeof(PageDescriptor::runtime));

UiPageRuntime UiGetPageRuntime(const PageDescriptor *page);
void UiSetPageWindow(PageDescriptor *page, HWND window);
void UiSetPageModal(PageDescriptor *page, int modal);

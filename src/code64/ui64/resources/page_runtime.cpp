// The page record's runtime bytes, read and written as one record.
#include "ui64/resources/page_runtime.hpp"

#include <cstring>

UiPageRuntime UiGetPageRuntime(const PageDescriptor *page) {
  UiPageRuntime runtime{};
  // A null page gives the zeroed record: no window, not modal. The bytes are copied rather than
  // cast, so the byte field needs no alignment for the struct.
  if (page) std::memcpy(&runtime, page->runtime, sizeof runtime);
  return runtime;
}

void UiSetPageWindow(PageDescriptor *page, HWND window) {
  if (!page) return;
  // Read, change one field, write back, so the other field keeps its bytes.
  UiPageRuntime runtime = UiGetPageRuntime(page);
  runtime.window = window;
  std::memcpy(page->runtime, &runtime, sizeof runtime);
}

void UiSetPageModal(PageDescriptor *page, int modal) {
  if (!page) return;
  UiPageRuntime runtime = UiGetPageRuntime(page);
  runtime.modal = modal ? 1 : 0;
  std::memcpy(page->runtime, &runtime, sizeof runtime);
}

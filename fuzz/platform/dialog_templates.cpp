// Dialog and menu templates as the layer reads them from resource libraries
// on disk: any bytes are refused or built, never read past their end; a
// dialog that is built takes a few messages and is destroyed.
#include <cstddef>
#include <cstdint>

#include "plat/controls.h"
#include "plat/dialog.h"

namespace {

INT_PTR CALLBACK plain(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

}  // namespace

// LeakSanitizer reads this at the start: fontconfig (under the window
// layer's font lookup) keeps blocks of its parsed configuration it can no
// longer reach at exit, the library's own.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The first byte chooses the reader, the rest is the template.
  if (size < 1) return 0;
  const uint8_t *body = data + 1;
  const size_t length = size - 1;
  if (data[0] & 1) {
    if (HMENU menu = PlatLoadMenuTemplate(body, length)) {
      GetMenuItemCount(menu);
      DestroyMenu(menu);
    }
    return 0;
  }
  HWND dlg = PlatCreateDialogFromTemplate(nullptr, body, length, nullptr, plain, 0);
  if (dlg != nullptr) {
    SendMessageW(dlg, DM_GETDEFID, 0, 0);
    SendMessageW(dlg, WM_NEXTDLGCTL, 0, 0);
    UpdateWindow(dlg);
    DestroyWindow(dlg);
  }
  return 0;
}

// Feature module 2 of melvui: dispatch of the stamp pages' messages and
// the module's events.
#include "ui64/features/stamps/stamp_module.hpp"

#include "core/dialog_ids.hpp"
#include "core/feature_modules.hpp"
#include "core/model_names.hpp"
#include "plat/window.h"
#include "ui64/features/options/copy_guard_preview.hpp"
#include "ui64/features/fonts/header_font.hpp"
#include "ui64/features/stamps/stamp_list.hpp"
#include "ui64/features/stamps/stamp_preview.hpp"

intptr_t PgStampOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                          uint32_t message, uintptr_t first, intptr_t, void *) {
  // Without a context, its work block or a page nothing is handled.
  if (!context || !context->work || !page) return 0;
  // Compares the command's low word with this control's id, so a WM_COMMAND sent on behalf of
  // another control is not answered here.
  if (control && message == WM_COMMAND && LOWORD(first) != control->id) return 0;
  switch (page->id) {
    case PageId::MVX_IDD_EDIT:
    case PageId::MVX_IDD_DIALOG_STAMP_CHAR:
    case PageId::MVX_IDD_DIALOG_STAMP_IMAGE:
    case PageId::MVX_IDD_DIALOG_OVERLAY: return PgStampListPage(context, page, control, message, first);
    // The margin dialog and the anti-copy-pattern dialog use their own handlers.
    case PageId::MVX_IDD_DIALOG_MARGIN: return PgStampOnControlA(context, page, control, message, first);
    case PageId::MVX_IDD_DIALOG_ILLEGALCOPY_PROTECT: return PgStampOnControlB(context, page, control, message, first);
    default: return 0;
  }
}

uint32_t PgStampOnEvent(SettingsContext *context, uint32_t event, void *argument, void *) {
  // The argument is an array of 64-bit words whose layout depends on the event.
  auto *arg = static_cast<uint64_t *>(argument);
  switch (event) {
    case kEventPictureOverlay: {
      if (!arg) return 0;
      // Layout for picture overlays: control, width, height, device context, rectangle.
      auto *control = reinterpret_cast<ControlDescriptor *>(static_cast<uintptr_t>(arg[0]));
      const auto width = static_cast<int32_t>(arg[1]);
      const auto height = static_cast<int32_t>(arg[2]);
      auto *dc = reinterpret_cast<HDC>(static_cast<uintptr_t>(arg[3]));
      const auto *rect = reinterpret_cast<const RECT *>(static_cast<uintptr_t>(arg[4]));
      // Both painters get every overlay event; the event is answered with 1 whatever they return.
      PgPaintStampPreview(context, control, width, height, dc, rect);
      PgPaintCopyGuardPreview(context, control, width, height, dc, rect);
      return 1;
    }
    case kEventControlState: return PgStampButtonState(context, arg);
    default: return 0;
  }
}

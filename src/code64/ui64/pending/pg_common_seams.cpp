// The common pages' control callback, standing in with the label painting
// alone.
#include "ui64/pending/pg_common_seams.hpp"

#include "ui64/refresh/tray_label_painter.hpp"

namespace {

constexpr uint16_t kInitialSettingsPage = 1010;
// The option group of the initial-settings page lies over these labels,
// which are painted again whenever it is.
constexpr uint16_t kOptionGroup = 2159;
constexpr uint16_t kOptionGroupLabels[] = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};

}  // namespace

intptr_t PgCommonOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t, intptr_t, void *) {
  if (!page) return 0;
  if (page->id == kInitialSettingsPage && control && control->id == kOptionGroup) {
    for (const uint16_t id : kOptionGroupLabels)
      for (int16_t n = 0; n < page->controlCount; ++n)
        if (page->controls[n].id == id) UiPaintLabelPairs(context, page, &page->controls[n], message);
    return 0;
  }
  return UiPaintLabelPairs(context, page, control, message);
}

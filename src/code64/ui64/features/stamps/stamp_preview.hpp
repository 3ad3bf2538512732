// The stamp preview: the selected text or image stamp drawn on a miniature
// page into the picture cache of the page picture it belongs to. The
// stamps module calls it when a preview picture raises its overlay event.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/gdi.h"

// control: the picture control carrying the stamp's items (extra kind 8);
// width, height: the miniature page (the preview is 2 pixels smaller each
// way); rect: the control's rectangle in the picture. → 0 when nothing was
// painted (no stamp record, stamps off, no picture cache), else non-zero.
uint32_t PgPaintStampPreview(SettingsContext *context, ControlDescriptor *control, int32_t width, int32_t height,
                             HDC ignored, const RECT *rect);

// The stamp preview painter.
#include "ui64/features/stamp_preview.hpp"

uint32_t PgPaintStampPreview(SettingsContext *, ControlDescriptor *, int32_t, int32_t, HDC, const RECT *) { return 0; }

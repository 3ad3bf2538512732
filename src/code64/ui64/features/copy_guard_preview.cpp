// The anti-copy pattern preview painter.
#include "ui64/features/copy_guard_preview.hpp"

void PgPaintCopyGuardPreview(SettingsContext *, ControlDescriptor *, int32_t, int32_t, HDC, const RECT *) {}

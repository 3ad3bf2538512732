// The anti-copy pattern preview of the copy-protection dialog: the tint of
// the printed page and, for the copied look, the warning text that shows
// on a copy, drawn into the picture cache of the preview picture.
#pragma once

#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/settings_context.hpp"
#include "plat/gdi.h"

inline constexpr ControlId kCopyGuardPrintedPreview =
    ControlId::MVX_IDC_ILLEGALCOPY_PROTECT_STATIC_PRINDED_PREVIEW;  // the printed look
inline constexpr ControlId kCopyGuardCopiedPreview =
    ControlId::MVX_IDC_ILLEGALCOPY_PROTECT_STATIC_COPIED_PREVIEW;  // the copied look

// The same request as the stamp preview's; draws only for the two preview
// controls of the copy-protection dialog while copy protection is chosen.
void PgPaintCopyGuardPreview(SettingsContext *context, ControlDescriptor *control, int32_t width, int32_t height,
                             HDC ignored, const RECT *rect);

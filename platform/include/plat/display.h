/* The display that the window layer (libmelvwin) stands in for, as the
 * [display] section of platform.ini describes it, so that tests run both
 * branches of code that asks about it:
 *
 *   [display]
 *   themes = 1              ; visual styles on (IsThemeActive, OpenThemeData)
 *   palette = 0             ; 1: an 8-bit display with a system palette
 *   common_controls = 6.0   ; or 5.82: what comctl32.dll's DllGetVersion says
 *
 * Every key is optional; the defaults are those above. */
#ifndef PLAT_DISPLAY_H
#define PLAT_DISPLAY_H

#include "plat/types.h"

typedef struct PlatDisplaySettings {
  BOOL themes;
  BOOL palette;
  DWORD common_controls_major;
  DWORD common_controls_minor;
} PlatDisplaySettings;

PLAT_EXTERN_C_BEGIN

PLATAPI void PlatGetDisplaySettings(PlatDisplaySettings *out);

PLAT_EXTERN_C_END

#endif

// The font-family enumeration callback shared by the pages that list the
// system's TrueType families: the font-name combos of the stamp, margin
// and anti-copy dialogs, and the substitution list of the font pages.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/gdi.h"

// What the callback's lParam points to.
struct FontFamilyEnumRequest {
  SettingsContext *context;
  ControlDescriptor *control;  // the list or combo being filled
  char16_t *line;              // work buffer of the list's lines (1025 characters)
};

// EnumFontFamiliesW procedure → always 1 (go on). Families that are not
// TrueType and names beginning with '@' (vertical-writing variants) are
// left out. The substitution list 2385 gets the family's line (its device
// font from the substitution table, else device font 0) built in the line
// buffer; a combo gets the family name with its index as item data.
int CALLBACK PgEnumFontFamilyProc(const LOGFONTW *font, const TEXTMETRICW *metrics, DWORD fontType, LPARAM request);

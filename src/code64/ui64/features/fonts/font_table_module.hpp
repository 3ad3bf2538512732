// melvui's feature module 7, TrueType font substitution: the control
// callback of the font pages (the family list, the device-font list, the
// selected family's name and the default button) and the storing of the
// substitution table from the family list's lines. The command slot does
// nothing and the event slot stays the settings library's.
#pragma once

#include <cstdint>
#include <string>

#include "core/dialog_ids.hpp"
#include "core/settings_context.hpp"
#include "plat/gdi.h"

inline constexpr ControlId kFontTableFamilyName = ControlId::MVX_IDC_TTF_SELECT_TTF;
inline constexpr ControlId kUserFontTableFamilyName = ControlId::MVX_IDC_USER_TTF_SELECT_TTF;

// A substitution line: the family name cut to and padded with blanks to
// the family column, then " > ", then the device font name.
inline constexpr size_t kFontLineFamilyChars = 31;
inline constexpr size_t kFontLineDeviceStart = 34;
inline constexpr size_t kFontLineChars = 1025;  // the line buffer, terminator included

// The line of a family substituted by a device font, into line
// (kFontLineChars characters).
void PgFormatFontTableLine(const char16_t *family, const char16_t *device, char16_t *line);
// The family column of a line (its first 32 characters) and its device
// part (from character 34, empty for a shorter line).
std::u16string PgFontLineFamilyColumn(const std::u16string &line);
std::u16string PgFontLineDevicePart(const std::u16string &line);

// WM_DRAWITEM of either list: its entry's family column; the family list's
// device part beside it → 1 when drawn, 0 for another message.
intptr_t PgDrawFontTableEntry(ControlDescriptor *control, uint32_t message, intptr_t second);

// The substitution table from the lines of the family list: one 128-byte
// record per line whose device font is not device font 0, installed with
// UisReplaceFontTable → its answer. An allocation that fails installs the
// printer's default table, as a null table does.
int PgSaveFontTable(SettingsContext *context, HWND familyList);

// Messages of controls 2384, 2385 and 2386 on pages 1009 and 4004 →
// non-zero when handled; a WM_COMMAND counts only for the control it names.
intptr_t PgFontTableOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                              uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);

// Small decisions over items: the lock bits, which characters a text field
// accepts, the charset code of the system code page, the decimal comma of
// the display language, and the driver id of the driver data ini.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Lock bits: 1 when the item is non-zero.
int CfgIsDefaultLocked(SettingsContext *context);      // 10418
int CfgIsTrayLocked(SettingsContext *context);         // 10419
int CfgIsMediaLocked(SettingsContext *context);        // 10420
int CfgIsNupKindLocked(SettingsContext *context);      // 10421
int CfgIsNupKindAllLocked(SettingsContext *context);   // 10422
int CfgIsDuplexLocked(SettingsContext *context);       // 10423
int CfgIsPrintTypeLocked(SettingsContext *context);    // 10424
int CfgIsResolutionLocked(SettingsContext *context);   // 10425
int CfgIsColorLocked(SettingsContext *context);        // 10426
// 1 when any of items 10418-10433 is non-zero.
int CfgHasAnyLockInfoBit(SettingsContext *context);

// Text-field kinds of CfgIsAllowedInputChar.
inline constexpr int kInputName = 1;  // names: no '"' and no ':'
inline constexpr int kInputText = 2;  // any printable ASCII
// 1 when a field of the kind accepts the character: backspace and the
// printable characters 32-126 (for names without '"' and ':'); nothing for
// other kinds.
int CfgIsAllowedInputChar(uint32_t character, int kind);

// The driver's charset code of the system ANSI code page: 128 Shift-JIS → 1,
// 0 ANSI → 2, 238 → 3, 161 → 4, 204 → 5, 162 → 6, 186 → 7, 134 → 8,
// 136 → 9, 177 → 10, 178 → 11, 222 → 12, 130 and 129 → 13; 0 when the
// system cannot name the charset or it is not listed.
uint32_t CfgGetAcpCharsetCode();
void CfgSetItemToAcpCharset(SettingsContext *context, uint16_t id);
// Bit 0: kdmAuthUserNameCharSet (613); bit 1: kdmAuthPasswordCharSet (614).
void CfgSetAuthCharsets(SettingsContext *context, uint32_t flags);

// 1 when kdmLanguageID is one of the European languages 2-15, whose numbers
// are shown with a decimal comma.
int CfgUsesDecimalComma(SettingsContext *context);

// kdmDriverID (684) := "DriverID" of the driver data ini's driver-name
// section when that ini is a drive path, else 0.
void CfgLoadDriverId(SettingsContext *context);

// What the set-up steps share about a printer's per-printer ini: its
// printer section (the normalised printer name), the install stamps in it
// and the driver's install version they carry.
//
// Stamps are read back from a file users may write: they compare as text on
// their first 14 characters only.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

inline constexpr const char16_t *kDrvInstTimeKey = u"DrvInstTime";
inline constexpr const char16_t *kDrvFirstInstTimeKey = u"DrvFirstInstTime";
inline constexpr const char16_t *kDrvInstTypeKey = u"DrvInstType";
inline constexpr const char16_t *kDrvInstVersionKey = u"DrvInstVersion";
inline constexpr const char16_t *kBatchInstallDoneKey = u"BatchInstallDone";
inline constexpr const char16_t *kNstVersionKey = u"NstVersion";
// "%04d%02d%02d%02d%02d%02d" of the local time.
inline constexpr uint32_t kInstallTimeChars = 14;

// The driver's install version ("9.00").
const char16_t *UisGetInstallVersion();
// The local time as a stamp into dst (at least 15 characters).
void UisFormatInstallTime(char16_t *dst);
// The first 14 characters of two stamps compared as text: < 0, 0, > 0.
int UisCompareInstallTimes(const char16_t *left, const char16_t *right);

// The printer's normalised name (260 characters) → 1 when not empty.
int UisGetSetupSection(HANDLE printer, const PRINTER_INFO_2W *info, char16_t *section);
// The shared (target 0 or 2) or the user's (target 1) per-printer ini path
// (260 characters) → 1 when built.
int UisGetStampIniPath(HANDLE printer, int target, const PRINTER_INFO_2W *info, char16_t *path);
// "DrvInstVersion" = the install version in the section → 1 when written.
int UisWriteInstallVersion(const char16_t *iniPath, const char16_t *section);
// 1 when the section's "DrvInstVersion" is the install version (any case).
int UisHasCurrentInstallVersion(const char16_t *iniPath, const char16_t *section);

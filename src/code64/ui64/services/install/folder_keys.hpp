// The one-shot folder keys of the driver data ini and the batch-install ini:
// the shared data folder ("MELVDirectory"), the data folder announced to
// clients ("MELVDirectoryClient"), the spool folder ("SpoolDirectory",
// "SpoolDirectoryAll") of a printer's section become registry values under
// HKLM "SOFTWARE\NORVE\MelvDrv" or printer data, and are deleted from the
// ini.
//
// A key goes once it was read, whether or not its value could be applied (a
// missing folder, a value too long), except when the registry or printer
// data refuse the store (a standard user's set-up): then the key stays, so
// the value is not lost before an administrator's set-up applies it. Deletes
// keep the ini's last-write time (mode 1: only when that time could be
// read; mode 0: in any case). Every operation holds the named mutex.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

inline constexpr const char16_t *kBatchInstallIniName = u"MELV.ini";
inline constexpr const char16_t *kSharedFolderValue = u"_MELVDirectory";
inline constexpr const char16_t *kClientFolderValue = u"_MELVDirectoryClient";
inline constexpr const char16_t *kSpoolFolderValue = u"SpoolDirectory";

// "MELVDirectory" and (on a local printer) "MELVDirectoryClient" of the ini's
// section applied and deleted → 1.
int UisApplyDataFolderKeys(HANDLE printer, const char16_t *section, const char16_t *iniPath,
                           const PRINTER_INFO_2W *info, int keepTimeMode);
// The driver data ini (mode 1) and the batch-install ini of the system
// folder (mode 0) → 1.
int UisApplyDriverIniFolderKeys(HANDLE printer, const char16_t *section, SettingsContext *context,
                                const PRINTER_INFO_2W *info);
int UisApplyBatchIniFolderKeys(HANDLE printer, const char16_t *section, const PRINTER_INFO_2W *info);
// "SpoolDirectory" and "SpoolDirectoryAll" of the ini's section applied (the
// whole machine's registry value for "ON", else the context's printer
// data) and deleted → 1.
int UisApplySpoolDirectoryKeys(const char16_t *iniPath, const char16_t *section, SettingsContext *context,
                               int keepTimeMode);

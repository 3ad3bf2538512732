// What the install set-up takes from the driver data ini ("melvdata.ini"):
// the files its install list names, copied from the driver folder into
// place; the test whether a settings file is of another major version; and
// the transfer of its values (settings version, custom-size and stamp lists,
// printer information, the default settings file's custom sizes) into a
// per-printer ini, after which the driver data ini is marked
// "BatchInstallDone" with its last-write time kept.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// The most "Installfiles%u" entries a list may name.
inline constexpr uint32_t kMaxInstallFiles = 65534;

// For n = 1 .. "NumInstallfiles" of the section: "Installfiles<n>" expanded
// (the settings library's path macros) and the file of that name copied
// from the driver folder there when missing or out of date. Entries that
// are missing or cannot be expanded are skipped → 1.
int UisInstallListedFiles(const char16_t *driverIni, const char16_t *section, SettingsContext *context);

// "NstVersion" of the file's language section: missing sets *missing to 1
// and answers 1; else 1 when its major (value / 100) differs from that of
// the driver's settings-file version. The second argument is not read.
int UisIsNstVersionOtherMajor(const char16_t *file, const void *unused, int *missing, SettingsContext *context);

// Target kinds of the transfer.
inline constexpr int kTransferToSharedIni = 0;
inline constexpr int kTransferToContextIni = 1;

// The driver data ini's values into the per-printer ini of the context
// (target 1) or of the shared data folder (target 0): with versionOnly only
// "NstVersion", else also the custom-size and stamp lists; "NORVEINFO";
// the default settings file's custom sizes, then "BatchInstallDone" → 1.
int UisTransferDriverIniValues(HANDLE printer, SettingsContext *context, int versionOnly, int target,
                               const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
// The same under the named mutex. Without a context: with versionOnly a
// driver data ini already marked "BatchInstallDone" ends it with 1; else a
// context of the printer is opened for it and released after. The second
// argument is passed on unread. → 1, 0 when no context can be opened.
int UisCopyDriverIniToPrinterIni(HANDLE printer, const void *passedOn, int versionOnly, SettingsContext *context,
                                 int target, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);

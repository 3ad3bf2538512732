// The batch-install ini "MELV.ini" of the system folder: an administrator's
// section per printer presets its user code, user and owner ids,
// authentication values and folders. The install set-up applies a section
// once, deletes every key it read (valid or not) and marks the printer done
// in three places: the section, the per-printer ini and printer data
// "BatchInstallDone".
//
// Values are outside input. Each is read into a buffer one character
// larger than the longest accepted value (a cut can never make a long value
// valid): user code and user id 10, owner 18, network key 34, user name 130
// characters. Letters and digits are ASCII only, tested on the text in the
// system code page; the owner is at most 16 bytes of that code page (the
// item holds 16 bytes of 8-bit text). The network key is overwritten with a
// space before its key is deleted, and reaches only its item and the
// job-control library: never printer data, an ini or a log.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"
#include "ui64/services/install/install_ini_text.hpp"

// Bits of the batch authentication mask (work area).
inline constexpr uint8_t kBatchAuthMode = 1;
inline constexpr uint8_t kBatchAuthSecureMode = 2;
inline constexpr uint8_t kBatchAuthNetworkKey = 4;
inline constexpr uint8_t kBatchAuthNetworkKeyEmptied = 8;
inline constexpr uint8_t kBatchAuthUserName = 16;
inline constexpr uint8_t kBatchAuthUserNameEmptied = 32;

// Every job-control item the batch values may touch.
inline constexpr uint32_t kBatchJobItems = 14494;

// "<system folder>\MELV.ini" into buffer → buffer; nothing written (and
// null answered) when size is below 260.
char16_t *UisBuildBatchInstallIniPath(char16_t *buffer, uint32_t size);
// The same path, kept in the context's work area.
const char16_t *UisGetBatchInstallIniPath(SettingsContext *context);

// 1 when the section presets nothing (the spool keys do not count); 0
// without a section name.
int UisHasNoBatchPresets(const char16_t *iniPath, const char16_t *section);
// 1 when the batch-install ini exists and the printer's section presets
// something.
int UisBatchIniHasPresets(const char16_t *printerName);
int UisBatchIniHasPresetsFor(SettingsContext *context);
int UisBatchIniPresetsPrinter(const char16_t *printerName);

// "SetUserCode" applied and deleted; *applied 1 when it decided anything
// (also for a refused code) → 1.
int UisApplyBatchUserCode(const char16_t *iniPath, const char16_t *section, int *applied, SettingsContext *context);
// User and owner ids and the authentication keys applied and deleted →
// 1 when any key was present.
int UisApplyBatchPresets(const char16_t *iniPath, const char16_t *section, SettingsContext *context);
// The whole section of the context's printer → 1; 0 when the ini is
// missing.
int UisApplyBatchInstallIni(SettingsContext *context);

// "BatchInstallDone" = value in an ini section; the Ex form also in
// printer data (REG_BINARY, 4 bytes) when asked → 1 when written.
int UisWriteBatchInstallDone(const char16_t *iniPath, const char16_t *section, int value);
int UisResetBatchInstallDone(const char16_t *iniPath, const char16_t *section, int value);
int UisWriteBatchInstallDoneEx(const char16_t *iniPath, const char16_t *section, int value, int alsoPrinterData,
                               SettingsContext *context);
// 1 when printer data "BatchInstallDone" is readable and not 0.
int UisIsBatchInstallDone(HANDLE printer);
// "DrvInstSet" of the section (the read-only attribute cleared first).
int UisWriteDrvInstSet(const char16_t *iniPath, const char16_t *section, int value);
int UisReadDrvInstSet(const char16_t *iniPath, const char16_t *section);

// The printer's section of nrvusers.ini in the data folder: kind 0 user
// code off with an empty code, kind 2 off, other kinds the context's
// logging code when in use (kind 1 also the most recent code) → 1 when
// something was written.
int UisWriteUserCodeIni(const char16_t *printerName, int kind, SettingsContext *context);

// --- Default settings files (batch_defaults.cpp) ---

// A default settings file's name: as it stands with a drive letter, else in
// the driver folder → false when the path does not fit 260 characters.
bool UisResolveDefaultSettingsFile(const char16_t *name, SettingsContext *context, char16_t (&out)[kUisPathChars]);
// The custom sizes (slots below the file's "FreeSizeCount", at most the
// ten) and the stamps (below its "StampCount", at most 256; the printer's
// count raised to it, the selected stamp number kept) of the file's
// language section: each section the file holds whole is saved into the
// printer's list, the others are left as they were → 1.
int UisImportBatchFreeSizes(const char16_t *file, const char16_t *section, SettingsContext *context);
int UisImportBatchStamps(const char16_t *file, const char16_t *section, SettingsContext *context);

// The file's settings (import flag 8), its printer-level items 10001-10434
// and 1453-1543 from the section, kdmPresentUIMode from kdmUIModeChange →
// 1 when the settings import answered 1.
int UisImportBatchSettingsFile(const char16_t *file, const char16_t *section, SettingsContext *context);
// The batch-install ini's default settings file when the section presets
// something (or, refresh set on a terminal server, is marked done): the
// settings imported keeping the batch values, its presets and quality
// files installed (a failure puts the whole settings buffer back), the
// job items handed over and the section marked done → 1 on success, 0
// otherwise (a named but unusable file still marks the section done).
int UisApplyBatchDefaultSettings(uint32_t extraFlags, SettingsContext *context, int refresh);
// The driver data ini's default settings file ("nsb", existing) installed
// and the marks set by its outcome → 1.
int UisApplyDriverDefaultSettings(uint32_t extraFlags, int setupType, SettingsContext *context);

// The user's settings files and the lists beside them in the per-printer
// ini: names of new user settings files ("user<nnnn>.nst"), their read-only
// mark, the quality-list entries, the lists seeded at install from the
// driver data ini and the default settings file, their repair, and the
// split of the combined default preset and quality files.
//
// Every file named here may come from an installer: values are read into
// 260 characters and sections into 30,720, cut on a character boundary;
// missing files and keys are skipped without a message.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

inline constexpr uint32_t kUserSettingsNameChars = 1025;
inline constexpr uint32_t kUserSettingsFileCount = 10000;  // user0000.nst to user9999.nst
// A count from an installer's ini above this is taken as this: every
// entry is a section of its own, read and written one by one.
inline constexpr uint32_t kMaxSeededStamps = 100;
inline constexpr uint32_t kMaxPresetTargets = 999;

// The first "<folder>\user<nnnn>.nst" whose file is missing or has no
// "NstMachine" (or 0) in the printer's section → 1. The folder is the data
// folder, or the per-user one on a terminal server unless the context was
// opened by the set-up. When every number is taken (or the folder cannot be
// had) the buffer is empty and the answer 0: a used file is never handed out.
int UisAllocUserSettingsFileName(SettingsContext *context, char16_t *buffer);

// The path is one UisAllocUserSettingsFileName hands out: "user<nnnn>.nst"
// (any case) right in its folder → 1; a file anywhere else, or of another
// name, is one the user chose → 0.
int UisIsOwnUserSettingsFile(SettingsContext *context, const char16_t *path);

// "Readonly" of the file's printer section is not 1.
int UisIsSettingsFileWritable(SettingsContext *context, const char16_t *file);

// Appends "QualityList<n>" = file, "QualityList<n>Name" = name with n =
// "QualityCount", and counts it, in the printer's section of the
// per-printer ini → 1; 0 without the ini or the printer name.
int UisAppendQualityListEntry(SettingsContext *context, const char16_t *file, const char16_t *name);
// The install form: "NoName" when no name is given; → 1.
int UisAddInstallQualityEntry(SettingsContext *context, const char16_t *file, const char16_t *name);
// "QualityList<n>", with "Name" for kind 1, into buffer (64 characters).
void UisFormatQualityListKey(char16_t *buffer, int n, int kind);
// "QualityCount" := "0".
void UisClearQualityList(SettingsContext *context);
// "qualityname" of the section into buffer (260 characters) → its length.
uint32_t UisReadQualityName(const char16_t *file, const char16_t *section, char16_t *buffer);

// A path without a drive letter and colon becomes the driver folder + the
// path when that fits size; else it stays. The For form takes the folder
// from the given driver record when there is one.
void UisResolveDriverDirPath(char16_t *path, int size, SettingsContext *context);
void UisResolveDriverDirPathFor(char16_t *path, int size, SettingsContext *context, const DRIVER_INFO_3W *driver);
// The path expansion of the settings library in its plain mode.
int UisExpandPathPlain(char16_t *path, int size, SettingsContext *context);

// Seeds the custom sizes, stamps and their versions of the target ini from
// the source (the driver data ini) unless the target's "NstVersion" has the
// hundreds of the driver's settings-file version → 1; 0 without a language
// code or a file name.
int UisCopyDefaultUserLists(const char16_t *targetIni, const char16_t *sourceIni, SettingsContext *context);
// The custom sizes and stamps of the language section, their counts and
// every entry's "NstVersion" and item keys (empty values included), from
// the source into the target (counts bounded as above) → 1; 0 without a
// language code or a file name.
int UisCopyFreeSizeAndStampLists(const char16_t *targetIni, const char16_t *sourceIni, SettingsContext *context);
// "NstVersion" of the language section, written even when empty → 1; 0
// without a language code.
int UisCopyNstVersion(const char16_t *targetIni, const char16_t *sourceIni, SettingsContext *context);
// The custom sizes of the default settings file ("DefaultNst") into the
// target, only values present and not empty; then marks the driver data
// ini "BatchInstallDone" keeping its file time → 1; in mode 1 0 when the
// mark could not be written.
int UisCopyDefaultFreeSizes(const char16_t *targetIni, const char16_t *driverIni, SettingsContext *context,
                            const DRIVER_INFO_3W *driver, int mode);
// "NORVEINFO" of section "PrinterInformation", source to target (empty
// included; the first argument is not used) → 1.
int UisCopyPrinterInformation(const char16_t *section, const char16_t *targetIni, const char16_t *sourceIni);

// Checks the custom-size and stamp lists of the per-printer ini and
// refills broken ones from the driver data ini, a user stamp's own keys
// kept → 1; 0 without the ini paths or the language code.
int UisRepairUserLists(SettingsContext *context);

// Splits the combined preset file ("Deficonfiles0") and quality file
// ("Defqualityfiles0") of the default settings file into the settings
// files they list → 1; 0 when the section buffer cannot be had.
int UisUnpackDefaultPresetFiles(SettingsContext *context);

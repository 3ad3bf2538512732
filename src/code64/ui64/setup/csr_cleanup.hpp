// Clean-up after printers with client-side-rendering names ("\\CSR|..."):
// their sections leave the per-printer inis, the settings files beside
// them, nrvusers.ini and the batch-install ini, and their values leave the
// job-control registry keys. Also the tests that tell an export body which
// clean-up to run after its work.
//
// The inis are user-writable: the section walk works on bytes and never
// reads past the data; a section starts only at a "[" at the start of a
// line, so a "[" inside a value neither starts nor ends a drop; a file
// holding a zero byte before its end (UTF-16 text) is left as it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plat/registry.h"
#include "plat/spooler.h"

// The spooler's client-side-rendering name form, six characters.
inline constexpr const char *kCsrPrefix = "\\\\CSR|";
inline constexpr size_t kCsrPrefixBytes = 6;
// The per-printer ini's flag section and key of a done correction.
inline constexpr const char16_t *kCsrDoneSection = u"COMMON";
inline constexpr const char16_t *kCsrDoneKey = u"CSRIniCorrectDone";

// Clean-up types of UisRunPrinterCleanup.
enum UisCleanupType : int {
  kCleanupAfterInitialize = 0,
  kCleanupAfterAddConnection = 1,
  kCleanupUpgrade = 2,
  kCleanupDriverDefault = 3,
  kCleanupEveryCall = 4,
  kCleanupJobCodes = 5,
};
// Targets of the per-printer ini correction.
inline constexpr int kCsrTargetShared = 0;
inline constexpr int kCsrTargetUser = 1;

// --- Tests of the export frame ---

// 1 on Windows Vista or later when printer data "DsSpooler"/"printerName"
// cannot be read into 260 bytes; 0 when it can, before Vista, and without
// a printer handle.
int UisHasNoDsSpoolerName(HANDLE printer);
int UisIsNotPublishedPrinter(HANDLE printer);
// 1 on Windows Vista or later when the printer's name begins with the
// prefix (any case); the record is fetched when none is given.
int UisIsCsrPrinterName(HANDLE printer, const PRINTER_INFO_2W *info);

// --- Clean-up runs ---

// Type 4 under the named mutex with done mark 0; type 5 without the mutex.
// → 0 when they ran, 1 without printer information (fetched when none is
// given).
int UisRunCleanupType4(HANDLE printer, const PRINTER_INFO_2W *info);
int UisRunCleanupType5(HANDLE printer, const PRINTER_INFO_2W *info);
// The steps of a type (see UisCleanupType); the caller holds the mutex for
// types 0-4 → 0 when it ran, 1 without printer information.
int UisRunPrinterCleanup(HANDLE printer, const PRINTER_INFO_2W *info, int doneMark, int type);

// --- Per-printer inis ---

// Target 0 the shared per-printer ini, 1 the user's: 2 when the file exists
// and "COMMON"/"CSRIniCorrectDone" is empty or missing, 0 when it is set or
// the file is missing, 1 when the path cannot be built.
int UisCheckCsrIniCorrection(HANDLE printer, const PRINTER_INFO_2W *info, int target);
// Drops prefixed sections from the target's ini and, when that worked, from
// every "<first four characters of the ini's name>*.nsr" of its folder;
// when such files were found and all cleaned, done mark 1 writes the flag
// and 0 deletes it → 0; 1 when the path cannot be built.
int UisCorrectCsrIni(HANDLE printer, const PRINTER_INFO_2W *info, int target, int doneMark);
// The same on the target's ini path, built once by the caller
// (kUisPathChars) → false when it cannot be built.
bool UisBuildCsrTargetIni(char16_t *ini, HANDLE printer, const PRINTER_INFO_2W *info, int target);
int UisCheckCsrIniFile(const char16_t *ini);
int UisCorrectCsrIniFile(const char16_t *ini, int doneMark);
// True when a correction of the ini would find nothing to do: the ini and
// its folder are as an earlier correction found them, with no prefixed
// section and no settings file beside it (see clean_stamps.hpp).
bool UisCsrIniFoundClean(const char16_t *ini);
// Batch flag: the batch-install ini of the system folder; else nrvusers.ini
// of the shared data folder → 0; 1 when the folder cannot be had.
int UisRemoveCsrSectionsFromSharedInis(HANDLE printer, const PRINTER_INFO_2W *info, int batch);

// The byte walk: data[0 .. size) (ending earlier at a zero byte) into out
// (at least size bytes) without the prefixed sections → the kept length;
// *dropped set when anything was dropped. A zero byte before size leaves
// the data whole (copied to out, nothing dropped).
size_t UisDropCsrSections(const uint8_t *data, size_t size, uint8_t *out, bool *dropped);
// The walk over a file, rewritten only when something was dropped → 1; 0
// when the file cannot be read, memory runs out or the rewrite fails.
int UisRemoveCsrSectionsFromFile(const char16_t *path);

// --- Job-control registry values (csr_registry.cpp) ---

// Keys below "SOFTWARE\NORVE\JOBCODE\", per user and per machine.
inline constexpr const char16_t *kJobCodeKeyRoot = u"SOFTWARE\\NORVE\\JOBCODE\\";
inline constexpr int kUserJobCodeKeys = 8;
inline constexpr int kMachineJobCodeKeys = 3;
extern const char16_t *const kUserJobCodeKeyNames[kUserJobCodeKeys];
extern const char16_t *const kMachineJobCodeKeyNames[kMachineJobCodeKeys];

// Deletes every value of the key whose name (as 8-bit text) begins with the
// prefix, byte for byte; a failed delete ends the loop → 1; 0 when the key
// cannot be opened with full access.
int UisDeleteCsrRegistryValues(const char16_t *keyPath, HKEY root);
// One value → 1 when deleted.
int UisDeleteRegistryValue(const char16_t *keyPath, HKEY root, const char16_t *valueName);
// The prefix clean-up over the user's / machine's keys in their order,
// stopping at the first key that cannot be opened.
void UisDeleteCsrUserJobCodeValues();
void UisDeleteCsrMachineJobCodeValues();
// The value named by the printer's name from every key of the list.
void UisDeleteUserJobCodeValues(const char16_t *printerName);
void UisDeleteMachineJobCodeValues(const char16_t *printerName);

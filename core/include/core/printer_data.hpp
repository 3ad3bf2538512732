// Registry and printer-data services of the settings library: typed get and
// set of printer data, the driver's own registry key and other read-only
// values under HKEY_LOCAL_MACHINE, the tests for two companion
// applications, the printer's help-file name and the settings folder named
// in printer data.
//
// Registry keys are only read here, and are opened with KEY_READ, so a
// standard user (who gets read rights only under HKEY_LOCAL_MACHINE) reads
// them too.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

inline constexpr const char16_t *kDriverRegistryKey = u"SOFTWARE\\NORVE\\MelvDrv";
inline constexpr const char16_t *kJobBinderKey = u"Software\\NORVE\\ToolChest\\JobBinder";
inline constexpr const char16_t *kPreviewKey = u"Software\\NORVE\\ToolChest\\Preview";
inline constexpr const char16_t *kSettingsFolderName = u"_melv";

// Companion kinds of PerIsCompanionInstalled.
inline constexpr uint32_t kCompanionJobBinder = 2;
inline constexpr uint32_t kCompanionPreview = 8;

// The key GetPrinterDataW and SetPrinterDataW work on.
inline constexpr const char16_t *kPrinterDataKey = u"PrinterDriverData";

// Printer data of the key "PrinterDriverData". The get answers 1 when every
// argument is given and the spooler delivered the value (at most size
// bytes); the sets answer 1 when the value was stored.
int PerGetPrinterData(HANDLE printer, void *buffer, uint32_t size, const char16_t *valueName);
int PerSetPrinterDataBinary(HANDLE printer, const void *data, uint32_t size, const char16_t *valueName);
int PerSetPrinterData(HANDLE printer, const void *data, uint32_t size, uint32_t type, const char16_t *valueName);

// Printer data "HelpFileName" of the context's printer into the buffer (at
// most size bytes) → 1; 0 without a buffer or size, or when it cannot be
// read, and the buffer is then left as it was.
int PerGetHelpFileName(char16_t *buffer, uint32_t size, SettingsContext *context);

// A value of any type under HKEY_LOCAL_MACHINE (size in bytes) → 1 when it
// was read; the key is closed again.
int PerReadHklmValue(const char16_t *subkey, const char16_t *valueName, void *buffer, uint32_t size);
// The same under the driver's key "SOFTWARE\NORVE\MelvDrv".
int PerReadDriverRegValue(const char16_t *valueName, void *buffer, uint32_t size);

// 1 when the companion application of the kind is installed (its 4-byte
// registry value is non-zero): kind 2 the job binder, kind 8 the preview;
// any other kind, a missing key or value 0.
int PerIsCompanionInstalled(uint32_t kind, SettingsContext *context);

// The settings folder named by a printer-data value (at most 260
// characters), into dst of size characters:
//   "%SYSTEMROOT%<rest>"  the Windows folder + rest, + "\_melv";
//   "%USERPROFILE%..."    the per-user data folder of the printer, whatever
//                         follows the macro (it already ends in "_melv");
//   anything else         the value as a folder, + "\_melv".
// The first and last forms must name an existing folder. Answers 1 with dst
// filled; 0 when the value is missing, empty or unusable, the folder is
// missing, or the result does not fit dst (dst then unchanged); -1 when
// memory fails or the per-user folder cannot be found. The result keeps
// room behind it for a file name: its length + 47 (+ 41 for the profile
// form) is below 260. The Ex form finds the per-user folder with the given
// printer record.
int PerGetSettingsDirFromPrinterData(HANDLE printer, const char16_t *valueName, char16_t *dst, uint32_t size);
int PerGetSettingsDirFromPrinterDataEx(HANDLE printer, const char16_t *valueName, char16_t *dst, uint32_t size,
                                       const PRINTER_INFO_2W *info);

// Every value of the printer's data ("PrinterDriverData") in one block, read
// with one enumeration, so that a pass asks the spooler once instead of once
// per item. `loaded` stays false when the spooler refused or memory failed:
// the items are then read one by one.
struct PrinterDataValues {
  bool loaded;
  DWORD count;
  PRINTER_ENUM_VALUESW *values;  // count records with their names and data
};
void PerLoadPrinterDataValues(HANDLE printer, PrinterDataValues *out);
void PerFreePrinterDataValues(PrinterDataValues *values);
// As PerGetPrinterData answers from the spooler: 1 when the value exists
// and fits `size` (its bytes copied), else 0.
int PerFindPrinterDataValue(const PrinterDataValues *values, void *buffer, uint32_t size, const char16_t *valueName);

// Item persistence: moving a context's items to and from the printer's data
// (one value per item, named after the descriptor key) and the per-printer
// ini (one key per item in the printer's section).
//
// An item goes to printer data when its area is 2 and its class 1, to the
// ini when its class is 2; an item without a key is never stored. Values in
// printer data are the item's bytes (REG_BINARY; kdmLogging REG_DWORD), a
// bit item as the 4-byte number 0 or 1. Values in the ini are decimal
// numbers ("%ld" type 3, "%u" types 4 and 5, "%lu" type 6, "%d" types 1, 2
// and bits) or the item's text. The ini is used only through a path with a
// drive letter ("C:..."); any other path makes every ini access a no-op
// that answers success.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/printer_data.hpp"
#include "core/settings_context.hpp"
#include "plat/spooler.h"

struct RemoteMgmtApi;

// The storage areas of the settings buffer a pass covers: area 1 the device
// mode, area 2 the device's configuration kept in printer data, area 3 the
// driver's extended settings. The numbers are the areas of the size word.
enum class StorageArea : int { All = -1, DeviceMode = 1, Device = 2, Extended = 3 };
// How a read pass takes its items.
enum class ReadPassMode : int {
  Ordinary = 0,
  // Area items from the ini under their field names.
  FieldNames = 2,
  // With a callback record, printer-data items come from the print server
  // of a remote-configuration sync.
  FromServer = 0x10,
};
// Write-pass flags, combined with |.
enum class WritePassFlags : uint32_t {
  None = 0,
  DeviceItems = 0x1,
  FieldNames = 0x2,  // alone: the field-name write
  CustomFuncs = 0x4,
  Unchanged = 0x80000000u,
};
constexpr WritePassFlags operator|(WritePassFlags a, WritePassFlags b) {
  return static_cast<WritePassFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasWriteFlag(WritePassFlags flags, WritePassFlags flag) {
  return (static_cast<uint32_t>(flags) & static_cast<uint32_t>(flag)) != 0;
}
// What PerReadSettingsFromPrinterData reads.
enum class SettingsSelector : int {
  All = -1,                   // areas 1-3, then the font lists
  DeviceModeAndExtended = 1,  // area 3, then area 1
  Device = 2,                 // area 2, then the font lists
};

// Every stored setting into the context, then the device items parked in
// the bidi configuration ini promoted (PerPromoteBidiIniSettings) → 1.
int PerRefreshPrinterSettings(SettingsContext *context);

// The areas the selector names → 1.
int PerReadSettingsFromPrinterData(HANDLE printer, SettingsSelector selector, SettingsContext *context);
// The read pass over one area or all → 1 whatever the single reads
// answered.
int PerReadItemsFromPrinterData(HANDLE printer, SettingsContext *context, StorageArea area, ReadPassMode mode);
// The read pass itself. With ReadPassMode::FromServer and a callback
// record, each printer-data item is read from the server instead
// (PerReadPrinterDataFromServer); the lock-information groups and the
// custom-media record still come from the local spooler.
int PerReadItemsByClass(HANDLE printer, SettingsContext *context, StorageArea area, ReadPassMode mode,
                        RemoteMgmtApi *remote = nullptr);

// The two lock-bit groups (10418-10425, 10426-10433) as the read pass takes
// them (the group value, else the members and then the group written) and
// item 10434 from its own value → 1.
int PerReadLockBitGroups(HANDLE printer, SettingsContext *context);

// Write pass for area 3 and then area 1 → 1.
int PerWriteItemsToPrinterData(HANDLE printer, SettingsContext *context);
// The write pass over one area or all with the flags above → 1; a plain
// area-3 write (no flags) chains the field-name write and answers both.
int PerWriteItemsByClass(HANDLE printer, SettingsContext *context, StorageArea area, WritePassFlags flags);
// Writes every area-3 item no feature module vetoes into the per-printer
// ini under its field name; the persistence write's result.
int CfgSaveArea3ToIni(SettingsContext *context);

// Single items. Reads → 1 when a value was taken (1 also for an item
// without key, or an unusable ini path), 0 when missing or the wrong size
// (the item is then unchanged). Writes → 1 when stored or nothing to do,
// 0 when the store call fails or memory runs out. A null ini path means the
// context's per-printer ini. The writers pass the password and network-key
// items (207, 208, 610, 682, 1113-1116) over (1, nothing stored), so no
// descriptor, filter or table can put them in clear text in a store.
// A read pass takes the printer's data values at once (values non-null);
// without them (null, or not loaded) each item asks the spooler.
int PerReadItemFromPrinterData(HANDLE printer, SettingsContext *context, ItemDescriptor *descriptor,
                               const PrinterDataValues *values = nullptr);
// One item from the server of the record: taken only when the server's
// get-size and get-data answers are 0 and the size is the item's (4 for a
// bit), then stored in the local printer data under the item's key (REG_DWORD
// for kdmLogging) and in the item → 1; 0 and nothing stored otherwise.
int PerReadPrinterDataFromServer(HANDLE printer, SettingsContext *context, ItemDescriptor *descriptor,
                                 RemoteMgmtApi *remote);
// With iniText (a section handle of ini text in memory) the ini read takes
// the key from that text with the cursor, and the ini write appends the key
// line at iniText + *cursor (advancing it); the path must still be usable.
int PerReadItemFromIni(SettingsContext *context, ItemDescriptor *descriptor, const char16_t *iniPath,
                       char *iniText = nullptr, uint32_t *cursor = nullptr);
int PerWriteItemToPrinterData(HANDLE printer, SettingsContext *context, const ItemDescriptor *descriptor);
int PerWriteItemToIni(SettingsContext *context, const ItemDescriptor *descriptor, const char16_t *iniPath,
                      char *iniText = nullptr, uint32_t *cursor = nullptr);
int PerWriteItem(HANDLE printer, SettingsContext *context, const ItemDescriptor *descriptor, const char16_t *iniPath);
// The ini items as single writes of each in turn would store them, with one
// merged write per section instead of a file replacement per key: a key met
// twice in a section keeps its later value. When a merge fails (the file is
// then unchanged) its keys are written one by one, as single writes fail.
// → 1 when all stored or nothing to do, 0 when one was not.
int PerWriteItemsToIni(SettingsContext *context, const ItemDescriptor *items, int count, const char16_t *iniPath);

// The item's value as the ini stores it, into out of size characters
// (empty for a null descriptor).
void PerFormatItemNumber(SettingsContext *context, const ItemDescriptor *descriptor, char16_t *out, size_t size);

// 1 for a device item 10001-10434 other than 10001-10011, 10354 and 10355.
int PerIsPrinterDataItem(const ItemDescriptor *descriptor);

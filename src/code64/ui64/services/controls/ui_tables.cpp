// The UI build's own getters and tables.
#include "ui_tables.hpp"

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/version.h"
#include "ui64/services/settings/ui_item_operations.hpp"

namespace item = melv::item;

namespace {

// The public DEVMODEW size of this build and the private part's fixed length; together 1236 bytes.
constexpr uint16_t kPublicSize = 220;
constexpr uint16_t kFixedPrivateSize = 1016;

// The byte of an item in a given device mode, 0 when the device mode's
// stated size does not reach it.
uint32_t ItemByte(const DEVMODEW *devmode, uint16_t id) {
  const ItemDescriptor *descriptor = UisTemplateDescriptor(id);
  if (!devmode || !descriptor) return 0;
  auto *bytes = reinterpret_cast<uint8_t *>(const_cast<DEVMODEW *>(devmode));
  const uint8_t *at = CfgGetBufferItemAddress(bytes, descriptor);
  const size_t total = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  // A null address or one outside the buffer is rejected before it is read.
  if (!at || at < bytes || static_cast<size_t>(at - bytes) >= total) return 0;
  return *at;
}

// Rows {N-up kind, pages per sheet}: kind 3 is 9 pages, kind 4 is 16.
constexpr UisNupRow kNupRows[] = {{0, 1}, {1, 2}, {2, 4}, {3, 9}, {4, 16}};
// Only the all-zero end row, so callers scanning to it see no substitutions.
constexpr UisOptionSubstitutionRow kOptionSubstitutions[] = {{0, 0, 0}};

}  // namespace

const UisOptionSubstitutionRow *UisGetOptionSubstitutionTable() { return kOptionSubstitutions; }

uint32_t UisGetPrintLog(SettingsContext *context) {
  return static_cast<uint32_t>(CfgGetItemValue(context, item::kdmPrintLog));
}
uint32_t UisGetBiDirect(SettingsContext *context) {
  return static_cast<uint32_t>(CfgGetItemValue(context, item::kdmBiDirect));
}
uint32_t UisGetNoPermission(SettingsContext *context) {
  return static_cast<uint32_t>(CfgGetItemValue(context, item::kdmNoPermission));
}
uint32_t UisGetPresentUIMode(SettingsContext *context) {
  return static_cast<uint32_t>(CfgGetItemValue(context, item::kdmPresentUIMode));
}
uint32_t UisGetUserCodeGet(SettingsContext *context) {
  return static_cast<uint32_t>(CfgGetItemValue(context, item::kdmUserCodeGet));
}

uint32_t UisBufGetMachineTypeBits(const DEVMODEW *devmode) { return ItemByte(devmode, item::kdmMachineTypeColor); }
uint32_t UisBufGetNupPostKind(const DEVMODEW *devmode) { return ItemByte(devmode, item::kdmNUPPOSTKind); }
uint32_t UisBufGetDmColor(const DEVMODEW *devmode) {
  // dmColor is read only when the public part is at least 220 bytes long.
  return devmode && devmode->dmSize >= kPublicSize ? static_cast<uint16_t>(devmode->dmColor) : 0;
}

uint8_t *UisGetPrivateDevmodeFixed(DEVMODEW *devmode) {
  // dmSize must be exactly 220, because a different public size would move the private part away
  // from offset 220.
  if (!devmode || devmode->dmSize != kPublicSize || devmode->dmDriverExtra < kFixedPrivateSize) return nullptr;
  return reinterpret_cast<uint8_t *>(devmode) + kPublicSize;
}

const UisNupRow *UisGetNupTable(int *count) {
  // count receives 5, the number of rows in kNupRows.
  if (count) *count = static_cast<int>(sizeof kNupRows / sizeof kNupRows[0]);
  return kNupRows;
}

const FinisherTrayRow FinisherTrayTable[kFinisherTrayRows + 1] = {
    {10049, kNoCompactCode, 5}, {10050, kNoCompactCode, 7}, {10058, 31, 32}, {10059, 33, 34},
    {10060, kNoCompactCode, 36}, {10061, 37, 38},
    {10074, 31, 32}, {10075, 31, 32}, {10076, 31, 32}, {10077, 31, 32},
    {10078, 6, 7}, {10079, 6, 7}, {10080, 6, 7}, {10081, 6, 7},
    {10082, 39, 40}, {10083, 42, 43}, {10084, 44, 45},
    {10086, 39, 40}, {10087, 39, 40}, {10088, 39, 40}, {10089, 39, 40},
    {10090, 42, 43}, {10091, 42, 43}, {10092, 42, 43}, {10093, 42, 43},
    {10094, 44, 45}, {10095, 44, 45}, {10096, 44, 45}, {10097, 44, 45},
    {10098, kNoCompactCode, 33}, {10099, kNoCompactCode, 33}, {10100, kNoCompactCode, 33},
    {10101, kNoCompactCode, 33}, {10102, kNoCompactCode, 33}, {10103, kNoCompactCode, 33},
    {-1, kNoCompactCode, kNoCompactCode},
};

// The scan stops at the first item with a non-zero value, so earlier rows win; with none set, the
// end row (item -1) is returned.
const FinisherTrayRow *UisFindSetCompactOption(SettingsContext *context) {
  const FinisherTrayRow *row = FinisherTrayTable;
  for (; row->item != -1; ++row)
    if (CfgGetItemValue(context, static_cast<uint16_t>(row->item)) != 0) break;
  return row;
}

int UisIsCompactOptionCode(uint32_t code, int selector) {
  for (const FinisherTrayRow *row = FinisherTrayTable; row->item != -1; ++row) {
    // The selector 32 picks column3 and any other value picks column2; 65535 is never matched, so
    // asking for kNoCompactCode returns 0.
    const uint16_t column = selector == kCompactColumn3 ? row->column3 : row->column2;
    if (column != kNoCompactCode && column == code) return 1;
  }
  return 0;
}

// Pages 1020 and 1025 give 0; every other id, 0 included, gives 1.
int UisPageMarksSheetChanged(uint32_t pageId) { return pageId == 1020 || pageId == 1025 ? 0 : 1; }
int UisIsChangingDialog(uint32_t pageId) { return UisPageMarksSheetChanged(pageId); }

namespace {
// Windows 5.0 and its service pack; false on any other version.
bool IsWindows2000(WORD *servicePack) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // If the version query fails the result is false and the service pack stays 0.
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info))) return false;
  *servicePack = info.wServicePackMajor;
  // The service pack is stored before the version test, but the callers below use it only when the
  // result is true.
  return info.dwMajorVersion == 5 && info.dwMinorVersion == 0;
}
}  // namespace

int UisIsWindows2000BeforeSp4() {
  WORD servicePack = 0;
  // True for Windows 5.0 with service pack 0 through 3.
  return IsWindows2000(&servicePack) && servicePack < 4 ? 1 : 0;
}

int UisIsWindows2000Sp4() {
  WORD servicePack = 0;
  return IsWindows2000(&servicePack) && servicePack == 4 ? 1 : 0;
}

// What the UI's own build of the settings library adds: the environment
// bytes and device-mode fields only the UI reads, the N-up and finisher-tray
// tables only the UI carries, the compact-option lookups over the latter
// and the test of pages whose sub-dialog marks the sheet changed.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/devmode.h"

// Environment bytes of the context's current settings (0 without a buffer).
uint32_t UisGetPrintLog(SettingsContext *context);
uint32_t UisGetBiDirect(SettingsContext *context);
uint32_t UisGetNoPermission(SettingsContext *context);
uint32_t UisGetPresentUIMode(SettingsContext *context);
uint32_t UisGetUserCodeGet(SettingsContext *context);

// Fields of a given device mode; 0 when the device mode does not reach the
// field (dmSize + dmDriverExtra too small).
uint32_t UisBufGetMachineTypeBits(const DEVMODEW *devmode);  // the byte of the machine-type bits
uint32_t UisBufGetNupPostKind(const DEVMODEW *devmode);
uint32_t UisBufGetDmColor(const DEVMODEW *devmode);
// The private part at the fixed offset 220 (the public size of this
// build); null unless dmSize is 220 and dmDriverExtra holds the 1016 bytes
// of the private part.
uint8_t *UisGetPrivateDevmodeFixed(DEVMODEW *devmode);

// The rows the printer-properties pages consult at their apply, three
// words each, ended by a zero row. This build has none: the table is its
// end row alone.
struct UisOptionSubstitutionRow {
  uint16_t first, second, third;
};
const UisOptionSubstitutionRow *UisGetOptionSubstitutionTable();

struct UisNupRow {
  uint16_t kind;
  uint16_t pagesPerSheet;
};
// The five rows {N-up kind, pages per sheet}; their count through count.
const UisNupRow *UisGetNupTable(int *count);

// A finisher or tray item and its codes in the compact job block;
// kNoCompactCode for none. The table ends with a row of item -1.
inline constexpr uint16_t kNoCompactCode = 65535;
struct FinisherTrayRow {
  int16_t item;
  uint16_t column2;
  uint16_t column3;
};
inline constexpr int kFinisherTrayRows = 35;
extern const FinisherTrayRow FinisherTrayTable[kFinisherTrayRows + 1];

// The first row whose item holds a non-zero value, else the end row.
const FinisherTrayRow *UisFindSetCompactOption(SettingsContext *context);
// Selector of column 3; any other selects column 2.
inline constexpr int kCompactColumn3 = 32;
// 1 when the code occurs in the selected column of some row.
int UisIsCompactOptionCode(uint32_t code, int selector);

// 0 for the pages whose sub-dialog leaves the sheet unchanged (1020 and
// 1025), else 1; the sub-dialog runner sends PSM_CHANGED only on 1.
// UisIsChangingDialog is the same test.
int UisPageMarksSheetChanged(uint32_t pageId);
int UisIsChangingDialog(uint32_t pageId);

// 1 on Windows 5.0 with a service pack below 4.
int UisIsWindows2000BeforeSp4();
// 1 on Windows 5.0 with service pack 4.
int UisIsWindows2000Sp4();

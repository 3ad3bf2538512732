// Job control in melvui: the UI keeps the job-control library's connection
// open across several requests of a sheet, mirrors the job-control items
// into printer data under their field names, clears them before a device
// mode leaves the driver, tells the library the UI language, and at the
// start of a printed document lets the library ask for authentication
// data.
//
// The wrappers answer what the settings library's client answers (0 or
// the first failing result). Passwords go only to the job-control library:
// the printer-data mirror leaves them out (see core/persistence/
// alternate_keys.hpp).
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// Option words of the UI's requests.
inline constexpr uint32_t kJobItemsAll = 0x389F;        // codes 1-5, 8-11
inline constexpr uint32_t kJobItemsNoUserCode = 0x389E; // codes 2-5, 8-11
inline constexpr uint32_t kJobItemsNoNetworkKey = 0x189E; // codes 2-5, 8-10
inline constexpr uint32_t kJobDriverCodes = 0x700;      // codes 256-258
inline constexpr uint32_t kJobUserCodeOnly = 0x1;       // code 1

// The value-9 operations need an interface above this id.
inline constexpr uint32_t kJobControlValue9MinimumId = 516;

// Open (load and connect) and close (disconnect and unload).
uint32_t UisOpenJobControl(SettingsContext *context);
uint32_t UisCloseJobControl(SettingsContext *context);
// The selected codes read from / written to the open connection.
uint32_t UisRequestJobControlCode256(SettingsContext *context, uint32_t option);
uint32_t UisRequestJobControlCode512(SettingsContext *context, uint32_t option);
// The selected items cleared, then written to the open connection.
uint32_t UisClearAndSendJobControl(SettingsContext *context, uint32_t option);
// kdmUserCodeGet and kdmUserCodeDLL to 0.
uint32_t UisResetUserCodeFlags(SettingsContext *context);
// One code read from the open connection into its item; a code outside the
// client's table → 0x20000001.
uint32_t UisReadJobControlItem(SettingsContext *context, uint32_t code);
// The library's own step for a code; 0 with no connection open.
uint32_t UisJobControlCall(SettingsContext *context, uint32_t code);
// The UI language of kdmLanguageID given to the library; 0 with no
// connection open.
uint32_t UisSendJobControlLanguage(SettingsContext *context);
uint32_t UisCallJobControlDialog(SettingsContext *context);
// Open, read every job-control code into the items, close.
uint32_t UisLoadJobControlValues(SettingsContext *context);

// The selected codes 1-11 mirrored from / into printer data under their
// field names → 1 when every item was done.
int UisReadJobControlItemsFromPrinterData(SettingsContext *context, uint32_t option);
int UisWriteJobControlItemsToPrinterData(SettingsContext *context, uint32_t option);
// Each selected text item emptied, kdmTelLine 0 (codes 1-11 only).
void UisClearJobControlItems(SettingsContext *context, uint32_t option);
// One item in printer data under its field name; 0 without one.
int UisReadItemWithAltKey(HANDLE printer, SettingsContext *context, ItemDescriptor *descriptor);
int UisWriteItemWithAltKey(HANDLE printer, SettingsContext *context, ItemDescriptor *descriptor);

// 1 when the library loads and a connection on the printer opens (both
// undone again, unless the context already held them).
int UisIsJobControlUsable(SettingsContext *context);
// Without a usable library the user-code flags are reset and the user
// code applied; then codes 256-258 are written (open-write-close).
uint32_t UisSyncJobControlAtSetup(SettingsContext *context);
// The library's access and typed get on the open connection, only with an
// interface id above 516; else 0.
uint32_t UisJobControlAccess(SettingsContext *context, uint32_t open, uint32_t close);
uint32_t UisGetJobControlTypedValue(SettingsContext *context, uint32_t code, uint32_t *value);
// 1 when the flags word of code 9 has bit 0x100 (the library keeps the
// authentication data back); opens and closes the connection itself.
int UisIsJobControlValue9Flagged(SettingsContext *context);
// The document-start probe without a context: the library of the printer's
// driver folder, and only with an interface above 516 a connection; when
// value 9 has bit 0x100 the size of value 9 is asked inside an access
// bracket of kind 3. Nothing of the settings is read or written. The ids
// form takes the interface ids to try (ending 0); the plain form the
// client's own.
void UisProbeJobControlValue9(HANDLE printer);
void UisProbeJobControlValue9WithIds(HANDLE printer, const uint16_t *interfaceIds);

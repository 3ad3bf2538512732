// The UI's device-option fetch: when the printing-preferences sheet asks
// the printer for its options, the version query of the version dialog
// behind a wait window, the printer's default trays applied to the job
// settings once (and the mark that they were), and the bidi ini made
// writable by every user.
//
// The bidirectional manager's replies are outside data: a failed version
// query empties both version items and changes no stored flag; the default
// trays are copied only from the items the landed reply parse filled.
#pragma once

#include <cstdint>

#include "core/hooks.hpp"
#include "core/settings_context.hpp"
#include "plat/window.h"

inline constexpr uint16_t kUiQueryWaitText = 7001;
inline constexpr uint16_t kUiQueryFailedText = 7002;

// The record of module event 17.
struct DeviceFetchEvent {
  uint64_t data;
  uint64_t answer;
};

int UisRefreshDeviceOptions(SettingsContext *context, void *data);
int UisFetchDeviceOptionsNow(SettingsContext *context);  // the fetch with flags 4
int UisQueryDeviceVersions(SettingsContext *context, HWND dialog);
// Event 17 to the feature modules (the device-option fetch with the
// caller's state, kEventFetchOptionsWithState) → the module's answer.
uint32_t UisBroadcastEvent17(SettingsContext *context, void *data);
uint32_t UisAskDeviceRefresh(SettingsContext *context);
// → 1 when the 1-byte printer-data value "BidiFunc" was read into buffer.
int UisReadBidiFuncFromPrinterData(HANDLE printer, uint8_t *buffer, SettingsContext *context);

// Whether the printer's default trays count as applied (a user who cannot
// write printer data counts them applied), the mark that they were, and
// their application.
int UisIsDeviceConfigFromBidi(SettingsContext *context);
int UisMarkDeviceDefaultsApplied(SettingsContext *context);
inline int UisSetBidiExFlag(SettingsContext *context) { return UisMarkDeviceDefaultsApplied(context); }
void UisApplyDefaultTrays(SettingsContext *context);
void UisSetTrayIfNotApplied(uint16_t id, uint64_t value, SettingsContext *context);

// The wait window (text 7001) over the dialog, its end, and message 7002.
HWND UisShowQueryWait(SettingsContext *context, HWND dialog);
void UisCloseQueryWait(HWND dialog, HWND window);
// The shared fetch's caller-state hooks in this library: the caller's state
// is the dialog the wait window stands over while the printer is asked.
void UiDeviceQueryHooks(CoreHooks &hooks);
int UisShowQueryFailed(SettingsContext *context, HWND owner);

// The bidi ini with an access list that lets every user change it; a new
// file holds "\r\n" → 1 when the file has that list.
int UisPrepareBidiIni(SettingsContext *context);

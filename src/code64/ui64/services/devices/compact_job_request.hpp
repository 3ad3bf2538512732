// The compact job request and capability block of the common extension
// header: two 32-byte blocks through which another program reads what the
// printer offers and asks for a few job settings without knowing the
// private layout.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Request modes of byte 0 (any other value applies bytes 2-13).
inline constexpr uint8_t kCompactResetDefaults = 2;
inline constexpr uint8_t kCompactRefreshFromPrinter = 3;
inline constexpr uint8_t kCompactResetReloadRefresh = 4;
inline constexpr uint32_t kCompactBlockBytes = 32;

// The items a request may write, ended by 0xFFFF; position n gives the
// item the bit 1 << n of a request's change mask.
extern const uint16_t CompactRequestItems[20];

// Writes the item when the list holds it → its mask bit, else 0 (nothing
// written).
uint32_t UisWriteCompactRequestItem(SettingsContext *context, uint16_t id, uint64_t value);
// The description actions of every item whose bit is set, in list order.
void UisRunCompactRequestActions(SettingsContext *context, uint32_t mask);
// Applies the request in the working device mode (1236 bytes) and writes
// the result back into it → 1 done or nothing to do, 0 when a copy could
// not be had or the printer query failed.
int UisApplyCompactJobRequest(SettingsContext *context, uint8_t *workingDevmode);
// The output-tray values the rules leave offered (16-bit), or the count
// alone with a null buffer → their number, or -1 (no list, a choice
// without a value, none left).
int UisListOutputTrays(SettingsContext *context, uint16_t *trays);
// The capability block of the context's device mode filled and its request
// block cleared → 1, or 0 when a list could not be allocated (neither
// block written).
int UisBuildCompactJobCaps(SettingsContext *context);

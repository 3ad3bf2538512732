// Small settings services: the locale defaults by the user's country, the
// print-notification capability of the companion "NVPNInf.dll", the save of
// the area-3 items into the per-printer ini, and small queries on items and
// description nodes.
#pragma once

#include <cstdint>

#include "core/description/node_queries.hpp"
#include "core/settings_context.hpp"

struct DescriptionNode;
struct DescriptionChoice;

// The user locale's country code: 1, 2 or 5 when its first digit is that
// digit (the rest of the code is not looked at), else 0.
uint16_t CfgGetUserCountryCode(SettingsContext *context);
// Country 1, 2 or 5: inch units and letter paper; any other: metric and A4.
// Kept in the work area; item 172 kdmLocaleID takes the country.
void CfgInitLocaleDefaults(SettingsContext *context);

// Reads the printer's notification capability into items 562 and 563 and,
// unless flags bit 0 is set, the notification settings into items 530 and
// 531. A missing library or entry, or a failed capability call, sets 562
// and 563 to 0 and leaves 530 and 531 alone.
void CfgLoadPrintNotificationFlags(SettingsContext *context, uint32_t flags);

// The 8-byte slot of a pointer item: the first 8-byte boundary at or after
// buffer byte 1580 for 10005 (and any other id), the next three for 10007,
// 10009 and 10011. Null for a null buffer.
void *CfgGetPointerItemSlot(uint8_t *buffer, uint16_t id);

// The description node with that id; null when none.
DescriptionNode *CfgFindUiNode(SettingsContext *context, uint16_t id);
// The next choice in the node's values chain for list kinds (low byte of
// the kind 1 or 2); null for any other kind or at the end.
DescriptionChoice *CfgNextNodeChoice(const DescriptionNode *node, const DescriptionChoice *choice);
// Stores a value fetched from the device (the kind has no effect).
uint64_t CfgStoreFetchedOption(int kind, uint16_t id, uint64_t value, SettingsContext *context);
// 1 when the sort command offers collation: its allowed values are neither
// none nor the single value 0.
int CfgIsCollateSupported(SettingsContext *context);
// The value of the custom switches 1462-1493; 0 for any other id.
uint32_t CfgGetCustomFuncBit(SettingsContext *context, uint32_t id);
// Bit 15 of the build feature set (off: 0).
int CfgHasBuildFeature15();

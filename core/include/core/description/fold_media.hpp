// Fold and custom-media predicates behind computed items 842-846, 851-866
// and 883-885: the fold kind of a paper and whether a tray holds paper for
// the fold direction asked for, by the machine id stored in the settings
// (kdmMachineID); and whether a user-defined medium is based on a medium
// that must not be printed on both sides, fed from a tray or used as a
// cover.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Fold kinds 0 (none) to 3 of a paper code: the first row of the machine's
// fold table with that code; 0 for a machine without a table.
uint8_t RulGetFoldKind(SettingsContext *context, uint32_t paper);
// Items 845 (direction 1) and 846 (direction 0): a tray of the machine's
// fold tray list holds paper for the fold of the effective output paper in
// that direction; 0 while the manual tray is in use.
int RulIsFoldDirectionHeld(SettingsContext *context, int direction);
// 1 when neither the source tray nor an insertion tray in use (cover, mark
// paper, back cover, reverse cover, chapter trays 1-7) is the manual tray 4.
int RulIsManualTrayUnused(SettingsContext *context);

// 1 when the item's value (a base media type) is in the list of the kind:
// kinds 0 and 5 the first list, kind 1 the second; 0 for other kinds.
int RulIsCustomMediaInKindList(SettingsContext *context, uint16_t id, int kind);
// 1 when the media item of the kind (404 for kind 5, 406 for kind 6, else
// 54) holds a custom medium 1025-1040 whose base type is in the kind's list.
int RulIsCustomMediaOfKind(SettingsContext *context, int kind);

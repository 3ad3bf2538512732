// Named strings and lists of a PrnInfoEx. Lists and texts are reached by
// their field names ("pTrayInfo", "pModelName", ...), as the reply handlers
// and conversions name them.
#pragma once

#include <cstdint>

#include "blocks.hpp"
#include "devdata/devdata.h"

// The eleven lists, in the order of kPatInfoListNames.
enum class PatInfoList : int {
  kEngineStatus, kLoadedEmul, kLoadedFont, kTrayInfo, kOutBinInfo, kDeviceInfo,
  kEmulUniqInfo, kCounterInfo, kSupplyInfo, kColorCorrection, kCustomMediaInfo,
};

// Fills `list` for one of the eleven list names; 0 for any other name.
int PatGetInfoList(PrnInfoEx *record, const char *list_name, PatListHandle &list);
// The same for a list the caller names by its number (the reply handlers,
// which reach a list for every line they read).
void PatGetInfoList(PrnInfoEx *record, PatInfoList which, PatListHandle &list);
void PatAddToInfoList(PrnInfoEx *record, PatInfoList which, PatNode *node);
void PatClearInfoList(PrnInfoEx *record, PatInfoList which);
// Appends through the list's handle (count + 1); 0 for an unknown name.
int PatAddToInfoList(PrnInfoEx *record, const char *list_name, PatNode *node);
// Frees every node of the list; head and count become 0.
void PatClearInfoList(PrnInfoEx *record, const char *list_name);
// Replaces one of the six texts by a copy of `text` (null clears it);
// 1, or 0 for another name or when the copy cannot be allocated (the field
// is then null).
int PatSetInfoString(PrnInfoEx *record, const char *field_name, const char *text);
// The address of one of the six text fields; null for another name.
char **PatInfoStringField(PrnInfoEx *record, const char *field_name);
// Non-zero when pDeviceInfo holds a node with that option id.
int PatHasDeviceOption(const PrnInfoEx *record, uint16_t option_id);
// Appends a pEngineStatus node for the code; 0 when memory runs out.
int PatAddEngineStatus(PrnInfoEx *record, int32_t code);

// The six texts and eleven lists, for code that walks all of them.
extern const char *const kPatInfoStringNames[6];
extern const char *const kPatInfoListNames[11];

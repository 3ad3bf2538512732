// Small rules that rest on the model database: the model codes written
// into the device mode, the one-step feeder count, the balance macro of a
// resolution, the state of the resolution node and the model key list.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The 14-character model code of a driver type (the same for every type).
const char *CfgGetDriverTypeCode(uint32_t driverType);
// Writes the model code into item 10274 kdmOther: the Alpha driver's own
// code for the driver name "NORVE Kestro Alpha MELV", else the driver type
// code. 1 when written, 0 when the block could not be allocated.
int CfgSetDriverIdText(SettingsContext *context);
// 1 when the key is in the run of the model key list that the fit paper
// size selects (the first run for fit sizes 1 and 9, else the second).
int CfgIsInModelKeyList(SettingsContext *context, uint32_t key);
// While device options are fetched: sets kdm1StepOptionNum (and the count)
// from a reported one-step feeder code 105 or 106 of item 10023 by the
// address type (item 229); any other case changes nothing.
void CfgSetOneStepOptionNum(uint16_t id, uint32_t code, uint32_t *count, SettingsContext *context);
// Unless the resolution lock is on or a user macro is in use, the balance
// macro (item 178) becomes 17 for 200, 300, 400 and 600 dpi, else 18.
void CfgSetBalanceMacroByResolution(uint32_t resolution, SettingsContext *context);
// The state of the resolution item (38) through its node: -1 no usable
// node, 1 a numeric node without values while item 38 is set, 0 else.
int CfgGetResolutionNodeState(SettingsContext *context);

// The public members of a device mode checked against the description and
// defaulted: each member has a test (does the description allow the value
// it holds?), the dmFields bit that follows, and the model default written
// when the test fails. A failing member never raises an error; it takes its
// default from the context's own driver constants.
//
// A member "has a node" when the description declares a UI node for its
// item; kinds are the node kinds without their two flags, and the range of
// a Numeric node is inclusive. 2-byte members are compared as signed 16-bit
// numbers, the others as 32-bit numbers.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Kind 1 (the only kind in use) runs CfgValidatePublicMembers on the
// context's current device mode, which is the one callers hand in; other
// kinds do nothing.
void CfgApplyPublicDefaults(uint8_t *devmode, int kind, SettingsContext *context);
// The last part of a rebuild from the defaults: the per-item fallbacks
// (mode 1), the items recomputed from the device mode (kind 1) and the
// private texts.
void CfgFinishPrivateDefaults(uint8_t *devmode, SettingsContext *context);

// The print-quality step of the public merge: a standard code takes the
// node's (or the model's) resolution, a refused value is offered to the
// modules (event 32), the destination resolution or resolution code must
// allow it, a user quality entry's resolution wins, then the resolution
// fix-up (unless MergeFlags has 0x10000000); DM_PRINTQUALITY is set.
void CfgMergePrintQuality(uint8_t *target, const uint8_t *incoming, SettingsContext *context);

// The items that follow from a device mode: the resolution items from
// kdmDstResolutionW, the source and output paper items, the view, bidi and
// client flags, the driver id (kinds 1, 3 and 4), the UI start state
// (event 53, item 193). Kind 1 after a rebuild from defaults and for a new
// settings buffer.
void CfgRecomputePaperAndEnvironment(uint8_t *devmode, SettingsContext *context, int kind);
// The same, then dmDuplex and dmMediaType from the items. Kinds: 2 at the
// end of a merge, 3 from the numeric interface, 0 from the settings export.
void CfgRecomputeDerivedSettings(uint8_t *devmode, SettingsContext *context, int kind);
// Every member check of the context's current device mode in member order.
// dmFields is checked before the members that follow, so a description
// without a dmFields node starts the bits from the model's default.
void CfgValidatePublicMembers(SettingsContext *context);

// One check (test, then bit or default) and one default per member.
void CfgCheckDmDeviceName(SettingsContext *context);
void CfgCheckDmSpecVersion(SettingsContext *context);
void CfgCheckDmDriverVersion(SettingsContext *context);
void CfgCheckDmSize(SettingsContext *context);
void CfgCheckDmDriverExtra(SettingsContext *context);
void CfgCheckDmFields(SettingsContext *context);
void CfgCheckDmOrientation(SettingsContext *context);
void CfgCheckDmPaperSize(SettingsContext *context);
void CfgCheckDmPaperLength(SettingsContext *context);
void CfgCheckDmPaperWidth(SettingsContext *context);
void CfgCheckDmScale(SettingsContext *context);
void CfgCheckDmCopies(SettingsContext *context);
void CfgCheckDmDefaultSource(SettingsContext *context);
void CfgCheckDmPrintQuality(SettingsContext *context);
void CfgCheckDmColor(SettingsContext *context);
void CfgCheckDmDuplex(SettingsContext *context);
void CfgCheckDmYResolution(SettingsContext *context);
void CfgCheckDmTTOption(SettingsContext *context);
// Unavailable collation clears DM_COLLATE and dmCollate; else a dmCollate
// without its bit follows kdmFuncSelectSort and gets the bit.
void CfgCheckDmCollate(SettingsContext *context);
void CfgCheckDmFormName(SettingsContext *context);
void CfgCheckDmICMMethod(SettingsContext *context);
void CfgCheckDmICMIntent(SettingsContext *context);
void CfgCheckDmMediaType(SettingsContext *context);
void CfgCheckDmDitherType(SettingsContext *context);

void CfgDefaultDmSpecVersion(SettingsContext *context);
void CfgDefaultDmDriverVersion(SettingsContext *context);
void CfgDefaultDmSize(SettingsContext *context);
void CfgDefaultDmDriverExtra(SettingsContext *context);
void CfgDefaultDmFields(SettingsContext *context);
void CfgDefaultDmOrientation(SettingsContext *context);
void CfgDefaultDmPaperSize(SettingsContext *context);
void CfgDefaultDmPaperLength(SettingsContext *context);
void CfgDefaultDmPaperWidth(SettingsContext *context);
void CfgDefaultDmScale(SettingsContext *context);
void CfgDefaultDmCopies(SettingsContext *context);
void CfgDefaultDmDefaultSource(SettingsContext *context);
void CfgDefaultDmPrintQuality(SettingsContext *context);
void CfgDefaultDmColor(SettingsContext *context);
void CfgDefaultDmDuplex(SettingsContext *context);
// With a print-quality node: the print quality checked, then copied;
// else the model's default.
void CfgDefaultDmYResolution(SettingsContext *context);
void CfgDefaultDmTTOption(SettingsContext *context);
// The model's form name, bit cleared; nothing when the model has none.
void CfgDefaultDmFormName(SettingsContext *context);
void CfgDefaultDmICMMethod(SettingsContext *context);
void CfgDefaultDmICMIntent(SettingsContext *context);
void CfgDefaultDmMediaType(SettingsContext *context);
void CfgDefaultDmDitherType(SettingsContext *context);

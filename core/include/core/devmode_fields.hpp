// Device-mode fields to settings: the merge of an incoming device mode's
// public members into the context's own device mode, the mapping of the
// merged members into the job items the rest of the driver reads (duplex,
// media type, resolution, source and output paper in dots, environment
// bytes), the paper and resolution operations both use, and the two
// derivations back from the items into the device mode.
//
// The target device mode is always the context's current one (the start of
// its settings buffer), so an item write changes the target too. The
// incoming device mode is the merge's full-size copy of the caller's
// (1236 bytes): nothing here reads past it. Refused incoming values are
// replaced, never reported: by the current value of the item's description
// node when there is one, else by the model's default.
//
// Paper sizes in a device mode are tenths of a millimetre; the custom-size
// slots and items 340/341 are 1200-dpi dots; items 40-52 are dots at the
// destination resolution, computed in 64 bits and kept within 0..2^32-1.
#pragma once

#include <cstdint>

#include "core/build_variant.hpp"
#include "core/settings_context.hpp"

// Paper codes and the dot count of the longest user paper side.
inline constexpr uint32_t kUserPaperSize = 256;   // the user size of dmPaperSize
inline constexpr uint32_t kFreeSizeOverDots = 154771;

// Merges the public members of `incoming` into `target` (the context's
// current device mode). melvui's form is the base; melvgr's takes a custom
// size also with DM_PAPERSIZE and a user paper code, stores 256 for any
// other code and keeps the stored size turned in landscape.
void CfgMergeDevmodeFields(uint8_t *target, const uint8_t *incoming, SettingsContext *context);
// Spreads the members present in both dmFields words into the items, then
// runs the per-item fallbacks in mode 2.
void CfgApplyDevmodeToItems(uint8_t *target, const uint8_t *incoming, SettingsContext *context);

// Source paper items 40-45 and output paper items 47-52 (with 596/597) from
// a paper code through the item's option list. The rotated forms turn a
// user size in landscape: melvexc turns the device mode's size back,
// melvui leaves it turned, and melvgr always turns it (its unrotated form
// included) and never back.
void CfgApplySourcePaperUnrotated(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *devmode);
void CfgApplySourcePaperRotated(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *devmode);
// Output paper items 47-52; melvgr runs GrApplyOutputPaper instead
// (graphics_build.hpp).
void CfgApplyOutputPaperUnrotated(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *devmode);
void CfgApplyOutputPaperRotated(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *devmode);
// Source paper items from the device mode's dmPaperLength/dmPaperWidth at
// the print quality, with the margins of the user size.
void CfgSetSourcePaperFromDevmodeSize(uint8_t *devmode, SettingsContext *context);

// Items 17, 38, 39 from item 14 (then the balance macro); items 39, 14, 17
// from item 38.
void CfgSyncResolutionFromPrintQuality(uint8_t *devmode, SettingsContext *context);
void CfgSyncResolutionFromDstResolution(uint8_t *devmode, SettingsContext *context);
void CfgApplyBalanceMacro(uint32_t resolution, SettingsContext *context);
// The resolution items, read and written through the item store (a write
// marks the item changed). Reads give the signed 16-bit value.
int32_t CfgGetPrintQuality(SettingsContext *context);
int32_t CfgGetDstResolutionW(SettingsContext *context);
int32_t CfgGetDstResolutionH(SettingsContext *context);
void CfgSetPrintQuality(SettingsContext *context, int32_t value);
void CfgSetYResolution(SettingsContext *context, int32_t value);
void CfgSetDstResolutionW(SettingsContext *context, int32_t value);
void CfgSetDstResolutionH(SettingsContext *context, int32_t value);

// dmDuplex from kdmFuncSelectDuplex and kdmDuplexType; dmMediaType from
// kdmMediaType.
void CfgDeriveDmDuplex(uint8_t *devmode, SettingsContext *context);
void CfgDeriveDmMediaType(uint8_t *devmode, SettingsContext *context);

// While a user quality entry (kdmUserPrintMacro 32-39) is in use, imports
// its settings file (and with MergeFlags 0x80000 loads its name). melvgr
// runs GrApplyUserMacroFile instead (graphics_build.hpp).
void CfgApplyUserQualityFile(SettingsContext *context);
// The same as the given library builds it: melvui also takes its own
// quality set 160 (key "QualityList128") and loads the entry name.
void CfgApplyUserQualityFileAs(SettingsContext *context, CoreVariant variant);
// CfgIsCollateSupported's answer.
int CfgIsCollateAvailable(SettingsContext *context);
// Event 11 to the feature modules: re-validate the settings that depend on
// others (kEventRevalidateSettings).
void CfgBroadcastEvent11(SettingsContext *context);
// Event 13 to the feature modules: load the chapter data when chapters are
// selected (kEventEnsureChapterDataIfSelected).
void CfgBroadcastEvent13(SettingsContext *context);
// The result of the item's node actions; 0 when the item or its node is
// missing.
uint32_t CfgApplyItemNodeActions(SettingsContext *context, uint16_t id);
int CfgStubFalse(SettingsContext *context);

// Output paper items 47-52 (and 596, 597) from the paper code, the worker
// behind CfgApplyOutputPaperUnrotated/Rotated in the rendering build: the
// custom output size 1024 takes the source paper items 40-45 whatever
// dmPaperSize holds (a user dmPaperSize also loads its slot into items
// 915-919); a user output size is turned when its slot's orientation is 2
// (landscape); no caller decides a turn.
void GrApplyOutputPaper(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *devmode);

// The user print macro of the rendering build (CfgApplyUserQualityFile in
// melvgr): with kdmUseUserMacro 1 and kdmUserPrintMacro 32-39 or 160, the
// settings file named by "QualityList<macro - 32>" (so 0-7 or 128) of the
// printer's section of the per-printer ini is imported with flags 0x1010;
// nothing follows the import.
void GrApplyUserMacroFile(SettingsContext *context);

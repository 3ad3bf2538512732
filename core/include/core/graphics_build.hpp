// The graphics driver's build of the settings library: the few operations
// that melvgr runs differently from melvui and melvexc. The library is one
// build; each operation here is chosen by the build variant
// (CfgGetBuildVariant() == CoreVariant::Gr) inside its canonical twin, or
// reached through the two CoreHooks slots melvgr sets when it attaches
// (GrSettingsHooks), or called by melvgr itself.
#pragma once

#include <cstdint>

#include "core/description/records.hpp"
#include "core/hooks.hpp"
#include "core/settings_context.hpp"

// The settings-buffer construction of a context being opened (the CoreHooks
// slot grAllocDevmodeBuffer): the steps of CfgCreateSettingsBuffer, except
// that a buffer made from the printer's device mode does not take its
// computed work-area items from the description's nodes.
uint8_t *GrAllocDevmodeBuffer(SettingsContext *context, int openKind);
// The stored-settings step of an open (slot grRefreshPrinterSettings) → 1:
// every stored item of every class, then, unless kdmServerClientMode is 1
// or the printer's section of the bidi ini has no non-zero BidiFlag, the
// settings parked in that ini. It never writes items back and never deletes
// the ini's section: a print job is no place to promote them.
int GrRefreshPrinterSettings(SettingsContext *context);
// The hooks melvgr's DllMain installs: the defaults with the two slots
// above.
CoreHooks GrSettingsHooks();

// kdmBiDirect on or off: from printer data's BidiFlag bit 0 when the
// context is a client's (kdmServerClientMode 1) or the bidi ini holds no
// BidiFlag for the printer, else from the ini's BidiFlag.
void GrApplyBidiSetting(SettingsContext *context);

// The custom-size slot stores (0-9) of the rendering build: width, length,
// tray and orientation as CfgItemsToFreeSizeSlot takes them; the slot's
// three texts all take the size's name (item 915, respectively 920, as
// system code-page text of at most 63 bytes); no resource string is loaded.
void GrStoreCustomSizeSlot(SettingsContext *context, int n);
void GrStoreSrcCustomSizeSlot(SettingsContext *context, int n);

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

// The low 8 bits of the kind word of the item's node (PickPage and PickSlot
// read as 1, like PickOne); 0 without a node. The option-text lookup of
// the stream writer decides by it.
uint32_t GrGetNodeKindByte(uint16_t id, SettingsContext *context);
// The first node of the compiled description's list with the keyword id
// whose sub-key (variant) is the given one, or that is an Identity node
// (flag 0x1000: any sub-key); null when none. The template item formatter
// of the stream writer finds its nodes by it.
DescriptionNode *GrFindNodeByIdAndKey(uint16_t id, uint16_t subKey, SettingsContext *context);

// The names the stream writer's neighbours use for the two queries above.
inline uint32_t GrNodeKindOfItem(uint16_t id, SettingsContext *context) { return GrGetNodeKindByte(id, context); }
inline DescriptionNode *GrFindCommandNode(uint16_t keywordId, uint16_t variant, SettingsContext *context) {
  return GrFindNodeByIdAndKey(keywordId, variant, context);
}

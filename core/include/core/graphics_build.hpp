// The graphics driver's build of the settings library: the few operations
// that melvgr runs differently from melvui and melvexc. The library is one
// build; each operation here is chosen by the build variant
// (CfgGetBuildVariant() == CoreVariant::Gr) inside its canonical twin, or
// reached through the two CoreHooks slots melvgr sets when it attaches
// (GrSettingsHooks), or called by melvgr itself.
#pragma once

#include <cstdint>

#include "core/description/records.hpp"
#include "core/devmode.hpp"
#include "core/devmode_fields.hpp"
#include "core/hooks.hpp"
#include "core/settings_context.hpp"
#include "core/user_lists.hpp"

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

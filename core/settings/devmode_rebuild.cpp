// The rebuild of a context's current settings from the defaults: every item
// from its description node, the public members from the model, the
// fallbacks of the undescribed items, the derived items and the
// environment bytes; the reset of one item from its node; the per-item
// fallbacks; and the printer's default settings file.
#include "core/devmode_rebuild.hpp"

#include <cstdint>

#include "core/buffer_fields.hpp"
#include "core/build_variant.hpp"
#include "core/printer_data.hpp"
#include "core/description/fallback_resolvers.hpp"
#include "core/description/image_queries.hpp"
#include "core/description/node_queries.hpp"
#include "core/devmode.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_lookups.hpp"
#include "core/printer_strings.hpp"
#include "core/public_defaults.hpp"
#include "core/setting_predicates.hpp"
#include "core/string_resources.hpp"
#include "core/system_services.hpp"
#include "core/user_lists.hpp"

namespace item = melv::item;

namespace {

constexpr int kFontListItems = 2;             // fixed id list 2: the font tables and their counts
constexpr uint32_t kFirstPresetOption = 119;  // options 119-134 are the presets 0-15
constexpr int kStampFontChars = 32;
constexpr uint32_t kBothAuthCharsets = 3;
constexpr int kNstPathChars = 260;
constexpr int kOSKindNT40 = 1, kOSKind2000 = 2;

// An item whose lock is active keeps what the lock data gave it.
bool IsLockedItem(SettingsContext *context, uint16_t id) {
  switch (id) {
    case item::dmDefaultSource: return CfgIsTrayLocked(context) != 0;
    case item::kdmMediaType: return CfgIsMediaLocked(context) != 0;
    case item::kdmNUPPOSTKind: return CfgIsNupKindLocked(context) != 0;
    case item::kdmFuncSelectDuplex: return CfgIsDuplexLocked(context) != 0;
    case item::kdmLockPrnMethod: return CfgIsPrintTypeLocked(context) != 0;
    case item::kdmLockDstResolutionBoth: return CfgIsResolutionLocked(context) != 0;
    case item::dmColor: return CfgIsColorLocked(context) != 0;
    default: return false;
  }
}

void ResetToDefault(SettingsContext *context, const ItemDescriptor &row) {
  const DescriptionNode *node = RulGetItemNode(row.id, context);
  const uint32_t value = node ? RulGetNodeValue(node) : 0;
  // Preset options 119-134 stand for the presets 0-15 and 118 for none
  // (255); without a node the item holds no preset (0).
  if (row.id == item::kdmPresetNo) {
    CfgSetItemOption(context, row.id, node ? value - kFirstPresetOption : 0);
    return;
  }
  CfgSetItemOptionOrText(context, row.id, value);
}

}  // namespace

void CfgResetItemsToDefaults(SettingsContext *context) {
  if (!context || !context->buffer || !context->items || !context->items->rows) return;
  // Text items take their strings from the resource library: looked for once.
  const CfgResourceLookupOnce lookup(context);
  const bool ui = CfgGetBuildVariant() == CoreVariant::Ui;
  CfgInitPrivateHeader(context->buffer, context);
  for (int n = 0; n < context->items->count; ++n) {
    const ItemDescriptor &row = context->items->rows[n];
    // A pointer item holds a font block of the context, never a node's
    // value (even a damaged description's).
    if (CfgIsInFixedIdList(kFontListItems, row.id) || CfgIsPointerItem(row.id)) continue;
    // melvui's reset resets locked items too: the next merge applies the
    // lock data again.
    if (!ui && IsLockedItem(context, row.id)) continue;
    ResetToDefault(context, row);
  }
  const uint32_t language = CfgGetHelpFileLanguage(context);
  CfgSetItemValue(context, item::kdmLanguageID, language);
  CfgSetItemValue(context, item::kdmDspLanguageID, language);
  char16_t font[kStampFontChars] = {};
  CfgGetDefaultStampFont(context, font, kStampFontChars);
  CfgWriteItemText(context, CfgFindDescriptor(context, item::kdmHFFontName), font);
  CfgWriteItemText(context, CfgFindDescriptor(context, item::kdmCopyProtectFontName), font);
  CfgSetAuthCharsets(context, kBothAuthCharsets);
  CfgLoadDriverId(context);
  CfgSetItemToAcpCharset(context, item::kdmCharSet);
}

void CfgInitEnvironmentBytes(SettingsContext *context) {
  if (!context || !context->buffer) return;
  const ContextState *state = context->work ? &context->work->context : nullptr;
  CfgSetCallSrc(context, 1);
  CfgSetOSKind(context, CfgIsWindows2000OrLater() ? kOSKind2000 : kOSKindNT40);
  CfgSetTSE(context, CfgIsTerminalServerCachedFor(context->printer, state ? state->driverInfoCopy : nullptr));
  CfgSetAdmin(context, CfgIsAdministrator(context));
  CfgSetBatchInst(context, 1);
  CfgSetPrintLog(context, 0);
  CfgSetBiDirect(context, 0);
  CfgSetNoPermission(context, 0);
  CfgSetPresentUIMode(context, CfgGetItemValue(context, item::kdmUIModeChange) ? 1 : 0);
  CfgSetBidiSupport(context, CfgIsBidiEnabledPrinter(context) ? 1 : 0);
  CfgSetServerClientMode(context, CfgIsClientSidePrinter(context) ? 1 : 0);
  CfgSetUserCodeFIX(context, CfgGetItemValue(context, item::kdmLogCodeUse) ? 1 : 0);
  CfgSetUserCodeGet(context, 0);
  // melvui tests the companions; the other builds leave them to the merge.
  const bool ui = CfgGetBuildVariant() == CoreVariant::Ui;
  CfgSetJBInstalled(context, ui && PerIsCompanionInstalled(kCompanionJobBinder, context) ? 1 : 0);
  CfgSetSVInstalled(context, ui && PerIsCompanionInstalled(kCompanionPreview, context) ? 1 : 0);
  CfgSetPropertyType(context, 0);
  CfgSetUserCodeDLL(context, 0);
}

void CfgRefreshPrivateState(SettingsContext *context) {
  if (!context || !context->buffer) return;
  CfgResetItemsToDefaults(context);
  CfgSetDriverVersionText(context);
  CfgApplyPublicDefaults(context->buffer, 1, context);
  CfgFinishPrivateDefaults(context->buffer, context);
  CfgInitEnvironmentBytes(context);
  const uint32_t language = CfgGetHelpFileLanguage(context);
  CfgSetItemValue(context, item::kdmLanguageID, language);
  CfgSetItemValue(context, item::kdmDspLanguageID, language);
}

void CfgRunItemFallbacks(uint8_t *, SettingsContext *context, int mode) {
  if (!context || !context->buffer) return;
  RulApplyItemFallbacks(context, mode);
}

void CfgRunItemFixups(uint8_t *devmode, SettingsContext *context, int mode) {
  CfgRunItemFallbacks(devmode, context, mode);
}

int CfgGetDefaultNstFile(char16_t *buffer, SettingsContext *context) {
  if (!buffer || !context || !context->work) return 0;
  buffer[0] = 0;
  const char16_t *ini = CfgGetPrinterIniPath(context);
  // Only a drive path names a file the driver may read.
  if (!ini || !ini[0] || ini[1] != u':') return 0;
  return CfgIniReadString(CfgGetPrinterSection(context), u"DefaultNst", u"", buffer, kNstPathChars, ini) > 0 ? 1 : 0;
}

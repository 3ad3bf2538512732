// The items that follow from a device mode: resolution and paper items,
// the view and environment flags, and the UI start state; after a merge
// dmDuplex and dmMediaType follow the items.
#include <cstdint>

#include "core/buffer_fields.hpp"
#include "core/devmode.hpp"
#include "core/devmode_fields.hpp"
#include "core/devmode_rebuild.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_rules.hpp"
#include "core/public_defaults.hpp"
#include "core/system_services.hpp"

using namespace melv;

void CfgRecomputePaperAndEnvironment(uint8_t *devmode, SettingsContext *context, int kind) {
  if (!context || !context->buffer) return;
  CfgSyncResolutionFromDstResolution(devmode, context);
  CfgApplySourcePaperUnrotated(static_cast<uint32_t>(CfgGetItemValue(context, item::dmPaperSize)), item::dmPaperSize,
                               context, devmode);
  CfgApplyOutputPaperUnrotated(static_cast<uint32_t>(CfgGetItemValue(context, item::kdmOutPaperSize)),
                               item::kdmOutPaperSize, context, devmode);
  CfgSetPresentUIMode(context, CfgGetItemValue(context, item::kdmUIModeChange) ? 1 : 0);
  CfgSetBidiSupport(context, CfgIsBidiEnabledPrinter(context) ? 1 : 0);
  CfgSetServerClientMode(context, CfgIsClientSidePrinter(context) ? 1 : 0);
  if (kind == 1 || kind == 3 || kind == 4) CfgSetDriverIdText(context);
  // The UI starts afresh after any change of the device mode.
  CfgSetItemValue(context, item::wdmUIStart, 0);
  CfgBroadcastModuleEvent(context, kEventDevmodeItemsRefreshed, nullptr);
  CfgSetItemValue(context, item::kdmExtOutputEMFSpool, 1);
}

void CfgRecomputeDerivedSettings(uint8_t *devmode, SettingsContext *context, int kind) {
  if (!context || !context->buffer) return;
  CfgRecomputePaperAndEnvironment(devmode, context, kind);
  CfgDeriveDmDuplex(devmode, context);
  CfgDeriveDmMediaType(devmode, context);
}

void CfgFinishPrivateDefaults(uint8_t *devmode, SettingsContext *context) {
  if (!context || !context->buffer) return;
  CfgRunItemFixups(devmode, context, 1);
  CfgRecomputePaperAndEnvironment(devmode, context, 1);
  CfgWritePrivateStrings(context);
}

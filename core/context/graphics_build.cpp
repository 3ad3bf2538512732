// melvgr's build of the settings library: its stored-settings step, its
// hooks, the bidirectional-link switch and the two node queries of the
// stream writer. The buffer construction, the custom-size slot stores, the
// output paper and the user macro live beside their canonical twins.
#include "core/graphics_build.hpp"

#include "core/environment_setters.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/description/node_queries.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/item_persistence.hpp"

namespace {

constexpr uint64_t kClientSide = 1;  // kdmServerClientMode of a client's context
constexpr uint32_t kKindByteMask = 0xff;

bool ClientSide(SettingsContext *context) {
  return CfgGetItemValue(context, melv::item::kdmServerClientMode) == kClientSide;
}

}  // namespace

int GrRefreshPrinterSettings(SettingsContext *context) {
  if (!context) return 1;
  PerReadSettingsFromPrinterData(context->printer, SettingsSelector::All, context);
  if (!ClientSide(context) && PerGetBidiFlagFromIni(context)) PerLoadSettingsFromBidiIni(context);
  return 1;
}

CoreHooks GrSettingsHooks() {
  CoreHooks hooks{};
  hooks.grAllocDevmodeBuffer = GrAllocDevmodeBuffer;
  hooks.grRefreshPrinterSettings = GrRefreshPrinterSettings;
  return hooks;
}

void GrApplyBidiSetting(SettingsContext *context) {
  if (!context) return;
  const bool fromPrinterData = ClientSide(context) || !PerHasBidiFlagInIni(context);
  const bool on = fromPrinterData ? PerIsBidiFlagSet(context->printer) != 0 : PerGetBidiFlagFromIni(context) != 0;
  if (on) {
    CfgSetBiDirectOn(context);
  } else {
    CfgSetBiDirectOff(context);
  }
}

uint32_t GrGetNodeKindByte(uint16_t id, SettingsContext *context) {
  const DescriptionNode *node = RulFindItemNode(id, context);
  return node ? node->kind & kKindByteMask : 0;
}

DescriptionNode *GrFindNodeByIdAndKey(uint16_t id, uint16_t subKey, SettingsContext *context) {
  if (!context || !context->description) return nullptr;
  for (DescriptionNode *node = context->description->nodeList; node; node = node->next) {
    if (node->keywordId != id) continue;
    if (node->variant == subKey || (node->kind & kKindIdentity)) return node;
  }
  return nullptr;
}

// The resolution items: dmPrintQuality (14), dmYResolution (17) and the
// destination resolution (38, 39), read and written through the item
// store, and the two syncs that make them agree.
#include <cstdint>

#include "core/devmode_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_rules.hpp"

namespace item = melv::item;

namespace {

// The store returns 64 bits; only the low 16 are kept and read as signed, so a stored 0xFFFF comes
// back as -1 and any higher bits are dropped.
int32_t ReadSigned(SettingsContext *context, uint16_t id) {
  return static_cast<int16_t>(static_cast<uint16_t>(CfgGetItemValue(context, id)));
}

// The value is sign-extended before it is widened, so -1 is stored as all ones across 64 bits
// rather than as 0xFFFFFFFF.
void WriteSigned(SettingsContext *context, uint16_t id, int32_t value) {
  CfgSetItemValue(context, id, static_cast<uint64_t>(static_cast<int64_t>(value)));
}

}  // namespace

int32_t CfgGetPrintQuality(SettingsContext *context) { return ReadSigned(context, item::dmPrintQuality); }
int32_t CfgGetDstResolutionW(SettingsContext *context) { return ReadSigned(context, item::kdmDstResolutionW); }
int32_t CfgGetDstResolutionH(SettingsContext *context) { return ReadSigned(context, item::kdmDstResolutionH); }
void CfgSetPrintQuality(SettingsContext *context, int32_t value) { WriteSigned(context, item::dmPrintQuality, value); }
void CfgSetYResolution(SettingsContext *context, int32_t value) { WriteSigned(context, item::dmYResolution, value); }
void CfgSetDstResolutionW(SettingsContext *context, int32_t value) {
  WriteSigned(context, item::kdmDstResolutionW, value);
}
void CfgSetDstResolutionH(SettingsContext *context, int32_t value) {
  WriteSigned(context, item::kdmDstResolutionH, value);
}

void CfgApplyBalanceMacro(uint32_t resolution, SettingsContext *context) {
  CfgSetBalanceMacroByResolution(resolution, context);
}

// The device-mode pointer is not used. Print quality is the source: a quality of 600 sets the Y
// resolution and both destination resolutions to 600. Nothing happens without a context or buffer.
void CfgSyncResolutionFromPrintQuality(uint8_t *, SettingsContext *context) {
  if (!context || !context->buffer) return;
  const int32_t quality = CfgGetPrintQuality(context);
  CfgSetYResolution(context, quality);
  CfgSetDstResolutionW(context, quality);
  CfgSetDstResolutionH(context, quality);
  // Only this direction applies the balance macro; the sync from the destination resolution leaves
  // it alone.
  CfgApplyBalanceMacro(static_cast<uint32_t>(quality), context);
}

// The destination width is the source here, so a width of 1200 with a height of 600 ends with
// height, print quality and Y resolution all at 1200.
void CfgSyncResolutionFromDstResolution(uint8_t *, SettingsContext *context) {
  if (!context || !context->buffer) return;
  const int32_t resolution = CfgGetDstResolutionW(context);
  CfgSetDstResolutionH(context, resolution);
  CfgSetPrintQuality(context, resolution);
  CfgSetYResolution(context, resolution);
}

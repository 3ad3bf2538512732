// A new settings buffer: from the printer's stored device mode when it is
// the driver's, else from the defaults (in both builds); and the adoption of
// the printer's own device mode.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "core/description/node_queries.hpp"
#include "core/devmode.hpp"
#include "core/devmode_rebuild.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/printer_devmode.hpp"
#include "core/public_defaults.hpp"
#include "core/settings_context.hpp"
#include "core/string_resources.hpp"
#include "core/system_services.hpp"
#include "plat/devmode.h"
#include "settings/devmode_bytes.hpp"

namespace {

constexpr uint16_t kFirstArea3SyncItem = 723;  // the first computed item: the model does not name it
constexpr int kOpenKindNoStoredDevmode = 3;
constexpr int kRecomputeAfterDefaults = 1;

// A device mode's sizes and driver version, each non-zero and equal to the
// other's.
bool SameShape(const uint8_t *a, const uint8_t *b) {
  for (size_t at : {offsetof(DEVMODEW, dmSize), offsetof(DEVMODEW, dmDriverExtra), offsetof(DEVMODEW, dmDriverVersion)}) {
    const uint16_t value = melv::dm::Get16(a, at);
    if (value == 0 || value != melv::dm::Get16(b, at)) return false;
  }
  return true;
}

}  // namespace

void CfgSetDriverVersionText(SettingsContext *context) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, melv::item::wdmDriverVersion);
  const char16_t *text = CfgGetConstantText(context, ConstantSlot::DescriptionVersion);
  if (descriptor && text) CfgWriteItemText(context, descriptor, text);
}

void CfgSyncArea3FromNodes(SettingsContext *context) {
  if (!context || !context->items || !context->items->rows) return;
  for (int n = 0; n < context->items->count; ++n) {
    const ItemDescriptor &row = context->items->rows[n];
    // Pointer items hold the context's font blocks, never a node's value.
    if (row.id < kFirstArea3SyncItem || AreaOfWord(row.sizeWord) != 3 || CfgIsPointerItem(row.id)) continue;
    // By option id; a text item takes the string of that id.
    CfgSetItemOptionOrText(context, row.id, RulGetNodeCurrentValue(row.id, context));
  }
  CfgSetDriverVersionText(context);
}

void CfgAdoptPrinterDevmode(SettingsContext *context) {
  if (!context || !context->buffer) return;
  uint32_t blockSize = 0;
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(context->printer, 2, &blockSize));
  if (!info) return;
  const uint8_t *printerDevmode = PerDevmodeInBlock(info, blockSize);
  if (printerDevmode && SameShape(printerDevmode, context->buffer) && CfgIsOwnPrivateDevmode(printerDevmode) &&
      melv::dm::Get16(printerDevmode, offsetof(DEVMODEW, dmSize)) +
              melv::dm::Get16(printerDevmode, offsetof(DEVMODEW, dmDriverExtra)) >= kDevmodeSize)
    std::memcpy(context->buffer, printerDevmode, kDevmodeSize);
  CfgFree(info);
}

namespace {

// The buffer of either build: melvgr's leaves the computed work-area items
// of a device mode it loaded as they came.
uint8_t *BuildSettingsBuffer(SettingsContext *context, int openKind, bool syncFromNodes) {
  if (!context) return nullptr;
  auto *buffer = static_cast<uint8_t *>(CfgAlloc(kSettingsBufferSize));
  if (!buffer) return nullptr;
  uint8_t *previous = context->buffer;
  context->buffer = buffer;
  const int loaded = PerLoadPrinterDevmode(context);
  if (loaded && openKind != kOpenKindNoStoredDevmode) {
    CfgFixPrivateAreaBases(buffer);
    if (syncFromNodes) CfgSyncArea3FromNodes(context);
    if (openKind == 1) CfgRecomputePaperAndEnvironment(buffer, context, kRecomputeAfterDefaults);
  } else {
    // A refused device mode was copied before its test: none of its bytes
    // may stay behind in the places the defaults do not cover.
    std::memset(buffer, 0, kDevmodeSize);
    CfgRefreshPrivateState(context);
    CfgAdoptPrinterDevmode(context);
  }
  context->buffer = previous;
  return buffer;
}

}  // namespace

uint8_t *CfgCreateSettingsBuffer(SettingsContext *context, int openKind) {
  return BuildSettingsBuffer(context, openKind, true);
}

uint8_t *GrAllocDevmodeBuffer(SettingsContext *context, int openKind) {
  return BuildSettingsBuffer(context, openKind, false);
}

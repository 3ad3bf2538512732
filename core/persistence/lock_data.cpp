// Lock data in printer data: the locked values applied to a context and the
// locked default image.
#include "core/persistence/lock_data.hpp"

#include <cstring>
#include <iterator>

#include "core/description/node_queries.hpp"
#include "core/description/resolution_table.hpp"
#include "core/devmode.hpp"
#include "core/feature_modules.hpp"
#include "core/font_items.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "core/setting_predicates.hpp"
#include "persistence_items.hpp"

namespace item = melv::item;

namespace {

// Byte offsets of dmSize and dmDriverExtra in the public DEVMODEW part of an image.
constexpr uint32_t kDmSizeAt = 68;
constexpr uint32_t kDmDriverExtraAt = 70;

// A 4-byte locked value → false when it cannot be read.
bool ReadLocked(HANDLE printer, const char16_t *name, uint32_t &value) {
  // The value is zeroed first. A nonzero answer from PerGetPrinterData counts as read.
  value = 0;
  return PerGetPrinterData(printer, &value, sizeof value, name) != 0;
}

// memcpy reads the 16-bit field without needing aligned storage.
uint16_t Get16(const uint8_t *at) {
  uint16_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The image of another driver, model or size is not the driver's own.
bool IsOwnImage(const uint8_t *image) {
  // The public size, the private size and the driver's own private check must all match.
  return Get16(image + kDmSizeAt) == kPublicDevmodeSize && Get16(image + kDmDriverExtraAt) == kPrivateDevmodeSize &&
         CfgIsOwnPrivateSize(image) != 0;
}

// Zero-fills the given items in an image whose area bases are the
// driver's own.
void ClearItems(SettingsContext *context, uint8_t *image, const uint16_t *ids, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ItemDescriptor *d = CfgFindDescriptor(context, ids[i]);
    uint8_t *at = CfgGetBufferItemAddress(image, d);
    // An item whose address cannot be found in this image is skipped.
    if (!at) continue;
    std::memset(at, 0, SizeOfWord(d->sizeWord));
  }
}


}  // namespace

int PerReadLockDefaultData(HANDLE printer, SettingsContext *context) {
  // Without a default buffer, there is nowhere to put the image and the answer is 0.
  if (!context || !context->work || !context->work->context.defaultBuffer) return 0;
  auto *image = static_cast<uint8_t *>(CfgAlloc(kSettingsBufferSize));
  if (!image) return 0;
  DWORD type = 0;
  DWORD needed = 0;
  const bool read = printer && GetPrinterDataW(printer, kLockDefaultDataValue, &type, image, kSettingsBufferSize,
                                               &needed) == ERROR_SUCCESS;
  // The image is taken only when the read succeeds, fills exactly kSettingsBufferSize bytes and is
  // the driver's own. Otherwise the default buffer is left untouched.
  const bool taken = read && needed == kSettingsBufferSize && IsOwnImage(image);
  if (taken) {
    // Area bases are fixed and font items cleared before the image replaces the default buffer.
    CfgFixPrivateAreaBases(image);
    CfgClearBufferFontItems(image);
    std::memcpy(context->work->context.defaultBuffer, image, kSettingsBufferSize);
  }
  CfgFree(image);
  return taken ? 1 : 0;
}

int PerWriteLockDefaultData(HANDLE printer, SettingsContext *context) {
  if (!context || !context->work) return 0;
  return PerWriteLockDefaultImage(printer, context, context->work->context.defaultBuffer);
}

int PerWriteLockDefaultImage(HANDLE printer, SettingsContext *context, const uint8_t *settings) {
  if (!context || !settings) return 0;
  auto *image = static_cast<uint8_t *>(CfgAlloc(kSettingsBufferSize));
  if (!image) return 0;
  // The work happens on a copy, so the caller's settings keep their passwords and fonts.
  std::memcpy(image, settings, kSettingsBufferSize);
  // Every user can read this value: no secret and no address goes into it.
  ClearItems(context, image, melv::persistence::kPasswordItems, std::size(melv::persistence::kPasswordItems));
  // Font items are cleared in the stored image, just as they are when it is read back.
  CfgClearBufferFontItems(image);
  const int stored = PerSetPrinterDataBinary(printer, image, kSettingsBufferSize, kLockDefaultDataValue);
  CfgFree(image);
  return stored;
}

// Returns -1 when there is no usable node. It returns 0 for a pick-one node with links or a
// numeric node with values, and 1 for a numeric node with a nonzero width and no values.
int PerCheckResolutionNode(SettingsContext *context) {
  DescriptionNode *node = RulFindItemNode(item::kdmDstResolutionW, context);
  if (!node) return -1;
  const uint16_t kind = RulBaseKind(node->kind);
  if (kind == kKindPickOne && node->values && RulCountLinks(node->values) > 0) return 0;
  if (kind == kKindNumeric && CfgGetItemValue(context, item::kdmDstResolutionW) != 0) return node->values ? 0 : 1;
  return -1;
}

int PerApplyLockData(HANDLE printer, SettingsContext *context) {
  if (!context || !context->buffer) return 0;
  uint32_t a = 0;
  uint32_t b = 0;
  // Each lock is applied on its own. A failed read returns 0 at once, but values already set by
  // earlier locks stay set.
  if (CfgIsTrayLocked(context)) {
    if (!ReadLocked(printer, u"LockTrayData", a)) return 0;
    CfgSetItemValue(context, item::dmDefaultSource, a);
  }
  if (CfgIsMediaLocked(context)) {
    if (!ReadLocked(printer, u"LockMediaData", a)) return 0;
    CfgSetItemValue(context, item::kdmMediaType, a);
  }
  if (CfgIsPrintTypeLocked(context)) {
    if (!ReadLocked(printer, u"LockPrnMethodData", a)) return 0;
    CfgSetItemValue(context, item::kdmPrnMethod, a);
    CfgSetItemValue(context, item::kdmLockPrnMethod, a);
  }
  if (CfgIsColorLocked(context)) {
    if (!ReadLocked(printer, u"LockColorData", a)) return 0;
    CfgSetItemValue(context, item::dmColor, a);
  }
  if (CfgIsNupKindLocked(context)) {
    if (!ReadLocked(printer, u"LockNUPPOSTKindData", a) || !ReadLocked(printer, u"LockNUPTypeData", b)) return 0;
    // N-up and duplex switch their function on before taking the locked kind and type.
    CfgSetItemValue(context, item::kdmFuncSelectNup, 1);
    CfgSetItemValue(context, item::kdmNUPPOSTKind, a);
    CfgSetItemValue(context, item::kdmNUPType, b);
  }
  if (CfgIsDuplexLocked(context)) {
    if (!ReadLocked(printer, u"LockDuplexTypeData", a)) return 0;
    CfgSetItemValue(context, item::kdmFuncSelectDuplex, 1);
    CfgSetItemValue(context, item::kdmDuplexType, a);
  }
  if (CfgIsResolutionLocked(context)) {
    // The locked resolution comes from the context item, not from printer data. It is looked up in
    // the resolution table to get the width and height.
    const auto code = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmLockDstResolutionBoth));
    const int form = PerCheckResolutionNode(context);
    const ResolutionRow *row = RulFindResolution(code);
    if (form < 0 || !row) return 0;
    // The combined item is set only for the numeric form without values. Width and height are
    // always set from the table row.
    if (form == 1) CfgSetItemValue(context, item::kdmDstResolutionBoth, code);
    CfgSetItemValue(context, item::kdmDstResolutionW, row->x);
    CfgSetItemValue(context, item::kdmDstResolutionH, row->y);
  }
  // Modules are told once, after every lock has been applied.
  CfgSendModuleCommand(context, kCommandApplyLockData);
  return 1;
}

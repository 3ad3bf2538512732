// Typed reads and writes of items in the current, base and default
// settings buffers. Items are unaligned: every access copies bytes.
#include <cstring>

#include "core/item_bytes.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"

namespace {

// Pointer items keep their values in 8-byte slots at fixed buffer bytes
// (area-2 bytes 348-379), not at their descriptor offsets.
uint8_t *PointerSlot(uint8_t *buffer, uint16_t id) {
  if (!buffer) return nullptr;
  switch (id) {
    case melv::item::kdmFontTable: return buffer + 1584;
    case melv::item::kdmDeviceFont: return buffer + 1592;
    case melv::item::kdmOptionFont: return buffer + 1600;
    case melv::item::kdmInstOptionFont: return buffer + 1608;
    // Every other item gives null, which sends callers to the descriptor's own offset.
    default: return nullptr;
  }
}

// Writes value into the item's bytes according to its type, using memcpy so unaligned addresses
// work. Wider values are cut to the item's width: 0x12345 stored in a 16-bit item becomes 0x2345.
void StoreTyped(uint8_t *at, const ItemDescriptor *descriptor, uint64_t value) {
  uint32_t type = TypeOfWord(descriptor->sizeWord);
  switch (type) {
    case kTypeS8:
    case kTypeU8: at[0] = static_cast<uint8_t>(value); return;
    case kTypeS16:
    case kTypeU16: {
      auto v = static_cast<uint16_t>(value);
      std::memcpy(at, &v, sizeof v);
      return;
    }
    case kTypeU32:
    case kTypeU32Unsigned: {
      auto v = static_cast<uint32_t>(value);
      std::memcpy(at, &v, sizeof v);
      return;
    }
    default:
      break;
  }
  if (IsBitType(type)) {
    // For bit items, k counts bits from the item's address: byte k / 8, bit k % 8. For k = 10 the
    // mask is 0x04 in at[1]. Any nonzero value sets the bit, 0 clears it, and the byte's other
    // bits are left as they are.
    uint32_t k = type - kTypeFirstBit;
    auto mask = static_cast<uint8_t>(1u << (k % 8));
    at[k / 8] = static_cast<uint8_t>(value ? at[k / 8] | mask : at[k / 8] & ~mask);
    return;
  }
  // Texts, blobs and any other type: size bytes from the given address, or
  // zeros for the value 0.
  uint32_t size = SizeOfWord(descriptor->sizeWord);
  // Here value carries an address, not a number.
  const auto *source = reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(value));
  if (source) {
    // memmove lets the source overlap the item's own bytes.
    std::memmove(at, source, size);
  } else {
    std::memset(at, 0, size);
  }
}

uint8_t *BaseBuffer(SettingsContext *context) {
  return context && context->work ? context->work->context.baseBuffer : nullptr;
}

uint8_t *DefaultBuffer(SettingsContext *context) {
  return context && context->work ? context->work->context.defaultBuffer : nullptr;
}

// Returns the address written to as a nonzero number, or 0 when nothing was stored. Pointer items
// go to their slot with all 64 bits, whatever their descriptor's type.
uint64_t StoreInBuffer(uint8_t *buffer, const ItemDescriptor *descriptor, uint64_t value) {
  if (!descriptor || !buffer) return 0;
  if (uint8_t *slot = PointerSlot(buffer, descriptor->id)) {
    std::memcpy(slot, &value, sizeof value);
    return reinterpret_cast<uintptr_t>(slot);
  }
  uint8_t *at = CfgGetBufferItemAddress(buffer, descriptor);
  if (!at) return 0;
  StoreTyped(at, descriptor, value);
  return reinterpret_cast<uintptr_t>(at);
}

}  // namespace

uint8_t *CfgGetBufferItemAddress(uint8_t *buffer, const ItemDescriptor *descriptor) {
  return melv::items::ItemBytes(buffer, descriptor);
}

uint8_t *CfgGetItemAddress(SettingsContext *context, const ItemDescriptor *descriptor) {
  // A null context gives null; otherwise this is the item's address in the current buffer.
  return context ? CfgGetBufferItemAddress(context->buffer, descriptor) : nullptr;
}

uint8_t *CfgGetBaseItemAddress(SettingsContext *context, const ItemDescriptor *descriptor) {
  return CfgGetBufferItemAddress(BaseBuffer(context), descriptor);
}

uint8_t *CfgGetDefaultItemAddress(SettingsContext *context, const ItemDescriptor *descriptor) {
  return CfgGetBufferItemAddress(DefaultBuffer(context), descriptor);
}

uint64_t CfgReadBufferItemValue(uint8_t *buffer, const ItemDescriptor *descriptor) {
  if (!descriptor || !buffer) return 0;
  // Pointer items read back their whole 8-byte slot, whatever their descriptor's type.
  if (const uint8_t *slot = PointerSlot(buffer, descriptor->id)) {
    uint64_t value;
    std::memcpy(&value, slot, sizeof value);
    return value;
  }
  const uint8_t *at = CfgGetBufferItemAddress(buffer, descriptor);
  // Every other item is read at the descriptor's address, and a null address reads as 0.
  return at ? melv::items::LoadTyped(at, descriptor) : 0;
}

uint64_t CfgReadItemValue(SettingsContext *context, const ItemDescriptor *descriptor) {
  return context ? CfgReadBufferItemValue(context->buffer, descriptor) : 0;
}

uint64_t CfgReadBaseItemValue(SettingsContext *context, const ItemDescriptor *descriptor) {
  return CfgReadBufferItemValue(BaseBuffer(context), descriptor);
}

uint64_t CfgReadDefaultItemValue(SettingsContext *context, const ItemDescriptor *descriptor) {
  return CfgReadBufferItemValue(DefaultBuffer(context), descriptor);
}

uint64_t CfgGetItemValue(SettingsContext *context, uint16_t id, ItemDescriptor **found) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (found) *found = descriptor;
  // This reads from the current buffer, while the two functions below read the same item from the
  // base and default buffers.
  return CfgReadItemValue(context, descriptor);
}

uint64_t CfgGetBaseItemValue(SettingsContext *context, uint16_t id, ItemDescriptor **found) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (found) *found = descriptor;
  return CfgReadBaseItemValue(context, descriptor);
}

uint64_t CfgGetDefaultItemValue(SettingsContext *context, uint16_t id, ItemDescriptor **found) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (found) *found = descriptor;
  return CfgReadDefaultItemValue(context, descriptor);
}

uint64_t CfgWriteItemValue(SettingsContext *context, ItemDescriptor *descriptor, uint64_t value) {
  if (!context || !descriptor) return 0;
  // writeCount rises on every call that has a context and a descriptor, including pointer writes
  // and writes that store nothing.
  if (context->work) ++context->work->items.writeCount;
  // Pointer items are stored without being marked changed, linked to another item or raising an
  // update request.
  if (CfgIsPointerItem(descriptor->id)) return StoreInBuffer(context->buffer, descriptor, value);
  if (!StoreInBuffer(context->buffer, descriptor, value)) return 0;
  CfgMarkItemChanged(context, descriptor);
  // The vertical scale follows the horizontal one while the scale is uniform.
  if (descriptor->id == melv::item::kdmScaleH && CfgGetItemValue(context, melv::item::kdmScaleType) == 1) {
    // The nested write goes through this same function, so kdmScaleV is marked changed and makes
    // its own update request. It cannot recurse again, since its id is not kdmScaleH.
    CfgWriteItemValue(context, CfgFindDescriptor(context, melv::item::kdmScaleV), value);
  }
  uint32_t request = descriptor->updateMask & kUpdateRequestBits;
  // Only the request bits of updateMask are passed on. The result is CfgRequestUpdate's, or 0 for
  // an item with no request bits, so a 0 does not by itself mean the write failed.
  return request ? CfgRequestUpdate(context, request) : 0;
}

uint64_t CfgSetItemValue(SettingsContext *context, uint16_t id, uint64_t value) {
  return CfgWriteItemValue(context, CfgFindDescriptor(context, id), value);
}

uint64_t CfgWriteBaseItemValue(SettingsContext *context, const ItemDescriptor *descriptor, uint64_t value) {
  // Writes to the base buffer skip change marking, the scale link and update requests; the result
  // is 1 if something was stored and 0 otherwise.
  return StoreInBuffer(BaseBuffer(context), descriptor, value) ? 1 : 0;
}

uint64_t CfgSetBaseItemValue(SettingsContext *context, uint16_t id, uint64_t value) {
  return CfgWriteBaseItemValue(context, CfgFindDescriptor(context, id), value);
}

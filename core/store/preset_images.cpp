// The in-memory image of each preset slot: the values of every member of
// the preset or stamp set, packed in descriptor order. Stored when a preset
// is applied, loaded back straight into the buffer (no change marks, no
// cascade) when the UI asks for it.
#include <cstring>

#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/preset_images.hpp"
#include "plat/text.h"

namespace {

bool IsImageMember(const ItemDescriptor &descriptor) {
  return (descriptor.state & (kStatePresetMask | kStateStampMask)) != 0;
}

// The slot whose key "PresetList<n>" is key (exactly as formatted: no sign,
// no leading zero, nothing after), -1 for none. Read rather than compared
// with all sixteen formatted keys: every drawn preset entry asks.
int SlotOfKey(const char16_t *key) {
  if (!key) return -1;
  static constexpr char16_t kStem[] = u"PresetList";
  const char16_t *at = key;
  for (const char16_t *stem = kStem; *stem; ++stem, ++at)
    if (*at != *stem) return -1;
  if (*at < u'0' || *at > u'9' || (at[0] == u'0' && at[1] != 0)) return -1;
  int n = 0;
  for (; *at >= u'0' && *at <= u'9'; ++at) {
    n = n * 10 + (*at - u'0');
    if (n >= kPresetSlotCount) return -1;
  }
  return *at == 0 ? n : -1;
}

size_t ImageSize(const ItemDescriptorTable *table) {
  size_t size = 0;
  for (int i = 0; i < table->count; ++i) {
    if (IsImageMember(table->rows[i])) size += SizeOfWord(table->rows[i].sizeWord);
  }
  return size;
}

void Store(SettingsContext *context, uint8_t *image) {
  const ItemDescriptorTable *table = context->items;
  for (int i = 0; i < table->count; ++i) {
    const ItemDescriptor &descriptor = table->rows[i];
    if (!IsImageMember(descriptor)) continue;
    const uint32_t size = SizeOfWord(descriptor.sizeWord);
    const uint8_t *address = CfgGetItemAddress(context, &descriptor);
    if (address) std::memcpy(image, address, size);
    image += size;
  }
}

uint32_t ReadWord(const uint8_t *bytes, uint32_t size) {
  uint32_t word = 0;
  std::memcpy(&word, bytes, size <= 4 ? size : 4);
  return word;
}

void WriteWord(uint8_t *bytes, uint32_t size, uint32_t word) { std::memcpy(bytes, &word, size <= 4 ? size : 4); }

// A bit item takes only its own bit back: the other bits of its word may
// belong to items outside the sets.
void Load(SettingsContext *context, const uint8_t *image) {
  const ItemDescriptorTable *table = context->items;
  for (int i = 0; i < table->count; ++i) {
    const ItemDescriptor &descriptor = table->rows[i];
    if (!IsImageMember(descriptor)) continue;
    const uint32_t size = SizeOfWord(descriptor.sizeWord);
    const uint32_t type = TypeOfWord(descriptor.sizeWord);
    uint8_t *address = CfgGetItemAddress(context, &descriptor);
    if (address && !IsBitType(type)) {
      std::memcpy(address, image, size);
    } else if (address) {
      const uint32_t bit = 1u << (type - kTypeFirstBit);
      const uint32_t stored = ReadWord(image, size);
      const uint32_t current = ReadWord(address, size);
      WriteWord(address, size, (current & ~bit) | (stored & bit));
    }
    image += size;
  }
}

}  // namespace

int CfgPresetImageCache(SettingsContext *context, const char16_t *key, int kind) {
  if (!context || !context->work) return 0;
  uint8_t **images = context->work->lists.presetImages;
  char16_t **names = context->work->lists.presetNames;
  if (kind == kPresetImageClear || kind == kPresetImageFree) {
    for (int n = 0; n < kPresetSlotCount; ++n) {
      if (kind == kPresetImageFree) {
        CfgFree(images[n]);
        CfgFree(names[n]);
      }
      images[n] = nullptr;
      names[n] = nullptr;
    }
    return 0;
  }
  const int n = SlotOfKey(key);
  if (n < 0 || !context->items || !context->buffer) return 0;
  if (kind == kPresetImageLoad) {
    if (!images[n]) return 0;
    Load(context, images[n]);
    return 1;
  }
  if (!images[n]) {
    if (kind != kPresetImageStore) return 0;
    const size_t size = ImageSize(context->items);
    if (!size) return 0;
    images[n] = static_cast<uint8_t *>(CfgAlloc(size));
    if (!images[n]) return 0;
  }
  Store(context, images[n]);
  CfgFree(names[n]);
  names[n] = nullptr;
  return 0;
}

int CfgPresetImageName(SettingsContext *context, const char16_t *key, char16_t *text, int capacity, int kind) {
  if (!context || !context->work || !text || capacity <= 0) return 0;
  const int n = SlotOfKey(key);
  if (n < 0 || !context->work->lists.presetImages[n]) return 0;
  char16_t *&name = context->work->lists.presetNames[n];
  if (kind == kPresetImageLoad) {
    if (!name) return 0;
    lstrcpynW(text, name, capacity);
    return 1;
  }
  if (kind != kPresetImageStore) return 0;
  const size_t length = static_cast<size_t>(lstrlenW(text));
  auto *kept = static_cast<char16_t *>(CfgAlloc((length + 1) * sizeof(char16_t)));
  if (!kept) return 0;
  std::memcpy(kept, text, (length + 1) * sizeof(char16_t));
  CfgFree(name);
  name = kept;
  return 1;
}

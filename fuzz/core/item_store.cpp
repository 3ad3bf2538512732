// A settings buffer from outside (a device mode and the stored settings
// images are copied into one): every item read as value, option and text,
// then written, whatever the buffer holds, damaged area starts included.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/items.hpp"
#include "item_context.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static melv::test::ItemContext context;
  if (!context.complete() || size > kSettingsBufferSize) return 0;
  uint8_t *buffer = context.buffer();
  std::memset(buffer, 0, kSettingsBufferSize);
  std::memcpy(buffer, data, size);
  // Short inputs keep the usual area starts unless they reach them.
  for (int area = 1; area <= 3; ++area) {
    if (size < kAreaBaseField[area] + 2) std::memcpy(buffer + kAreaBaseField[area], &kAreaBase[area], 2);
  }
  SettingsContext *c = context.get();
  static std::vector<char16_t> text(0x10000 + 8);
  for (int16_t i = 0; i < c->items->count; ++i) {
    ItemDescriptor *d = &c->items->rows[i];
    uint64_t value = CfgReadItemValue(c, d);
    CfgReadItemOption(c, d);
    text[0] = 0;
    CfgReadItemText(c, d, text.data());
    uint32_t type = TypeOfWord(d->sizeWord);
    bool number = type <= kTypeU32Unsigned || IsBitType(type);
    if (number) {
      CfgWriteItemValue(c, d, ~value);
    } else if (!CfgIsPointerItem(d->id)) {
      CfgWriteItemText(c, d, text.data());
    }
  }
  return 0;
}

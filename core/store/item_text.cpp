// Text items: narrow text in the system code page or wide text, read and
// written within the item's size.
#include <cstring>

#include "core/items.hpp"
#include "core/settings_context.hpp"
#include "plat/text.h"

namespace {

bool IsNarrowText(uint32_t type) { return type == kTypeNarrow || type == kTypeNarrowText; }
bool IsWideText(uint32_t type) { return type == kTypeWide || type == kTypeWideText; }

// Bytes of narrow text before its terminator, never past the item: a
// device mode from outside need not terminate its fields.
int NarrowLength(const uint8_t *text, uint32_t size) {
  const void *nul = std::memchr(text, 0, size);
  return nul ? static_cast<int>(static_cast<const uint8_t *>(nul) - text) : static_cast<int>(size);
}

}  // namespace

// The destination holds at least as many characters as the item has bytes,
// and at least 6 (other types read as the text "wrong").
uint8_t *CfgReadItemText(SettingsContext *context, const ItemDescriptor *descriptor, char16_t *destination) {
  if (!context || !descriptor || !destination) return nullptr;
  uint8_t *at = CfgGetItemAddress(context, descriptor);
  if (!at) return nullptr;
  uint32_t type = TypeOfWord(descriptor->sizeWord);
  auto size = static_cast<int>(SizeOfWord(descriptor->sizeWord));
  if (IsNarrowText(type)) {
    const auto *text = reinterpret_cast<const char *>(at);
    int length = NarrowLength(at, static_cast<uint32_t>(size));
    int room = size - 1;  // keep one character for the terminator
    int needed = length ? MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0) : 0;
    while (length > 0 && needed > room) {
      --length;
      needed = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    }
    int written = length && room > 0 ? MultiByteToWideChar(CP_ACP, 0, text, length, destination, room) : 0;
    destination[written > 0 ? written : 0] = 0;
  } else if (IsWideText(type)) {
    int chars = size / 2;
    int n = 0;
    for (; n < chars; ++n) {
      char16_t unit;
      std::memcpy(&unit, at + 2 * n, sizeof unit);
      if (unit == 0) break;
      destination[n] = unit;
    }
    destination[n] = 0;
  } else {
    std::memcpy(destination, u"wrong", sizeof u"wrong");
  }
  return at;
}

// Narrow text keeps whole characters and a terminator within the item's
// size; wide text at most size / 2 - 1 characters and a terminator.
uint8_t *CfgWriteItemText(SettingsContext *context, ItemDescriptor *descriptor, const char16_t *source) {
  if (!context || !descriptor || !source) return nullptr;
  uint8_t *at = CfgGetItemAddress(context, descriptor);
  if (!at) return nullptr;
  CfgWriteItemValue(context, descriptor, 0);
  uint32_t type = TypeOfWord(descriptor->sizeWord);
  auto size = static_cast<int>(SizeOfWord(descriptor->sizeWord));
  int length = lstrlenW(source);
  if (IsNarrowText(type)) {
    if (size > 1 && length > 0) {
      WideCharToMultiByte(CP_ACP, 0, source, length, reinterpret_cast<char *>(at), size - 1, nullptr, nullptr);
    }
  } else if (IsWideText(type)) {
    int chars = size / 2 - 1;
    if (chars > 0) std::memcpy(at, source, 2 * static_cast<size_t>(length < chars ? length : chars));
  }
  return at;
}

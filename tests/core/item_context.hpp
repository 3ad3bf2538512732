// A settings context assembled from the model tables for tests of the item
// store: its own descriptors and constants, a work area, and current, base
// and default buffers that carry the area starts. Everything it allocates
// goes through the settings library's allocator and is freed with it.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

namespace melv::test {

class ItemContext {
 public:
  ItemContext();
  ~ItemContext();
  ItemContext(const ItemContext &) = delete;
  ItemContext &operator=(const ItemContext &) = delete;

  SettingsContext *get() { return &context_; }
  SettingsContext *operator->() { return &context_; }
  bool complete() const;  // every part was allocated

  uint8_t *buffer() { return context_.buffer; }
  uint8_t *base() { return context_.work ? context_.work->context.baseBuffer : nullptr; }
  uint8_t *defaults() { return context_.work ? context_.work->context.defaultBuffer : nullptr; }

 private:
  SettingsContext context_{};
};

// A zero-filled settings buffer with the area starts written in.
uint8_t *NewSettingsBuffer();

}  // namespace melv::test

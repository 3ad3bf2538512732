/*
 * Builds a settings context for item-store tests from the shared model tables, with its own copies
 * of the descriptor table and driver constants. The constructor allocates every part through the
 * settings library and carries on past any failure. complete() reports whether every part exists.
 * The destructor frees each part with the same library.
 */
#include "item_context.hpp"

#include <cstring>

#include "core/model_database.hpp"
#include "core/model_tables.hpp"

namespace melv::test {

uint8_t *NewSettingsBuffer() {
  auto *buffer = static_cast<uint8_t *>(CfgAlloc(kSettingsBufferSize));
  if (!buffer) return nullptr;
  // Only areas 1 to 3 are written, so index 0 of both tables is never used here.
  for (int area = 1; area <= 3; ++area) {
    std::memcpy(buffer + kAreaBaseField[area], &kAreaBase[area], sizeof(uint16_t));
  }
  return buffer;
}

ItemContext::ItemContext() {
  context_.items = CfgCopyDescriptorTable();
  context_.names = &melv::model::kNameTable;
  context_.valueNames = &melv::model::kValueNameTable;
  context_.valueDisplays = &melv::model::kValueDisplayTable;
  context_.constants = CfgCopyDriverConstants();
  context_.buffer = NewSettingsBuffer();
  context_.work = static_cast<ContextWorkArea *>(CfgAlloc(sizeof(ContextWorkArea)));
  // The base and default buffers hang off the work area, so they are only allocated once it
  // exists.
  if (context_.work) {
    context_.work->context.baseBuffer = NewSettingsBuffer();
    context_.work->context.defaultBuffer = NewSettingsBuffer();
  }
}

ItemContext::~ItemContext() {
  // The nested buffers are freed while the work area that holds their pointers is still valid.
  if (context_.work) {
    CfgFree(context_.work->context.baseBuffer);
    CfgFree(context_.work->context.defaultBuffer);
  }
  CfgFree(context_.work);
  CfgFree(context_.buffer);
  CfgFree(context_.constants);
  CfgFreeDescriptorTable(context_.items);
}

bool ItemContext::complete() const {
  return context_.items && context_.constants && context_.buffer && context_.work &&
         context_.work->context.baseBuffer && context_.work->context.defaultBuffer;
}

}  // namespace melv::test

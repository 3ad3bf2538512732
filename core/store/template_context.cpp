// The template context and the copies every context makes of it.
#include "core/template_context.hpp"

#include <cstring>

#include "core/model_database.hpp"
#include "core/model_tables.hpp"

namespace {

using namespace melv::model;

constinit const uint8_t kTemplateBuffer[kSettingsBufferSize] = {};
constinit const ContextWorkArea kTemplateWorkArea = {};

// The fields are positional, so their order must follow the declaration of ModelDatabase; the
// name, value and message tables given here are shared by every context, not copied.
constinit const ModelDatabase kModelDatabase = {
    nullptr,
    nullptr,
    0,
    &kItemTemplateTable,
    &kPageTemplateTable,
    &kNameTable,
    &kValueNameTable,
    &kValueDisplayTable,
    &kMessageTable,
    &kDriverConstants,
    kTemplateBuffer,
    nullptr,
    &kTemplateWorkArea,
    nullptr,
    nullptr,
};

// Rounds n up to a multiple of alignment, which must be a power of two: AlignUp(13, 8) is (13 + 7)
// & ~7 = 16.
constexpr size_t AlignUp(size_t n, size_t alignment) { return (n + alignment - 1) & ~(alignment - 1); }

}  // namespace

const ModelDatabase *CfgGetModelDatabase() { return &kModelDatabase; }

// One block, so that a context either has all its pages and controls or
// none: a page left pointing at the template's controls would have the UI
// write its run-time fields into read-only memory.
PageTable *CfgCopyPageTable(ItemDescriptorTable *descriptors) {
  // Block layout: the table header, then the pages at the next page-descriptor boundary, then the
  // controls at the next control-descriptor boundary after the pages.
  const size_t pagesAt = AlignUp(sizeof(PageTable), alignof(PageDescriptor));
  const size_t controlsAt = AlignUp(pagesAt + kPageCount * sizeof(PageDescriptor), alignof(ControlDescriptor));
  auto *block = static_cast<unsigned char *>(CfgAlloc(controlsAt + kControlCount * sizeof(ControlDescriptor)));
  if (!block) return nullptr;
  auto *table = reinterpret_cast<PageTable *>(block);
  auto *pages = reinterpret_cast<PageDescriptor *>(block + pagesAt);
  auto *controls = reinterpret_cast<ControlDescriptor *>(block + controlsAt);
  std::memcpy(pages, kPageRows, sizeof kPageRows);
  std::memcpy(controls, kControlRows, sizeof kControlRows);
  table->count = static_cast<int16_t>(kPageCount);
  table->rows = pages;
  for (int i = 0; i < kPageCount; ++i) {
    // Each page's control pointer still points into kControlRows; its offset there is carried over
    // to the copy, so the page refers to its own controls.
    if (pages[i].controls) pages[i].controls = controls + (pages[i].controls - kControlRows);
  }
  // The runtime descriptors stand in the template's order.
  bool rebind = descriptors && descriptors->rows && descriptors->count == kItemCount;
  for (int i = 0; rebind && i < kControlCount; ++i) {
    // Rebinding needs a runtime table of exactly kItemCount rows; otherwise every control keeps
    // pointing at the template's items.
    if (controls[i].item) controls[i].item = descriptors->rows + (controls[i].item - kItemTemplates);
  }
  return table;
}

// The header, pages and controls share one allocation, so one free releases the whole table.
void CfgFreePageTable(PageTable *table) { CfgFree(table); }

int CfgCopyTemplateContext(SettingsContext *context) {
  if (!context) return 0;
  context->names = kModelDatabase.names;
  context->valueNames = kModelDatabase.valueNames;
  context->valueDisplays = kModelDatabase.valueDisplays;
  context->messages = kModelDatabase.messages;
  // The page copy rebinds its controls to these descriptors, so the descriptor table must be
  // copied first. The result is 1 only when all three copies exist; copies that did succeed stay
  // in the context for CfgFreeTemplateCopies.
  context->items = CfgCopyDescriptorTable();
  context->pages = CfgCopyPageTable(context->items);
  context->constants = CfgCopyDriverConstants();
  return context->items && context->pages && context->constants ? 1 : 0;
}

void CfgFreeTemplateCopies(SettingsContext *context) {
  if (!context) return;
  CfgFreePageTable(context->pages);
  CfgFreeDescriptorTable(context->items);
  CfgFree(context->constants);
  // Pointers are cleared after freeing, so a later call passes only nulls.
  context->pages = nullptr;
  context->items = nullptr;
  context->constants = nullptr;
}

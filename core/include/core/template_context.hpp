// The template context: the root record of the model database, in the
// shape of a SettingsContext. Opening a context copies it and replaces the
// members every context owns: its descriptors, its pages with their
// controls and its driver constants; the name, value-name, value-display
// and message tables stay shared.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

struct ModelDatabase {
  HANDLE printer;                           // none
  HANDLE secondPrinter;                     // none
  uintptr_t pageId;                         // none
  const ModelTable<ItemDescriptor> *items;  // the descriptor template
  const ModelTable<PageDescriptor> *pages;  // the page template with its controls
  const NameTable *names;
  const ValueNameTable *valueNames;
  const ValueNameTable *valueDisplays;
  const MessageTable *messages;
  const DriverConstants *constants;
  const uint8_t *buffer;                   // a settings buffer of zero bytes
  const CompiledDescription *description;  // none
  const ContextWorkArea *work;             // a zero-filled work area
  HMODULE stringModule;                    // none
  HMODULE pictureModule;                   // none
};

const ModelDatabase *CfgGetModelDatabase();

// Fills a context's model members from the template: its own copies of
// the descriptors, the pages with their controls (bound to its own
// descriptors) and the constants, and the shared tables. Answers 1 when
// every copy was made; a copy that failed leaves its member null, which
// every accessor tolerates. Printer handles, buffers and work area are the
// opener's.
int CfgCopyTemplateContext(SettingsContext *context);
// Frees the copies CfgCopyTemplateContext made and clears the members.
void CfgFreeTemplateCopies(SettingsContext *context);

// The pages with their controls as one block (header, pages, controls),
// made whole or not at all: null when memory fails. Controls are bound to
// the rows of the given descriptor table (the template's when it is null).
PageTable *CfgCopyPageTable(ItemDescriptorTable *descriptors);
void CfgFreePageTable(PageTable *table);

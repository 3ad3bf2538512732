// Records of the dialog tables of the model: pages (the dialog templates of
// the property sheets, modal dialogs and file dialogs), their controls and
// the constraint messages. The generated template is read-only; every
// context owns a writable copy of the pages with their controls, whose run
// time fields the UI fills.
#pragma once

#include <cstdint>

#include "core/model_types.hpp"
#include "plat/types.h"

struct DescriptionNode;  // a node of the compiled description

// Kind flags of a page.
inline constexpr uint16_t kPageDocumentSheet = 0x1;  // document-settings sheet
inline constexpr uint16_t kPagePrinterSheet = 0x2;   // printer-properties sheet
inline constexpr uint16_t kPageModalDialog = 0x4;
inline constexpr uint16_t kPageFileDialogs = 0xbf00;  // 0x100-0x2000 and 0x8000

// Control flag: the item holds a length in 1200-dpi dots, shown in display
// units. The update-request bits (kUpdateRequestBits) live in the same word.
inline constexpr uint32_t kControlLengthInDots = 0x80000000u;

struct ControlDescriptor {
  int16_t nameIndex;
  uint16_t id;
  uint16_t kind;  // the UI's control kind
  uint16_t zero1;
  uint16_t help;  // string ids
  uint16_t hint;
  uint16_t note;
  int16_t link;  // linked control id, 0 for none
  uint16_t zero2;
  int16_t command;  // command code (step or scale value)
  uint32_t zero3;
  DescriptionNode *node;  // run time: the node offering the values
  // The bound item: in the template its template descriptor (never written
  // through), in a context's copy the context's own descriptor; null when
  // the control's name is bound to no item.
  ItemDescriptor *item;
  uintptr_t savedWindowProc;  // run time
  const void *extra;          // extra data, a tagged record; null for none
  uint32_t flags;
  uint16_t state;  // bits 0-1 visibility, 2-3 enable state
  uint16_t zero4;
  HWND window;          // run time
  uint32_t lockFlags;   // run time
  int16_t lockMessage;  // string id of the lock message
  int16_t lockItem;     // the lock bit item, 0 for none
};

struct PageDescriptor {
  uint16_t id;  // also the dialog template id
  uint16_t nameIndex;
  uint16_t kind;  // kPage* flags; 0x8, 0x10, 0x20 belong to the UI
  uint16_t zero1;
  const char *name;
  uint64_t helpContext;  // 0: none
  ControlDescriptor *controls;
  uint16_t zero2;
  int16_t controlCount;
  uint8_t runtime[20];  // filled by the UI
};

// A context's own page table: header, pages and controls in one block.
struct PageTable {
  int16_t count;
  PageDescriptor *rows;
};

struct ConstraintMessage {
  uint16_t nameIndex;
  uint16_t text;     // string id
  uint16_t caption;  // string id, 0: the printer name
  uint16_t zero1;
  const char *name;
  uint64_t zero2;
};
using MessageTable = ModelTable<ConstraintMessage>;

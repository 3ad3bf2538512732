// Look-ups in the dialog tables: pages, controls, constraint messages and
// the item-control table.
#include "core/dialogs.hpp"

#include <cstring>

#include "core/model_database.hpp"
#include "core/model_tables.hpp"

namespace {

using melv::model::kItemControlCount;
using melv::model::kItemControlRows;

// Returns null when the context, its page table or that table's rows are missing, so each caller's
// loop needs only the one null test on the table.
PageTable *Pages(SettingsContext *context) {
  return context && context->pages && context->pages->rows ? context->pages : nullptr;
}

// Falls back to the model's built-in message table when there is no context or the context has
// none, so message look-ups work without a context and never dereference null.
const MessageTable &Messages(SettingsContext *context) {
  return context && context->messages ? *context->messages : melv::model::kMessageTable;
}

// The first control of the page, or of all pages of the context in table
// order, that the test accepts.
template <typename Test>
ControlDescriptor *FindControl(SettingsContext *context, PageDescriptor *page, Test test) {
  auto search = [&test](PageDescriptor *p) -> ControlDescriptor * {
    // A page whose controls pointer is null is treated as empty, whatever its controlCount says.
    for (int16_t i = 0; p->controls && i < p->controlCount; ++i) {
      if (test(p->controls[i])) return &p->controls[i];
    }
    return nullptr;
  };
  // When a page is given, only that page is searched and the context's page table is not
  // consulted.
  if (page) return search(page);
  PageTable *pages = Pages(context);
  for (int16_t i = 0; pages && i < pages->count; ++i) {
    // Pages are searched in table order and controls in order within each page, so with duplicate
    // ids the control on the earliest page is returned.
    if (ControlDescriptor *found = search(&pages->rows[i])) return found;
  }
  return nullptr;
}

}  // namespace

// Pages are compared in table order, so with duplicate ids the first row wins; a context with no
// page table gives null.
PageDescriptor *CfgFindPage(SettingsContext *context, PageId id) {
  PageTable *pages = Pages(context);
  for (int16_t i = 0; pages && i < pages->count; ++i) {
    if (pages->rows[i].id == id) return &pages->rows[i];
  }
  return nullptr;
}

PageDescriptor *CfgFindPageByName(SettingsContext *context, const char *name) {
  if (!name) return nullptr;
  // Without a context the model's built-in page rows are searched, and the returned pointer then
  // points into those constant rows rather than a context's table.
  if (!context) {
    for (const PageDescriptor &page : melv::model::kPageRows) {
      if (std::strcmp(page.name, name) == 0) return const_cast<PageDescriptor *>(&page);
    }
    return nullptr;
  }
  PageTable *pages = Pages(context);
  for (int16_t i = 0; pages && i < pages->count; ++i) {
    // Pages with a null name never match, so strcmp is only called on named rows.
    if (pages->rows[i].name && std::strcmp(pages->rows[i].name, name) == 0) return &pages->rows[i];
  }
  return nullptr;
}

ControlDescriptor *CfgGetPageControl(PageDescriptor *page, int i) {
  // Indices outside the page are rejected: for a controlCount of 3, both i = 3 and i = -1 give
  // null.
  if (!page || !page->controls || i < 0 || i >= page->controlCount) return nullptr;
  return &page->controls[i];
}

ControlDescriptor *CfgFindControlById(SettingsContext *context, PageDescriptor *page, ControlId id) {
  return FindControl(context, page, [id](const ControlDescriptor &c) { return c.id == id; });
}

ControlDescriptor *CfgFindControlByNameIndex(SettingsContext *context, PageDescriptor *page, int16_t nameIndex) {
  return FindControl(context, page, [nameIndex](const ControlDescriptor &c) { return c.nameIndex == nameIndex; });
}

ControlDescriptor *CfgFindControlByName(SettingsContext *context, PageDescriptor *page, const char *name) {
  // The name is first turned into a name index through the shared name table, and an unknown name
  // gives null without any page being searched.
  const NameTableEntry *entry = CfgFindNameEntry(name);
  return entry ? CfgFindControlByNameIndex(context, page, entry->nameIndex) : nullptr;
}

int CfgGetMessageCount(SettingsContext *context) { return Messages(context).count; }

const ConstraintMessage *CfgGetMessageRow(SettingsContext *context, int n) {
  const MessageTable &table = Messages(context);
  // An index outside the table gives null: with 4 messages, n = 4 or n = -1 returns nullptr.
  return n >= 0 && n < table.count ? &table.rows[n] : nullptr;
}

const ConstraintMessage *CfgFindConstraintMessage(SettingsContext *context, int16_t nameIndex) {
  const MessageTable &table = Messages(context);
  for (int16_t i = 0; i < table.count; ++i) {
    // The index is compared as uint16_t, so a negative nameIndex such as -1 matches a row whose
    // stored index is 65535.
    if (table.rows[i].nameIndex == static_cast<uint16_t>(nameIndex)) return &table.rows[i];
  }
  return nullptr;
}

const ConstraintMessage *CfgFindConstraintMessageByName(SettingsContext *context, const char *name) {
  const NameTableEntry *entry = CfgFindNameEntry(name);
  return entry ? CfgFindConstraintMessage(context, entry->nameIndex) : nullptr;
}

// Linear scan of the model's item-control rows; the first row for the item wins, and an unknown id
// gives null.
const ItemControlRow *CfgFindItemControl(uint16_t id) {
  for (const ItemControlRow &row : kItemControlRows) {
    if (row.item == id) return &row;
  }
  return nullptr;
}

// The table has CfgGetItemControlCount() rows, and callers index it within that count.
const ItemControlRow *CfgGetItemControlTable() { return kItemControlRows; }

int CfgGetItemControlCount() { return kItemControlCount; }

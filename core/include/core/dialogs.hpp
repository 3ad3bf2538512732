// Look-ups in the dialog tables: a context's pages and controls, the shared
// constraint messages and the item-control table.
#pragma once

#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/lookup_types.hpp"
#include "core/settings_context.hpp"

// The context's page with that id; null without a context or page table.
// An id known only at run time (a context's current page) comes in as
// static_cast<PageId>.
PageDescriptor *CfgFindPage(SettingsContext *context, PageId id);
// The page with that name (exact compare): the context's, or with a null
// context the template's (read only).
PageDescriptor *CfgFindPageByName(SettingsContext *context, const char *name);
// Control i of a page; null for a null page or i outside 0..count-1.
ControlDescriptor *CfgGetPageControl(PageDescriptor *page, int i);

// The first control with the id, name index or name: in the page when one
// is given, else in all pages of the context in table order.
ControlDescriptor *CfgFindControlById(SettingsContext *context, PageDescriptor *page, ControlId id);
ControlDescriptor *CfgFindControlByNameIndex(SettingsContext *context, PageDescriptor *page, int16_t nameIndex);
ControlDescriptor *CfgFindControlByName(SettingsContext *context, PageDescriptor *page, const char *name);

// Constraint messages of the context (the model's without one).
int CfgGetMessageCount(SettingsContext *context);
const ConstraintMessage *CfgGetMessageRow(SettingsContext *context, int n);
const ConstraintMessage *CfgFindConstraintMessage(SettingsContext *context, int16_t nameIndex);
const ConstraintMessage *CfgFindConstraintMessageByName(SettingsContext *context, const char *name);

// The item-control table: the page and control that show an item.
const ItemControlRow *CfgFindItemControl(uint16_t id);
const ItemControlRow *CfgGetItemControlTable();
int CfgGetItemControlCount();  // 11

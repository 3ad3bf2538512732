// Read-only queries of a context's compiled description: UI nodes by item id
// or keyword id, their kind, value data and current value, and the rule
// records hung on a keyword. Every query answers none (null, 0 or -1 as
// stated) for a context without a description and for anything missing.
//
// Value data is read only in the shape of the node's kind
// (RulNodeValueShape): an image from disk has passed the cache check, which
// tests links and sizes, but not that a list's `current` lies inside it, so
// every walk by index stops at the end of the list.
#pragma once

#include <cstdint>

#include "core/description/records.hpp"
#include "core/settings_context.hpp"

// By item id. The node in the item's header slot; an id without a slot is
// searched in the node list by `itemId`; none for id 0.
DescriptionNode *RulFindItemNode(uint16_t id, SettingsContext *context);
// As RulFindItemNode, except for items 340 and 341 (the custom width and
// length): the node RulSelectItemNode picks with flags 1 while item 1019
// holds 1, which is restored afterwards.
DescriptionNode *RulGetItemNode(uint16_t id, SettingsContext *context);
ExclusiveRecord *RulGetItemExclusive(uint16_t id, SettingsContext *context);
// The node's kind with the flags 0x1000 and 0x2000 cleared, or the whole
// word; 0 without a node.
uint32_t RulGetNodeKind(uint16_t id, SettingsContext *context);
uint32_t RulGetNodeKindWord(uint16_t id, SettingsContext *context);
// RulGetNodeValue of the item's node (image_queries.hpp); 0 without one.
uint32_t RulGetNodeCurrentValue(uint16_t id, SettingsContext *context);
// The node's value data (the first choice of a list); with `current` given
// and a kind with bit 0 set the node's current index is stored there (an
// image from disk may hold one beyond the list: walk, never index). No
// node: null and `current` is left alone.
void *RulGetNodeChoices(uint16_t id, SettingsContext *context, int32_t *current);
// -1 without a node; 0 for Boolean, Numeric and String nodes (and nodes
// without a list); else the number of choices.
int RulCountNodeChoices(uint16_t id, SettingsContext *context);
// -1 when the item has no node or the node no Exclusive record; option 0:
// the record's own first condition; else the first condition of the
// choice's Item rule entry, 1 when the choice has none.
int RulEvalChoiceCondition(uint16_t id, uint32_t option, SettingsContext *context);
// 1 when the item has a node whose kind word is not TypeUnknown alone.
int RulItemHasActiveNode(SettingsContext *context, int unused, uint16_t id);

// By keyword id, descriptor or record.
DescriptionNode *RulFindNodeById(SettingsContext *context, uint16_t keywordId);
DescriptionNode *RulFindNodeByIdEx(SettingsContext *context, uint16_t keywordId);
ExclusiveRecord *RulFindExclusiveById(SettingsContext *context, uint16_t keywordId);
ItemRuleEntry *RulFindChoiceRule(const ExclusiveRecord *record, uint32_t option);
DescriptionNode *RulGetNodeOfDescriptor(SettingsContext *context, int n);
// Flags: bit 0 tests the first condition of option 0, bit 1 the second.
// The slot node when none of the selected tests holds on it; else the first
// base node of the list bound to the item on which none holds; none when
// there is no such node.
DescriptionNode *RulSelectItemNode(uint16_t id, uint32_t flags, SettingsContext *context);
// Records of a linked list (a choice list, say); 0 for none.
int RulCountLinks(const void *first);
// The header's UI resource library name; null without a description.
const char16_t *RulGetUiResDllName(SettingsContext *context);

// The node a dialog control is bound to: the one the UI bound, else the
// node named like the control (the node the UI's binding would store).
DescriptionNode *RulGetControlNode(SettingsContext *context, const ControlDescriptor *control);
// 1 and the numeric range of the control's node, 0 when it has none
// (outputs untouched).
int RulGetControlNodeRange(SettingsContext *context, const ControlDescriptor *control, int32_t *minimum,
                           int32_t *maximum);

// The node of an item for the exported interfaces: through the item-control
// table when the item has a row whose page is a document sheet or carries
// flag 0x20 and whose own condition does not hold, else the item's node.
DescriptionNode *ApiFindItemNode(uint16_t id, SettingsContext *context);

// The node's own first condition; 0 for id 0 or an unknown id.
int CfgEvalNodeCondition(SettingsContext *context, uint32_t id);

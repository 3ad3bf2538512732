// The enabled and marked states of a control from the rules of its node,
// and the tests the incremental page refresh uses to skip controls whose
// state cannot have changed since it was last shown.
//
// A control's state word holds the enabled state last shown in bits 0-1
// and the marked state last shown in bits 2-3. Condition 1 of a node or
// choice is its exclusion (the first judge of its rules), condition 2 its
// mark (the second).
#pragma once

#include <cstdint>

#include "core/description/records.hpp"
#include "core/settings_context.hpp"

// 1 when a condition names an item (a kind-1 cell) written since the last
// commit; 0 for none.
int UisConditionUsesChangedItem(SettingsContext *context, const RpnCell *cells);
// No node: 0. Choice 2478 (EMF spooling): 1 whenever a node is given.
// Else 1 when the node's condition 1 holds or, for list nodes, the
// condition 1 of the choice id.
int UisIsChoiceDisabled(SettingsContext *context, DescriptionNode *node, uint32_t id);
// Feature-module event 3 first: a module that answers fixes the state
// shown, which stands, as it does for a control without a node. Else
// condition 2 of the node, or for list nodes that of the choice with the
// control's id.
int UisGetMarkedState(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
// 1 when the state differs from the one last shown or a condition of the
// kind (node's or any choice's) names a changed item.
int UisMarkedStateMayChange(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
int UisEnabledStateMayChange(SettingsContext *context, ControlDescriptor *control);
// The names the shared settings functions know these tests by.
int UisDisableConditionChanged(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
int UisShowConditionChanged(SettingsContext *context, ControlDescriptor *control);

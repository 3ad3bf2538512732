// Every change a user makes through a control ends here: the value is
// written to the control's item, the rules of the control's node are
// evaluated, and either the node's action runs or the conflict message of
// the firing rule is shown and, by its buttons and the answer, the change
// stands or is taken back. A preset a rule switched to is loaded with it.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// kdmPresetNo's options: 118 no preset, 119 + n slot n.
inline constexpr uint32_t kPresetOptionNone = 118;
inline constexpr uint32_t kPresetOptionFirst = 119;
// UiCommitControlValue writing the value first.
int UiSetControlValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t value);

// Commits a change of the control (write-first 1: the value, an option id,
// is written to its item before the check; 0: the item keeps its value and
// only the check runs) → 1 when the change was refused and taken back, 0
// otherwise (accepted, no rule fired, no node, no page). While a sheet
// applies, the rules are evaluated between a snapshot of the item
// descriptors and its restoration.
int UiCommitControlValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t value,
                         int writeFirst);

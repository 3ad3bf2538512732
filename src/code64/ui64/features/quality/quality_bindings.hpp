// Per-object colour adjustment: while it is on, the user quality dialogs'
// controls are bound to the variant of their setting for the object kind
// being adjusted (text, line graphics or image) instead of the common one,
// and the colour-balance sample shows that kind's balance settings.
#pragma once

#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/settings_context.hpp"

// The item set a binding takes: the common items or one object kind's.
enum class QualityItemSet : int { kCommon = 0, kText = 1, kLine = 2, kImage = 3 };

// One control of the table and the item it has in each set.
struct QualityBindingRow {
  PageId page;
  ControlId control;
  uint16_t items[4];  // by QualityItemSet
};

// The table's rows, ended by a zero row.
const QualityBindingRow *PgGetQualityBindings();

// Every control of the table that the context's pages hold bound to its
// item of the set and that item marked changed; the sample picture's six
// balance items become the set's.
void PgBindQualityItems(SettingsContext *context, QualityItemSet set);
// The intent choice (MVX_IDC_ICM_CHOICE_INTENT), while the adjustment is per object, bound by
// the colour-matching type: the common intent for type 0, the adjusted
// object's for types 1 and 2.
void PgBindIntentChoice(SettingsContext *context);

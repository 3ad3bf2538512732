// Cached item accessors and finisher groups: the settings that the computed
// items, the tray tests and the feed decision read over and over inside the
// rule evaluator. A cached accessor keeps the item's runtime descriptor
// after its first lookup (never the value), so later reads skip the search
// by id.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The item an accessor reads.
uint16_t RulGetAccessorItem(AccessorSlot slot);
// The item's current value (CfgReadItemValue). A filled slot reads through
// its descriptor; an empty one looks the item up by id and keeps what it
// found; an id without descriptor reads 0 and leaves the slot empty. The
// accessors of items 127, 1003 and 408 look up by id every time and keep
// nothing. An unknown slot reads 0.
uint64_t RulReadAccessor(SettingsContext *context, AccessorSlot slot);

// The finisher models the installed options describe.
enum FinisherGroup : uint8_t {
  kGroupFin2000,
  kGroupFin3000,
  kGroupFin1000,
  kGroupFinBF,
  kGroupType14,
  kGroupType15,
  kGroupFinMF,
  kGroupFin2,
  kGroupFin50,
  kGroupFin100,
  kGroup775,
  kGroup730,
  kGroupFin3Dom,
  kGroupFin4Dom,
  kFinisherGroupCount
};

// 1 when one of the group's option bits is set (tested in order, stopping
// at the first set bit), else 0 (also for an unknown group).
int RulIsFinisherGroupPresent(SettingsContext *context, FinisherGroup group);

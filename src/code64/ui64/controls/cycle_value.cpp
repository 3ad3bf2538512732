// Click-to-cycle over a node's allowed choices.
#include "ui64/controls/cycle_value.hpp"

intptr_t UiCycleToNextValue(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t, intptr_t) {
  return 0;
}

// Pending: the user lists' custom-size slots. Until they land every slot is
// empty: no name, no size, no tray and no orientation.
#include "core/pending.hpp"

const FreeSizeSlot *CfgGetFreeSizeSlot(SettingsContext *, int slot) {
  static constexpr FreeSizeSlot kEmpty{};
  return slot >= 0 && slot < kFreeSizeSlotCount ? &kEmpty : nullptr;
}

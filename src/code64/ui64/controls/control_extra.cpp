// Looking up a control's extra record by its tag.
#include "ui64/controls/control_extra.hpp"

#include <cstring>

const void *UiGetControlExtraOfKind(const ControlDescriptor *control, uint16_t extraKind) {
  if (!control || !control->extra) return nullptr;
  uint16_t tag = 0;
  std::memcpy(&tag, control->extra, sizeof tag);  // every record opens with its tag
  return tag == extraKind ? control->extra : nullptr;
}

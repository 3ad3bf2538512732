// Reading the extra data of a control (the records are in
// core/control_extra.hpp): a kind procedure asks for the record of one
// extra kind and gets it only when the control carries that kind.
#pragma once

#include <cstdint>

#include "core/control_extra.hpp"
#include "core/dialog_types.hpp"

// The control's extra record when its first field equals extraKind, else
// null.
const void *UiGetControlExtraOfKind(const ControlDescriptor *control, uint16_t extraKind);

template <class Record>
const Record *UiGetControlExtra(const ControlDescriptor *control) {
  return static_cast<const Record *>(UiGetControlExtraOfKind(control, Record::kKind));
}

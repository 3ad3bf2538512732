// The answer of an entry point whose work is not built yet: after its
// device check (ERROR_INVALID_PARAMETER for a device that is not whole) it
// fails with ERROR_NOT_SUPPORTED, since a page that silently lacked its
// drawing would be a failure reported as success. One file per part of
// the driver in this folder; the work that builds a part replaces its file.
#pragma once

#include "gr64/driver_pdev.hpp"
#include "plat/errors.h"

template <typename Result>
Result GrNotBuilt(const DriverPdev *checked, Result failure) {
  if (checked != nullptr) SetLastError(ERROR_NOT_SUPPORTED);
  return failure;
}

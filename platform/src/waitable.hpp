// The objects WaitForSingleObject can wait on, each kind with its wait.
#pragma once

#include "plat/types.h"

namespace plat {

// Waits on the object of a mutex handle: WAIT_OBJECT_0, WAIT_ABANDONED,
// WAIT_TIMEOUT or WAIT_FAILED (last error set).
DWORD wait_mutex(void *handle_object, DWORD milliseconds);

}  // namespace plat

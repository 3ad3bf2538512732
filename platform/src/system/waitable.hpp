// The objects WaitForSingleObject can wait on, each kind with its wait.
#pragma once

#include "plat/types.h"

namespace plat {

// Waits on the object of a mutex handle: WAIT_OBJECT_0, WAIT_ABANDONED,
// WAIT_TIMEOUT or WAIT_FAILED (last error set).
DWORD wait_mutex(void *handle_object, DWORD milliseconds);
// Waits for the process of a process or thread handle to end.
DWORD wait_process(void *handle_object, DWORD milliseconds);
// Forgets the starts PlatTestStartedProcess reports.
void forget_started_processes();

}  // namespace plat

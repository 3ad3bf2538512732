// WaitForSingleObject: one row per kind of handle that can be waited on.
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/sync.h"
#include "waitable.hpp"

namespace {

struct Waitable {
  PlatHandleKind kind;
  DWORD (*wait)(void *handle_object, DWORD milliseconds);
};

// Thread handles use wait_process too: CreateProcessW gives the thread handle a ProcessRef to the
// same state as the process handle, so waiting on either waits for the child to end.
constexpr Waitable kWaitables[] = {
    {PLAT_HANDLE_MUTEX, plat::wait_mutex},
    {PLAT_HANDLE_PROCESS, plat::wait_process},
    {PLAT_HANDLE_THREAD, plat::wait_process},
};

}  // namespace

extern "C" {

PLATAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  const PlatHandleKind kind = PlatHandleKindOf(hHandle);
  for (const Waitable &row : kWaitables) {
    if (row.kind != kind) continue;
    void *object = PlatHandleObject(hHandle, kind);
    return object != nullptr ? row.wait(object, dwMilliseconds) : WAIT_FAILED;
  }
  // Reached only when no row has the handle's kind.
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

}  // extern "C"

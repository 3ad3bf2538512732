// The thread's last error.
#include "plat/errors.h"

namespace {
// Each thread has its own copy, zero until that thread sets it.
thread_local DWORD last_error = 0;
}

extern "C" {
PLATAPI DWORD WINAPI GetLastError(void) { return last_error; }
PLATAPI void WINAPI SetLastError(DWORD dwErrCode) { last_error = dwErrCode; }
}

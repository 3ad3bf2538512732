// The named mutex held by the set-up for a scope. The mutex is recursive
// for its thread, so a step inside may take it again; every wait is paired
// with one release. A holder killed while holding it abandons it, and the
// next waiter owns it all the same.
#pragma once

#include "core/system_services.hpp"

class SetupMutexHold {
 public:
  SetupMutexHold() { CfgLockTseMutex(nullptr); }
  ~SetupMutexHold() { CfgUnlockTseMutex(nullptr); }
  SetupMutexHold(const SetupMutexHold &) = delete;
  SetupMutexHold &operator=(const SetupMutexHold &) = delete;
};

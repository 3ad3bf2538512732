// The user code of the user-code ini: switched off in this build, so
// nothing is read or applied.
#include "core/persistence/user_code.hpp"

int PerIsUserCodeApplied() { return 0; }

int PerApplyUserCode(SettingsContext *) {
  // The user code reaches the job through the job-control companion
  // instead; the ini's code is never applied here.
  return 1;
}

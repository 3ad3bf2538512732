// Work-area state of melvui's batch install: what the batch-install ini
// preset during one install set-up, so that a later default settings file
// does not override it.
#pragma once

#include <cstdint>

struct BatchInstallState {
  uint8_t authenticationMask;  // kBatchAuth* bits of the last batch presets
  int32_t userCodeMark;        // 1 when "SetUserCode" decided the user code
  char16_t iniPath[260];       // the batch-install ini's path
};

// Which driver library the settings library is linked into. The three
// libraries differ in a few steps (melvui's set-up step when a context opens
// and its common extension block of the device mode; melvgr's own buffer
// construction and stored-settings step); each library sets its variant when
// it attaches, so one compiled core, and one test program, holds them all.
#pragma once

#include <cstdint>

enum class CoreVariant : uint32_t {
  Exc = 0,  // melvexc, and programs that link the settings library alone
  Ui = 1,   // melvui
  Gr = 2,   // melvgr
};

void CfgSetBuildVariant(CoreVariant variant);
CoreVariant CfgGetBuildVariant();

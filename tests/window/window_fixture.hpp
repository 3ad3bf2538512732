// What the window tests share: a fresh scripted user, the test dialogs'
// resource library under a platform name, and clean-up of left windows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>

#include "fresh_root.hpp"
#include "plat/commctrl.h"
#include "plat/commdlg.h"
#include "plat/compstui.h"
#include "plat/controls.h"
#include "plat/uxtheme.h"
#include "plat/dialog.h"
#include "plat/platform.h"
#include "plat/testing.h"
#include "plat/user_script.h"
#include "plat/window.h"

namespace melv::test {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The library of tests/window/resources/dialogs.mrc.
  HMODULE dialogs() const { return dialogs_; }
  // A plain top-level window of a class registered for the test.
  HWND plain_window(WNDPROC proc = DefWindowProcW, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE);

 private:
  HMODULE dialogs_ = nullptr;
};

// Messages a procedure saw, for order checks.
struct Seen {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

std::u16string window_text(HWND window);

}  // namespace melv::test

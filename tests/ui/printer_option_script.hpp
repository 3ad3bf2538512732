// The scripted user on the printer-option page, as a sub-dialog or as the
// first page of the printer properties: steps queued one after the other
// (a click on a list entry needs the entry's place, known only once the
// page shows it), and clicks on the entry or row carrying an option id.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/user_script.h"

namespace melv::test {

// A control of the active dialog, or of the active sheet's current page.
inline HWND OptionPageControl(int id) {
  HWND active = GetActiveWindow();
  if (HWND control = GetDlgItem(active, id)) return control;
  HWND page = reinterpret_cast<HWND>(SendMessageW(active, PSM_GETCURRENTPAGEHWND, 0, 0));
  return page ? GetDlgItem(page, id) : nullptr;
}

// Where a person points to reach the list entry (list box) or row (list
// view) carrying an option id, scrolled into view; nullopt without one.
inline std::optional<POINT> OptionEntryPoint(int id, uint32_t option) {
  HWND control = OptionPageControl(id);
  RECT rect{};
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = static_cast<LPARAM>(option);
  char16_t kind[32] = {};
  GetClassNameW(control, kind, 32);
  if (std::u16string(kind) == WC_LISTVIEWW) {
    const auto row = static_cast<int>(
        SendMessageW(control, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    if (row < 0) return std::nullopt;
    SendMessageW(control, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    rect.left = LVIR_BOUNDS;
    SendMessageW(control, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
    return POINT{rect.left + 8, (rect.top + rect.bottom) / 2};
  }
  const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (static_cast<uint32_t>(SendMessageW(control, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) != option) continue;
    SendMessageW(control, LB_SETTOPINDEX, static_cast<WPARAM>(i), 0);
    SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect));
    return POINT{rect.left + 8, (rect.top + rect.bottom) / 2};
  }
  return std::nullopt;
}

inline void ClickOptionEntry(int id, uint32_t option) {
  const std::optional<POINT> point = OptionEntryPoint(id, option);
  ASSERT_TRUE(point.has_value()) << "no entry " << option;
  PlatUserClickAt(id, point->x, point->y, 0);
}

// The active window as it stands, kept for review under the pictures
// folder (a callback step; data is the file name).
inline void KeepPicture(void *data) {
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  const std::string png = std::string(MELV_UI_PICTURE_OUTPUT) + "/" + static_cast<const char *>(data);
  PlatWindowWritePicture(GetActiveWindow(), png.c_str());
}

// Steps that each queue their scripted input once the step before has run.
struct StepScript {
  std::vector<std::function<void()>> steps;
  size_t next = 0;
};

inline void RunNextScriptStep(void *data) {
  auto *script = static_cast<StepScript *>(data);
  if (script->next >= script->steps.size()) return;
  script->steps[script->next++]();
  PlatUserCall(RunNextScriptStep, script);
}

}  // namespace melv::test

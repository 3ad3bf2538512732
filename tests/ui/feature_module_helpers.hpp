// What the feature-module tests share: the context's row of a module given
// melvui's callbacks, as melvui's module table gives them, and a page window
// that hands its controls' owner drawing to a module while it is in place.
#pragma once

#include <cstdint>

#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/feature_modules.hpp"
#include "plat/window.h"
#include "ui64/services/controls/control_services.hpp"

namespace melv::test {

using ModuleCommand = uint32_t (*)(SettingsContext *, uint16_t, void *);
using ModuleEvent = uint32_t (*)(SettingsContext *, uint32_t, void *, void *);

// The module whose event slot is the settings library's engineEvent takes
// the given callbacks (a null one keeps the library's) → false when the
// context has no such module.
inline bool UseUiModule(SettingsContext *context, ModuleEvent engineEvent, ModuleCommand command,
                        UisModuleControlCallback control, ModuleEvent event = nullptr) {
  FeatureModuleVector *modules = context && context->work ? context->work->context.featureModules : nullptr;
  for (int64_t i = 0; modules && i < modules->count; ++i) {
    FeatureModule &module = modules->records[i];
    if (module.event != engineEvent) continue;
    if (command) module.command = command;
    if (control) module.control = reinterpret_cast<void *>(control);
    if (event) module.event = event;
    return true;
  }
  return false;
}

// The stamps module (its event slot is shared, so it is found by its
// command) takes melvui's control and event callbacks.
inline void UseStampsModule(SettingsContext *context, UisModuleControlCallback control, ModuleEvent event) {
  FeatureModuleVector *modules = context && context->work ? context->work->context.featureModules : nullptr;
  for (int64_t i = 0; modules && i < modules->count; ++i) {
    FeatureModule &module = modules->records[i];
    if (module.command != RulStampsOnCommand) continue;
    module.control = reinterpret_cast<void *>(control);
    module.event = event;
  }
}

// While it lives, the window's WM_DRAWITEM goes to the module's control
// callback for the page's control of that id, as the page procedure hands
// it on; one at a time.
class DrawingPage {
 public:
  DrawingPage(HWND window, SettingsContext *context, PageDescriptor *page, UisModuleControlCallback callback)
      : window_(window) {
    context_ = context;
    page_ = page;
    callback_ = callback;
    previous_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  }
  ~DrawingPage() {
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    page_ = nullptr;
  }
  DrawingPage(const DrawingPage &) = delete;
  DrawingPage &operator=(const DrawingPage &) = delete;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWITEM && page_) {
      ControlDescriptor *control = CfgFindControlById(context_, page_, static_cast<ControlId>(wParam));
      if (control && callback_(context_, page_, control, message, wParam, lParam, nullptr)) return TRUE;
    }
    return CallWindowProcW(previous_, window, message, wParam, lParam);
  }

  HWND window_;
  static inline WNDPROC previous_ = nullptr;
  static inline SettingsContext *context_ = nullptr;
  static inline PageDescriptor *page_ = nullptr;
  static inline UisModuleControlCallback callback_ = nullptr;
};

}  // namespace melv::test

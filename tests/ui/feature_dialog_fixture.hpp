// What the tests of melvui's feature dialogs share: a context whose copy
// of a feature module takes melvui's callbacks (the recording module stays
// in front), and the real dialogs of the resource library run as
// sub-dialogs over the model's page table, with pictures of them kept for
// review.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/feature_module_table.hpp"
#include "core/feature_modules.hpp"
#include "plat/dialog.h"
#include "plat/user_script.h"
#include "ui64/entry/module_table.hpp"
#include "ui64/pending/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui_settings_fixture.hpp"

namespace melv::test {

// The context's record of feature module `row` (found by the settings
// engine's event callback) gets melvui's command, control and event
// callbacks where melvui's module table has them.
inline void UseUiFeatureModule(SettingsContext *context, int row) {
  int engineCount = 0, uiCount = 0;
  const FeatureModule *engine = RulGetFeatureModules(&engineCount);
  const FeatureModule *ui = UiGetFeatureModules(&uiCount);
  ASSERT_TRUE(engine && ui && row < engineCount && row < uiCount);
  FeatureModuleVector *modules = context->work->context.featureModules;
  ASSERT_NE(modules, nullptr);
  for (int64_t i = 0; i < modules->count; ++i) {
    FeatureModule &module = modules->records[i];
    if (module.event != engine[row].event) continue;
    module.command = ui[row].command;
    module.control = ui[row].control;
    module.event = ui[row].event;
    return;
  }
  FAIL() << "no feature module " << row;
}

// A picture of the dialog in front, named by data, for review.
inline void KeepDialogPicture(void *data) {
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  const std::string png = std::string(MELV_UI_PICTURE_OUTPUT) + "/" + static_cast<const char *>(data);
  PlatWindowWritePicture(GetActiveWindow(), png.c_str());
}

class FeatureDialogFixture : public UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    const UiHooks hooks = UiLibraryHooks();
    UiSetHooks(&hooks);
    parent_ = CreateWindowExW(0, u"STATIC", u"sheet", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    UiSetHooks(nullptr);
    UiReleasePageResources(ctx_);
    UiSettingsFixture::TearDown();
  }
  // The page as a modal sub-dialog of the sheet → how it ended.
  int run(uint16_t page) { return UiRunSubDialog(ctx_, kSubDialogSingle, page, parent_); }

  HWND parent_ = nullptr;
};

}  // namespace melv::test

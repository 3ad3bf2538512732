// What the tests of the UI's settings services share: the settings-file
// fixture's context with the library in its UI build (melvui's hooks set
// as at its attach, the recording module in front), the English resource
// library installed, and the message boxes the window layer recorded.
#pragma once

#include <string>
#include <vector>

#include "companions.hpp"
#include "core/build_variant.hpp"
#include "core/driver_folder.hpp"
#include "core/string_resources.hpp"
#include "plat/user_script.h"
#include "settings_file_fixture.hpp"
#include "ui64/services/settings/settings_transfer.hpp"

namespace melv::test {

class UiSettingsFixture : public SettingsFileFixture {
 protected:
  void SetUp() override {
    SettingsFileFixture::SetUp();
    CfgSetBuildVariant(CoreVariant::Ui);
    CoreHooks hooks = UiCoreHooks();
    hooks.getFeatureModules = EventRecorder::Modules;
    CfgSetHooks(&hooks);
    install_module(CfgGetResourceDllPath(ctx_), MELV_UI_RESOURCES_US);
    PlatUserReset();
  }
  void TearDown() override {
    PlatUserReset();
    SettingsFileFixture::TearDown();
  }

  static std::vector<PlatMessageBoxRecord> boxes() {
    std::vector<PlatMessageBoxRecord> list(static_cast<size_t>(PlatUserMessageBoxCount()));
    for (size_t i = 0; i < list.size(); ++i) PlatUserMessageBox(static_cast<LONG>(i), &list[i]);
    return list;
  }
  static std::u16string text_of(const PlatMessageBoxRecord &box) { return std::u16string(box.text); }
  // The texts of the boxes shown, in order.
  static std::vector<std::u16string> shown_texts() {
    std::vector<std::u16string> texts;
    for (const PlatMessageBoxRecord &box : boxes()) texts.emplace_back(box.text);
    return texts;
  }
  // A string of the installed resource library, unformatted.
  std::u16string string(uint16_t id) {
    char16_t text[512] = {};
    CfgLoadString(ctx_, id, text, 512, 0);
    return text;
  }
  // The same string formatted as a message box shows it.
  std::u16string shown_string(uint16_t id) {
    char16_t text[512] = {};
    CfgLoadString(ctx_, id, text, 512, 1);
    return text;
  }
};

}  // namespace melv::test

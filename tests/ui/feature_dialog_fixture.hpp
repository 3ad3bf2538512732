// What the tests of melvui's feature dialogs share: the real dialogs of the
// resource library run as sub-dialogs over the model's page table, with
// pictures of them kept for review.
#pragma once

#include <filesystem>
#include <string>

#include "plat/dialog.h"
#include "plat/user_script.h"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui_settings_fixture.hpp"

namespace melv::test {

// A scripted step's request to read a control of the active dialog: its
// text (up to 63 characters) goes into *shown.
struct Read {
  uint16_t control;
  std::u16string *shown;
};

inline void ReadField(void *data) {
  auto *read = static_cast<Read *>(data);
  char16_t text[64] = {};
  GetWindowTextW(GetDlgItem(GetActiveWindow(), read->control), text, 64);
  *read->shown = text;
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
  int run(PageId page) { return UiRunSubDialog(ctx_, kSubDialogSingle, page, parent_); }

  HWND parent_ = nullptr;
};

}  // namespace melv::test

// The save-preset dialog as the UI shows it: the resource library's page
// 1032 run as a sub-dialog by the runner, the scripted user typing names
// and pressing OK; which names keep the dialog open, what item 37 holds
// afterwards, and pictures of the filled dialog kept for review.
#include <gtest/gtest.h>

#include <string>

#include "core/dialog_ids.hpp"
#include "core/feature_module_table.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "feature_dialog_fixture.hpp"
#include "ui64/features/presets/preset_module.hpp"
#include "ui64/features/presets/preset_pages.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

// Runs as a scripted step while the dialog is up, so the active window is the dialog. It copies
// the name edit's text, at most 63 characters plus the terminator, into the std::u16string that
// data points to.
void ReadName(void *data) {
  char16_t text[64] = {};
  GetDlgItemTextW(GetActiveWindow(), ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME, text, 64);
  *static_cast<std::u16string *>(data) = text;
}

// Gives module 1 the preset page's callbacks and writes a two-entry list: "Default" in slot 0,
// whose file is marked Readonly=1, and "Office" in slot 1.
class SavePresetPage : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    FeatureModuleVector *modules = ctx_->work->context.featureModules;
    ASSERT_NE(modules, nullptr);
    // records[0] holds the recorder, so module 1 sits at records[1].
    ASSERT_EQ(modules->count, kFeatureModuleCount + 1);  // the recorder first
    modules->records[1].control = reinterpret_cast<void *>(PgPresetOnControl);
    modules->records[1].event = PgPresetOnEvent;
    RulClearPresetList(ctx_);
    const char16_t *names[] = {u"Default", u"Office"};
    for (int n = 0; n < 2; ++n) {
      const std::u16string path = file(n == 0 ? u"default.nsd" : u"office.nsd");
      ASSERT_TRUE(put_file(path.c_str(), "[" + printer() + "]\r\n" + (n == 0 ? "Readonly=1\r\n" : "")));
      RulAppendPresetListEntry(ctx_, path.c_str(), names[n], u"");
    }
  }
  // Loads string resource id through the context into a 512-character buffer, to compare with what
  // the dialog showed.
  std::u16string string(uint16_t id) {
    char16_t text[512] = {};
    CfgLoadString(ctx_, id, text, 512, 1);
    return text;
  }
};

// The user steps are only queued here; run() plays them in order while page 1032 is open. "Office"
// is already listed, so the first OK asks a question. It is answered No, which leaves the dialog
// open for the second name.
TEST_F(SavePresetPage, AReplacedPresetIsAskedForAndANewNameSaved) {
  CfgSetItemOption(ctx_, item::kdmPresetNo, 118);
  set_text(item::wdmPresetName, u"Office");
  std::u16string proposed;
  PlatUserCall(ReadName, &proposed);
  PlatUserTypeInto(ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME, u"Office");
  PlatUserClick(IDOK, 0);
  PlatUserAnswer(IDNO);
  PlatUserCall(KeepDialogPicture, const_cast<char *>("save_preset_dialog_kept.png"));
  PlatUserTypeInto(ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME, u"Letters");
  PlatUserClick(IDOK, 0);
  // IDOK comes back only after the second OK, for "Letters", closes the dialog.
  EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_SAVE_PRESET), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  // With option 118 and the loaded name "Office" listed, the proposal is string 564 followed by
  // "Office".
  EXPECT_EQ(proposed, string(564) + u"Office");
  ASSERT_EQ(PlatUserMessageBoxCount(), 1);
  EXPECT_EQ(text_of(boxes()[0]), string(10032));
  EXPECT_EQ(CfgGetItemOption(ctx_, item::kdmPresetNo), 118u) << "a new entry to come";
  char16_t name[64] = {};
  CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmPresetName), name);
  EXPECT_EQ(std::u16string(name), u"Letters");
}

// With option 120, "Office" in slot 1 is in force. Typing "Default" is refused with a single box
// and no question, so no answer is queued. The later name "Office 2" keeps option 120.
TEST_F(SavePresetPage, ThePresetInForceIsSavedUnderItsNewName) {
  CfgSetItemOption(ctx_, item::kdmPresetNo, 120);
  set_text(item::wdmPresetName, u"Unsaved");
  PlatUserTypeInto(ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME, u"Default");
  PlatUserClick(IDOK, 0);
  PlatUserCall(KeepDialogPicture, const_cast<char *>("save_preset_dialog_refused.png"));
  PlatUserTypeInto(ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME, u"Office 2");
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_SAVE_PRESET), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  ASSERT_EQ(PlatUserMessageBoxCount(), 1);
  EXPECT_EQ(text_of(boxes()[0]), string(10052));
  EXPECT_EQ(CfgGetItemOption(ctx_, item::kdmPresetNo), 120u);
}

}  // namespace
}  // namespace melv::test

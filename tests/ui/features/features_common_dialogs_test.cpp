// The common pages' dialogs driven by the scripted user: the job-merge name
// check of the print-type dialog, the disk limit, the version dialogs'
// stand-in version and the network key typed twice on the advanced page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "feature_dialog_fixture.hpp"
#include "feature_module_helpers.hpp"
#include "file_helpers.hpp"
#include "plat/commctrl.h"
#include "plat/profile.h"
#include "plat/version.h"
#include "ui64/features/common/common_module.hpp"

namespace melv::test {
namespace {
namespace features_common_dialogs_test {

namespace item = melv::item;

constexpr ControlId kNetworkKeyAgain = ControlId::MVX_IDC_NETWORK_KEY_EDIT_KEY;
constexpr uint32_t kNetworkKeyEntered = 0x400000;
constexpr uint32_t kPrintTypePasswordEdited = 0x8000000;

// Fills a 260-character buffer and ignores the return value, so a failed call yields an empty
// string and every path built from it starts at the root.
std::u16string WindowsFolder() {
  char16_t folder[260] = {};
  GetWindowsDirectoryW(folder, 260);
  return folder;
}

class CommonDialogsTest : public FeatureDialogFixture {
 protected:
  // The common module's handlers are installed before each test. An ASSERT in SetUp stops the test
  // before its body runs if the module cannot be used.
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    ASSERT_TRUE(UseUiModule(ctx_, RulCommonPagesOnEvent, PgCommonOnCommand, PgCommonOnControl, PgCommonOnEvent));
  }
  std::u16string text(uint16_t id) {
    char16_t stored[64] = {};
    // Copies the item's text into a 64-character buffer, so longer texts are not expected here.
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, id), stored);
    return stored;
  }
  void printer_ini(const char16_t *key, const char16_t *value) {
    // Writes under the fixture printer's section of the printer ini. A null value deletes the key,
    // which lets a case fall back to the dialog's default.
    WritePrivateProfileStringW(kFixturePrinter, key, value, CfgGetPrinterIniPath(ctx_));
  }
};

TEST_F(CommonDialogsTest, JobMergeNamesThatAreRefusedKeepThePrintTypeDialogOpen) {
  const std::u16string windows = WindowsFolder();
  // Both Temp and Temp\Nmp are accepted if they already exist, so reruns do not fail on them.
  ASSERT_TRUE(CreateDirectoryW((windows + u"\\Temp").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDirectoryW((windows + u"\\Temp\\Nmp").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  // With the default folder and extension, a job named "taken" collides with this file. Case four
  // expects message 10050 for exactly that.
  ASSERT_TRUE(put_file((windows + u"\\Temp\\Nmp\\taken.nmp").c_str(), "job"));
  // Keeps the drive letter and colon, e.g. "C:" from "C:\Windows".
  const std::u16string drive = windows.substr(0, 2);
  const std::u16string mergeFolder = drive + u"\\merge";
  ASSERT_TRUE(CreateDirectoryW(mergeFolder.c_str(), nullptr));
  // This file is found only when the extension "job" is configured. Case seven, with the default
  // extension, expects no message.
  ASSERT_TRUE(put_file((drive + u"\\merge\\kept.job").c_str(), "job"));

  struct Case {
    const char *name;
    const char16_t *folder;     // DrvDefJobMergePath, null: the default
    const char16_t *extension;  // DrvDefJobMergeFileExt, null: the default
    const char16_t *typed;
    uint16_t message;  // 0: accepted
    bool passwordEdited = false;
  };
  const std::vector<Case> cases = {
      {"a semicolon", nullptr, nullptr, u"a;b", 10051},
      {"a path separator", nullptr, nullptr, u"x\\taken", 10051},
      {"a comma", nullptr, nullptr, u"a,b", 10051},
      {"a file of the name in the default folder", nullptr, nullptr, u"taken", 10050},
      {"a new name", nullptr, nullptr, u"fresh", 0},
      {"the Windows drive of the ini's folder, its extension", u"<OSDRIVE>\\merge", u"job", u"kept", 10050},
      {"the default extension is not looked for elsewhere", u"<OSDRIVE>\\merge", nullptr, u"kept", 0},
      {"a folder used as it stands", mergeFolder.c_str(), u"job", u"kept", 10050},
      {"an empty name is not checked", nullptr, nullptr, u"", 0},
      {"checked after an edited, empty password", nullptr, nullptr, u"a;b", 10051, true},
  };
  // Each case rewrites both ini keys, so a folder or extension from the previous case never leaks
  // into the next one.
  for (const Case &c : cases) {
    printer_ini(u"DrvDefJobMergePath", c.folder);
    printer_ini(u"DrvDefJobMergeFileExt", c.extension);
    set(item::kdmPrnMethod, 5);
    // Requests the update bit before the run. The last case then checks that the name is still
    // refused after an edited, empty password.
    if (c.passwordEdited) CfgRequestUpdate(ctx_, kPrintTypePasswordEdited);
    // Clears the previous case's script and shown texts before the new steps are queued.
    PlatUserReset();
    PlatUserTypeInto(ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME, c.typed);
    // Only the separator cases (message 10051) keep a picture of the dialog.
    if (c.message == 10051) PlatUserCall(KeepDialogPicture, const_cast<char *>("common_job_merge_dialog.png"));
    PlatUserClick(IDOK, 0);
    // A refused name shows a message and leaves the dialog open. Cancel is then the only way out,
    // so refused cases end with IDCANCEL and accepted ones with IDOK.
    if (c.message) PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_PRINTTYPE), c.message ? IDCANCEL : IDOK) << c.name;
    EXPECT_EQ(PlatUserFailedSteps(), 0) << c.name;
    // Exactly one message is expected for a refusal and none for an accepted name. An empty name
    // is accepted without any check.
    const std::vector<std::u16string> shown = shown_texts();
    if (c.message) {
      ASSERT_EQ(shown.size(), 1u) << c.name;
      EXPECT_EQ(shown[0], string(c.message)) << c.name;
    } else {
      EXPECT_TRUE(shown.empty()) << c.name;
    }
  }
}

TEST_F(CommonDialogsTest, NoDiskLimitKeepsTheDialogOpenAndAChosenOneIsStored) {
  set(item::kdmDiskSpace, 0xFFFFFFFFu);
  PlatUserClick(IDOK, 0);
  PlatUserTypeInto(ControlId::MVX_IDC_DISKLIMIT_EDIT_LIMIT, u"500");
  PlatUserCall(KeepDialogPicture, const_cast<char *>("common_disk_limit_dialog.png"));
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_DISKLIMIT), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  // DiskLimit is read back as raw bytes: four bytes holding 500 in native order.
  const std::vector<uint8_t> limit = stored(u"DiskLimit");
  ASSERT_EQ(limit.size(), 4u);
  uint32_t value = 0;
  std::memcpy(&value, limit.data(), 4);
  EXPECT_EQ(value, 500u);

  PlatUserReset();
  set(item::kdmDiskSpace, 0xFFFFFFFFu);
  // Presets DiskLimit to 7. The refused OK followed by Cancel must leave those four bytes
  // untouched.
  store_word(u"DiskLimit", 7);
  PlatUserClick(IDOK, 0);
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_DISKLIMIT), IDCANCEL) << "OK without a limit does not end the dialog";
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(stored(u"DiskLimit"), (std::vector<uint8_t>{7, 0, 0, 0})) << "nothing written without a limit";
}

TEST_F(CommonDialogsTest, VersionDialogsShowTheStandInAndGiveTheRealVersionBack) {
  struct Case {
    const char *name;
    PageId page;
    const char16_t *standIn;  // "DummyVersion", null: none
    int ending;
    std::u16string shown;
  };
  const std::vector<Case> cases = {
      {"stand-in shown, OK", PageId::MVX_IDD_DIALOG_VERSION, u"9.99", IDOK, u"9.99"},
      {"stand-in shown, Cancel", PageId::MVX_IDD_DIALOG_VERSION, u"9.99", IDCANCEL, u"9.99"},
      {"no stand-in", PageId::MVX_IDD_DIALOG_VERSION, nullptr, IDOK, u"1.00"},
      {"a stand-in is cut to 8 characters", PageId::MVX_IDD_DIALOG_VERSION, u"123456789", IDOK, u"12345678"},
      {"the second version dialog", PageId::MVX_IDD_DIALOG_VERSION2, u"2.50", IDOK, u"2.50"},
  };
  for (const Case &c : cases) {
    // Sets or deletes DummyVersion in the "common" section of the driver ini. A null value deletes
    // it, so the dialog shows the item's own version.
    WritePrivateProfileStringW(u"common", u"DummyVersion", c.standIn, CfgGetDriverIniPath(ctx_));
    set_text(item::wdmDriverVersion, u"1.00");
    PlatUserReset();
    std::u16string shown;
    // ReadField copies the version field's text into shown while the dialog is open, before the
    // closing click runs.
    Read read{ControlId::MVX_IDC_VERSION_EDIT_DRIVER_VERSION, &shown};
    PlatUserCall(ReadField, &read);
    if (c.page == PageId::MVX_IDD_DIALOG_VERSION2)
      PlatUserCall(KeepDialogPicture, const_cast<char *>("common_version2_dialog.png"));
    PlatUserClick(c.ending, 0);
    EXPECT_EQ(run(c.page), c.ending) << c.name;
    EXPECT_EQ(PlatUserFailedSteps(), 0) << c.name;
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(text(item::wdmDriverVersion), u"1.00") << c.name;
  }
  // Removes DummyVersion so later tests see the driver ini without it.
  WritePrivateProfileStringW(u"common", u"DummyVersion", nullptr, CfgGetDriverIniPath(ctx_));
}

TEST_F(CommonDialogsTest, TheNetworkKeyTypedAgainMustAgreeBeforeTheApply) {
  PageDescriptor *advanced = CfgFindPage(ctx_, PageId::MVX_IDD_ADVANCED);
  ASSERT_NE(advanced, nullptr);
  ControlDescriptor *keyField = CfgFindControlById(ctx_, advanced, ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY);
  ASSERT_NE(keyField, nullptr);
  struct Case {
    const char *name;
    bool entered;        // the key field got the focus
    const char16_t *key;
    const char16_t *typedAgain;  // null: no second dialog
    int ending;
    bool refused;
    bool differs;
  };
  const std::vector<Case> cases = {
      {"the same key", true, u"key1", u"key1", IDOK, false, false},
      {"a different key", true, u"key1", u"key2", IDOK, true, true},
      {"the second entry cancelled", true, u"key1", u"key1", IDCANCEL, true, false},
      {"an empty key is not asked again", true, u"", nullptr, 0, false, false},
      {"the field never entered", false, u"key1", nullptr, 0, false, false},
  };
  for (const Case &c : cases) {
    set(item::kdmPrnFuncAuthenticationMode, 1);
    set(item::kdmPrnFuncAuthenticationSecureMode, 1);
    // Both authentication modes are set to 1 for every case, so only the key and focus vary.
    set_text(item::wdmAuthenticationNetworkKey, c.key);
    // Clears the entered bit so that only the WM_SETFOCUS below can set it.
    CfgClearPendingUpdates(ctx_, kNetworkKeyEntered);
    // Focus on the key field marks it as entered. Without it, the apply asks nothing again even
    // with a non-empty key.
    if (c.entered) PgCommonOnControl(ctx_, advanced, keyField, WM_SETFOCUS, 0, 0, nullptr);
    PlatUserReset();
    if (c.typedAgain) {
      PlatUserTypeInto(kNetworkKeyAgain, c.typedAgain);
      if (c.differs) PlatUserCall(KeepDialogPicture, const_cast<char *>("common_network_key_dialog.png"));
      PlatUserClick(c.ending, 0);
    }
    PSHNOTIFY apply{};
    apply.hdr.code = PSN_APPLY;
    // The apply answers 1 to refuse and 0 to accept. The key item is emptied on a refusal, whether
    // the keys differ or the second entry is cancelled.
    const intptr_t answer =
        PgCommonOnControl(ctx_, advanced, nullptr, WM_NOTIFY, 0, reinterpret_cast<intptr_t>(&apply), nullptr);
    EXPECT_EQ(PlatUserPendingSteps(), 0) << c.name;
    EXPECT_EQ(PlatUserFailedSteps(), 0) << c.name;
    EXPECT_EQ(answer, c.refused ? 1 : 0) << c.name;
    EXPECT_EQ(text(item::wdmAuthenticationNetworkKey), c.refused ? u"" : c.key) << c.name;
    const std::vector<std::u16string> shown = shown_texts();
    // Message 12014 is shown only when the keys differ. A cancelled second entry is refused
    // without any message.
    EXPECT_EQ(shown, c.differs ? std::vector<std::u16string>{string(12014)} : std::vector<std::u16string>{})
        << c.name;
    // After a refusal the entered bit stays set. After an accepted or unasked apply it is clear.
    EXPECT_EQ((CfgGetPendingUpdates(ctx_) & kNetworkKeyEntered) != 0, c.refused) << c.name;
  }
}

TEST_F(CommonDialogsTest, TheAuthenticationPasswordTypedAgainMustAgreeBeforeTheDialogCloses) {
  constexpr ControlId kPasswordAgain = ControlId::MVX_IDC_ATPASSWORD_EDIT_PASSWORD;
  struct Case {
    const char *name;
    uint64_t authentication;  // item 10354
    const char16_t *password;
    const char16_t *typedAgain;  // null: no second dialog
    int ending;
    bool keptOpen;  // with the password field emptied
    bool differs;
    const char16_t *kept;  // the password item once the dialog closed with OK
  };
  const std::vector<Case> cases = {
      {"the same password", 1, u"pw1", u"pw1", IDOK, false, false, u"pw1"},
      {"a different password", 1, u"pw1", u"pw2", IDOK, true, true, nullptr},
      {"the second entry cancelled", 1, u"pw1", u"pw1", IDCANCEL, true, false, nullptr},
      {"an empty password is not asked again", 1, u"", nullptr, 0, false, false, u""},
      {"authentication off: nothing asked, nothing kept", 0, u"pw1", nullptr, 0, false, false, u""},
  };
  for (const Case &c : cases) {
    set(item::kdmPrnFuncAuthenticationMode, c.authentication);
    set_text(item::wdmAuthenticationPassword, c.password);
    PlatUserReset();
    // The first OK is what opens the second password dialog when authentication is on and the
    // password is not empty.
    PlatUserClick(IDOK, 0);
    if (c.typedAgain) {
      PlatUserTypeInto(kPasswordAgain, c.typedAgain);
      if (c.differs) PlatUserCall(KeepDialogPicture, const_cast<char *>("common_authentication_password_dialog.png"));
      PlatUserClick(c.ending, 0);
    }
    std::u16string field = u"<not read>";
    Read read{ControlId::MVX_IDC_AUTHENTICATION_EDIT_PASSWORD, &field};
    if (c.keptOpen) {
      // After a refusal the password field is read, expected to be empty, and the dialog is then
      // closed with Cancel.
      PlatUserCall(ReadField, &read);
      PlatUserClick(IDCANCEL, 0);
    }
    EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_AUTHENTICATION), c.keptOpen ? IDCANCEL : IDOK) << c.name;
    EXPECT_EQ(PlatUserFailedSteps(), 0) << c.name;
    EXPECT_EQ(PlatUserPendingSteps(), 0) << c.name;
    if (c.keptOpen) {
      EXPECT_EQ(field, u"") << c.name;
    } else {
      // With authentication off, the password item ends empty even though it was set to "pw1".
      EXPECT_EQ(text(item::wdmAuthenticationPassword), c.kept) << c.name;
    }
    // Message 12013 is shown only for differing passwords. Cancelling the second entry shows
    // nothing.
    EXPECT_EQ(shown_texts(), c.differs ? std::vector<std::u16string>{string(12013)} : std::vector<std::u16string>{})
        << c.name;
  }
}

TEST_F(CommonDialogsTest, TheFocusedTrayNameNamesItsTray) {
  PageDescriptor *printPost = CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_PRINTPOST);
  ASSERT_NE(printPost, nullptr);
  struct Case {
    ControlId control;
    uint32_t message;
    uint32_t tray;
  };
  // WM_SETFOCUS on a tray edit stores that tray's number, and WM_KILLFOCUS resets it to 0, e.g.
  // tray 9 then 0.
  const std::vector<Case> cases = {
      {ControlId::MVX_IDC_PRINTPOST_EDIT_TRAY1, WM_SETFOCUS, 1},
      {ControlId::MVX_IDC_PRINTPOST_EDIT_TRAY1, WM_KILLFOCUS, 0},
      {ControlId::MVX_IDC_PRINTPOST_EDIT_TRAY5, WM_SETFOCUS, 5},
      {ControlId::MVX_IDC_PRINTPOST_EDIT_TRAY9, WM_SETFOCUS, 9},
      {ControlId::MVX_IDC_PRINTPOST_EDIT_TRAY9, WM_KILLFOCUS, 0},
  };
  for (const Case &c : cases) {
    ControlDescriptor *edit = CfgFindControlById(ctx_, printPost, c.control);
    ASSERT_NE(edit, nullptr) << c.control;
    // The handler answers 0 to both focus messages. The effect is checked through the item's
    // option value.
    EXPECT_EQ(PgCommonOnControl(ctx_, printPost, edit, c.message, 0, 0, nullptr), 0) << c.control;
    EXPECT_EQ(CfgGetItemOption(ctx_, item::wdmPrintPostTrayNo), c.tray) << c.control << " " << c.message;
  }
}

}  // namespace features_common_dialogs_test
}  // namespace
}  // namespace melv::test

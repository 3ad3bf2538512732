// The common pages' input filters on the real print-type dialog, driven by
// the scripted user: what a pasted or typed text leaves in its field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/feature_module_table.hpp"
#include "core/item_ids.hpp"
#include "core/dialogs.hpp"
#include "core/items.hpp"
#include "feature_dialog_fixture.hpp"
#include "feature_module_helpers.hpp"
#include "plat/memory.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "ui64/features/common/common_module.hpp"
#include "ui64/page/page_messages.hpp"

namespace melv::test {
namespace {
namespace features_common_input_pages_test {

struct Paste {
  uint16_t control;
  std::string clipboard;
  std::u16string *shown;
};

// Puts the text on the clipboard, pastes it into the field of the dialog in
// front as the edit's own menu would, and reads what the field then holds.
void PasteInto(void *data) {
  auto *paste = static_cast<Paste *>(data);
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, paste->clipboard.size() + 1);
    std::memcpy(GlobalLock(block), paste->clipboard.c_str(), paste->clipboard.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
  HWND edit = GetDlgItem(GetActiveWindow(), paste->control);
  SetWindowTextW(edit, u"");
  SendMessageW(edit, WM_PASTE, 0, 0);
  char16_t text[64] = {};
  GetWindowTextW(edit, text, 64);
  *paste->shown = text;
}

class CommonInputPagesTest : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    ASSERT_TRUE(UseUiModule(ctx_, RulCommonPagesOnEvent, PgCommonOnCommand, PgCommonOnControl, PgCommonOnEvent));
  }
};

TEST_F(CommonInputPagesTest, PrintTypeFieldsKeepOutWhatTheyRefuse) {
  struct Case {
    const char *name;
    uint16_t control;
    std::string clipboard;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {"user id with a hyphen is swallowed", ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID, "ab-1", u""},
      {"four letters and digits pass", ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID, "aB3z", u"aB3z"},
      {"owner name with a double quote is swallowed", ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER, "a\"b", u""},
      {"plain owner name passes", ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER, "Ann", u"Ann"},
      {"job password pastes are always swallowed", ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD, "1234", u""},
  };
  std::vector<std::u16string> shown(cases.size());
  std::vector<Paste> pastes;
  for (size_t n = 0; n < cases.size(); ++n) pastes.push_back({cases[n].control, cases[n].clipboard, &shown[n]});
  for (Paste &paste : pastes) PlatUserCall(PasteInto, &paste);
  std::u16string typedOwner;
  Read owner{ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER, &typedOwner};
  PlatUserTypeInto(ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER, u"A\"B");
  PlatUserCall(ReadField, &owner);
  PlatUserCall(KeepDialogPicture, const_cast<char *>("common_printtype_dialog.png"));
  PlatUserClick(IDCANCEL, 0);
  run(PageId::MVX_IDD_DIALOG_PRINTTYPE);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  for (size_t n = 0; n < cases.size(); ++n) EXPECT_EQ(shown[n], cases[n].expected) << cases[n].name;
  EXPECT_EQ(typedOwner, u"AB") << "a typed double quote is swallowed";
}

// The print-type password is confirmed by typing it again in the password
// dialog; an empty one needs no second entry, a different one shows 10034.
TEST_F(CommonInputPagesTest, PrintTypePasswordIsTypedTwice) {
  struct Case {
    const char *name;
    const char16_t *password;   // typed into the job password; u"\b" empties it again
    const char16_t *second;     // null: the password dialog is cancelled
    bool asked;                 // the password dialog opened
    int end;                    // how the print-type page ended
    int messages;               // message boxes shown
  };
  const std::vector<Case> cases = {
      {"same second entry", u"pw12", u"pw12", true, IDOK, 0},
      {"empty password", u"a\b", nullptr, false, IDOK, 0},
      {"different second entry", u"pw12", u"pw13", true, IDCANCEL, 1},
      {"second entry cancelled", u"pw12", nullptr, true, IDCANCEL, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PlatUserReset();
    CfgSetItemValue(ctx_, melv::item::kdmPrnMethod, 1);
    CfgClearPendingUpdates(ctx_, 0xffffffffu);
    PlatUserTypeInto(ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD, c.password);
    PlatUserClick(IDOK, 0);
    if (c.asked) {
      if (c.second) {
        PlatUserTypeInto(ControlId::MVX_IDC_PASSWORD_INPUT_EDIT_PASSWORD, c.second);
        if (c.end == IDOK) PlatUserCall(KeepDialogPicture, const_cast<char *>("common_password_input_dialog.png"));
        PlatUserClick(IDOK, 0);
      } else {
        PlatUserClick(IDCANCEL, 0);
      }
    }
    if (c.messages) PlatUserAnswer(IDOK);
    std::u16string left;
    Read password{ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD, &left};
    if (c.end != IDOK) {
      PlatUserCall(ReadField, &password);
      PlatUserClick(IDCANCEL, 0);
    }
    EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_PRINTTYPE), c.end);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(PlatUserPendingSteps(), 0);
    EXPECT_EQ(PlatUserMessageBoxCount(), c.messages);
    if (c.end != IDOK) {
      EXPECT_EQ(left, u"") << "a refused password is cleared";
    }
    EXPECT_EQ(CfgGetPendingUpdates(ctx_) & 0x8000000u, 0u);
  }
}

void NoteHiddenFunctionShown(void *data) {
  *static_cast<bool *>(data) = GetDlgItem(GetActiveWindow(), ControlId::MVX_IDC_HIDDEN_FUNC) != nullptr;
}

uint32_t PrinterDword(HANDLE printer, const char16_t *name) {
  DWORD type = 0, value = 0, needed = 0;
  const DWORD status = GetPrinterDataW(printer, const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name)), &type,
                                       reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
  return status == ERROR_SUCCESS ? value : 0xFFFFFFFFu;
}

// The Ctrl+Shift right double-click on the version text opens the hidden
// functions only from the printer's own preferences; their OK keeps the
// two settings in printer data, a zero one deleted.
TEST_F(CommonInputPagesTest, HiddenFunctionsOpenOnlyFromThePrintersPreferences) {
  struct Case {
    const char *name;
    uint64_t callSrc, propertyType;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"printer's preferences", 1, 0, true},
      {"an application's print dialog", 0, 0, false},
      {"printer properties", 1, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PlatUserReset();
    CfgSetItemValue(ctx_, melv::item::kdmCallSrc, c.callSrc);
    CfgSetItemValue(ctx_, melv::item::kdmPropertyType, c.propertyType);
    // Each case as a fresh sheet: the page initialisation only ever adds the
    // gesture's mark.
    CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_VERSION), ControlId::MVX_IDC_VERSION_STATIC_DRIVER_VERSION)->flags &= ~kUiControlHiddenFunction;
    CfgSetItemValue(ctx_, melv::item::kdmHidden2Func3, 1);
    CfgSetItemValue(ctx_, melv::item::kdmHidden2Func4, 0);
    CfgSetItemValue(ctx_, melv::item::kdmHidden2Func5, 0);
    const DWORD seven = 7;
    SetPrinterDataW(ctx_->printer, const_cast<LPWSTR>(u"RDFSave"), REG_DWORD,
                    reinterpret_cast<LPBYTE>(const_cast<DWORD *>(&seven)), sizeof seven);
    bool shown = false;
    PlatUserRightDoubleClick(ControlId::MVX_IDC_VERSION_STATIC_DRIVER_VERSION, MK_CONTROL | MK_SHIFT);
    PlatUserCall(NoteHiddenFunctionShown, &shown);
    if (c.opens) {
      PlatUserCall(KeepDialogPicture, const_cast<char *>("common_hidden_func_dialog.png"));
      PlatUserClick(IDOK, 0);
    }
    PlatUserClick(IDOK, 0);
    run(PageId::MVX_IDD_DIALOG_VERSION);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(PlatUserPendingSteps(), 0);
    EXPECT_EQ(shown, c.opens);
    EXPECT_EQ(PrinterDword(ctx_->printer, u"RMFSave"), c.opens ? 1u : 0xFFFFFFFFu);
    EXPECT_EQ(PrinterDword(ctx_->printer, u"RDFSave"), c.opens ? 0xFFFFFFFFu : 7u) << "a zero setting is deleted";
    DeletePrinterDataW(ctx_->printer, const_cast<LPWSTR>(u"RMFSave"));
  }
}

// The hidden-functions list: the entries it offers, by item data, and the
// entry to switch (by its item data) with the space bar.
struct HiddenSwitch {
  LPARAM wanted = 0;
  std::vector<LPARAM> offered;
  bool found = false;
};

void SwitchHiddenFunction(void *data) {
  auto *hidden = static_cast<HiddenSwitch *>(data);
  HWND list = GetDlgItem(GetActiveWindow(), ControlId::MVX_IDC_HIDDEN_FUNC);
  for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
    const LPARAM entry = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    hidden->offered.push_back(entry);
    if (entry != hidden->wanted || hidden->found) continue;
    hidden->found = true;
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SendMessageW(list, WM_CHAR, u' ', 0);
  }
}

// A hidden function the model ships, switched on in the dialog's list with
// the space bar, is the setting and, on OK, kept in printer data.
TEST_F(CommonInputPagesTest, AHiddenFunctionSwitchedInItsDialogIsKept) {
  PlatUserReset();
  CfgSetItemValue(ctx_, melv::item::kdmCallSrc, 1);
  CfgSetItemValue(ctx_, melv::item::kdmPropertyType, 0);
  CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_VERSION), ControlId::MVX_IDC_VERSION_STATIC_DRIVER_VERSION)->flags &= ~kUiControlHiddenFunction;
  for (const uint16_t id : {melv::item::kdmHidden2Func3, melv::item::kdmHidden2Func4, melv::item::kdmHidden2Func5})
    CfgSetItemValue(ctx_, id, 0);
  DeletePrinterDataW(ctx_->printer, const_cast<LPWSTR>(u"RMFSave"));
  // The list's entries are the 96 switches' option ids in order, from 7400:
  // the first, second and third 32 hidden functions.
  HiddenSwitch hidden;
  hidden.wanted = 7400 + 32 + 3;  // the second group's function 3
  PlatUserRightDoubleClick(ControlId::MVX_IDC_VERSION_STATIC_DRIVER_VERSION, MK_CONTROL | MK_SHIFT);
  PlatUserCall(SwitchHiddenFunction, &hidden);
  PlatUserClick(IDOK, 0);
  PlatUserClick(IDOK, 0);
  run(PageId::MVX_IDD_DIALOG_VERSION);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(PlatUserPendingSteps(), 0);
  std::string offered;
  for (const LPARAM entry : hidden.offered) offered += std::to_string(entry) + " ";
  ASSERT_TRUE(hidden.found) << "offered: " << offered;
  EXPECT_EQ(CfgGetItemValue(ctx_, melv::item::kdmHidden2Func3), 1u);
  EXPECT_EQ(PrinterDword(ctx_->printer, u"RMFSave"), 1u);
}

struct Refusal {
  SettingsContext *context;
  uint16_t focused;
};

// A rule refused a setting on the page in front: the module's focus request.
void RefuseOnPrintType(void *data) {
  auto *refusal = static_cast<Refusal *>(data);
  SettingsContext *context = refusal->context;
  PageDescriptor *page = CfgFindPage(context, PageId::MVX_IDD_DIALOG_PRINTTYPE);
  const ConstraintMessage *message = CfgFindConstraintMessageByName(context, "MVX_LockedSettingMessage");
  PgCommonOnControl(context, page, nullptr, kUiChangeRefused, message ? message->nameIndex : 0, 0, nullptr);
  refusal->focused = static_cast<uint16_t>(GetDlgCtrlID(GetFocus()));
}

// A refused setting on the print-type page clears the password field of the
// print type in hand and puts the focus there.
TEST_F(CommonInputPagesTest, RefusedSettingFocusesThePrintTypesPassword) {
  const struct {
    uint64_t printType;
    uint16_t password;
  } cases[] = {{1, 2245}, {3, 2533}, {9, 3060}, {4, 3108}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.printType);
    PlatUserReset();
    CfgSetItemValue(ctx_, melv::item::kdmPrnMethod, c.printType);
    std::u16string left = u"?";
    Read field{c.password, &left};
    Refusal refusal{ctx_, 0};
    PlatUserTypeInto(c.password, u"pw");
    PlatUserCall(RefuseOnPrintType, &refusal);
    PlatUserCall(ReadField, &field);
    PlatUserClick(IDCANCEL, 0);
    run(PageId::MVX_IDD_DIALOG_PRINTTYPE);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(refusal.focused, c.password);
    EXPECT_EQ(left, u"");
  }
}

}  // namespace features_common_input_pages_test
}  // namespace
}  // namespace melv::test

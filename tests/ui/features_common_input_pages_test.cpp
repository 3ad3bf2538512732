// The common pages' input filters on the real print-type dialog, driven by
// the scripted user: what a pasted or typed text leaves in its field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/feature_module_table.hpp"
#include "feature_dialog_fixture.hpp"
#include "feature_module_helpers.hpp"
#include "plat/memory.h"
#include "ui64/features/common_module.hpp"

namespace melv::test {
namespace {

constexpr uint16_t kPrintTypePage = 1019;
constexpr uint16_t kUserIdEdit = 2241;
constexpr uint16_t kOwnerEdit = 2423;
constexpr uint16_t kJobPasswordEdit = 2245;

// One paste request, handed through void* to PlatUserCall; shown points into the test's own
// vector, so the reading outlives the call.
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
    // One byte more than the text so the terminating NUL is copied too; CF_TEXT takes narrow text.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, paste->clipboard.size() + 1);
    std::memcpy(GlobalLock(block), paste->clipboard.c_str(), paste->clipboard.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
  HWND edit = GetDlgItem(GetActiveWindow(), paste->control);
  // Empties the field first, so the reading shows only what the paste left, not what an earlier
  // case put there.
  SetWindowTextW(edit, u"");
  SendMessageW(edit, WM_PASTE, 0, 0);
  // Reads at most 63 characters plus the NUL, enough for every case here.
  char16_t text[64] = {};
  GetWindowTextW(edit, text, 64);
  *paste->shown = text;
}

struct Read {
  uint16_t control;
  std::u16string *shown;
};

void ReadField(void *data) {
  auto *read = static_cast<Read *>(data);
  char16_t text[64] = {};
  GetWindowTextW(GetDlgItem(GetActiveWindow(), read->control), text, 64);
  *read->shown = text;
}

// Fixture that runs the real dialog with the common pages' handlers plugged in.
class CommonInputPagesTest : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    // Hooks the common pages' event, command and control handlers into the fixture's context;
    // ASSERT_TRUE ends the test at once if the module cannot be used, so no test runs the dialog
    // without them.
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
      {"user id with a hyphen is swallowed", kUserIdEdit, "ab-1", u""},
      {"four letters and digits pass", kUserIdEdit, "aB3z", u"aB3z"},
      {"owner name with a double quote is swallowed", kOwnerEdit, "a\"b", u""},
      {"plain owner name passes", kOwnerEdit, "Ann", u"Ann"},
      {"job password pastes are always swallowed", kJobPasswordEdit, "1234", u""},
  };
  // Sized before any pointer into it is taken, so the &shown[n] pointers stay valid.
  std::vector<std::u16string> shown(cases.size());
  std::vector<Paste> pastes;
  for (size_t n = 0; n < cases.size(); ++n) pastes.push_back({cases[n].control, cases[n].clipboard, &shown[n]});
  // These calls only queue steps for the scripted user; they act once run opens the page, which is
  // why every result is checked after run.
  for (Paste &paste : pastes) PlatUserCall(PasteInto, &paste);
  std::u16string typedOwner;
  Read owner{kOwnerEdit, &typedOwner};
  // Typing goes through keystrokes rather than WM_PASTE, so the same quote must be dropped on that
  // path as well, leaving "AB".
  PlatUserTypeInto(kOwnerEdit, u"A\"B");
  PlatUserCall(ReadField, &owner);
  PlatUserCall(KeepDialogPicture, const_cast<char *>("common_printtype_dialog.png"));
  // Cancel closes the dialog so run can return.
  PlatUserClick(IDCANCEL, 0);
  run(kPrintTypePage);
  // A failed step means a queued action missed its control, and its reading cannot be trusted.
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  for (size_t n = 0; n < cases.size(); ++n) EXPECT_EQ(shown[n], cases[n].expected) << cases[n].name;
  EXPECT_EQ(typedOwner, u"AB") << "a typed double quote is swallowed";
}

}  // namespace
}  // namespace melv::test

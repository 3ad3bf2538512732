// The old-form open and save dialogs: the caller's template and hook, what
// OK does with patterns, folders and names, and the results and errors.
#include <filesystem>
#include <functional>

#include "window_fixture.hpp"

namespace melv::test {
namespace {

// The starting folder. SetUp writes its files under the matching drives/c path.
constexpr const char16_t *kFolder = u"C:\\Users\\user\\Documents";
// The description and pattern strings alternate. The literal's own terminator after the final \0
// ends the list with two nulls. nFilterIndex 1 picks the first pair.
constexpr const char16_t *kFilters = u"Settings files\0*.nst\0Text files\0*.txt\0";

// Holds what the hook saw and how it should act. With hold_ok the hook answers 1 to IDOK so the
// dialog stays open. With end_at_init it ends the dialog in WM_INITDIALOG.
struct Hook {
  std::vector<UINT> messages;  // WM_INITDIALOG, WM_HELP, WM_CONTEXTMENU, IDOK (as WM_COMMAND)
  LPARAM init_lparam = 0;
  bool hold_ok = false;
  bool end_at_init = false;
  bool filter_by_combo = false;  // as the driver's hook: a type chosen puts its pattern in and presses OK
};

Hook *hook = nullptr;

// An answer of 0 lets the dialog do its own handling, and a nonzero answer claims the message.
UINT_PTR CALLBACK hook_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      hook->messages.push_back(msg);
      hook->init_lparam = lp;
      if (hook->end_at_init) EndDialog(dlg, IDCANCEL);
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU: hook->messages.push_back(msg); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        hook->messages.push_back(WM_COMMAND);
        return hook->hold_ok ? 1 : 0;
      }
      if (LOWORD(wp) == cmb1 && HIWORD(wp) == CBN_SELCHANGE && hook->filter_by_combo) {
        const auto index = SendDlgItemMessageW(dlg, cmb1, CB_GETCURSEL, 0, 0);
        SetDlgItemTextW(dlg, edt1, index == 0 ? u"*.nst" : u"*.txt");
        // Sends OK itself. The pattern it just put in edt1 makes that OK refilter the list, and
        // the hook logs the sent IDOK as well.
        SendMessageW(dlg, WM_COMMAND, IDOK, 0);
        return 1;
      }
      return 0;
    default: return 0;
  }
}

std::vector<std::u16string> list_of(int id) {
  // The list is read from the active window, the open dialog, so this only works inside a check.
  HWND list = GetDlgItem(GetActiveWindow(), id);
  std::vector<std::u16string> out;
  for (int i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
    WCHAR text[MAX_PATH] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.emplace_back(text);
  }
  return out;
}

// Runs a check while the dialog is open.
void check(std::function<void()> body) {
  // The function object is moved to the heap because check returns before the step plays inside
  // the dialog's loop. The callback runs it and then deletes it.
  auto *copy = new std::function<void()>(std::move(body));
  PlatUserCall([](void *data) {
    auto *f = static_cast<std::function<void()> *>(data);
    (*f)();
    delete f;
  }, copy);
}

class FileDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    hook = &hook_;
    // In the starting folder only c.nst matches *.nst; d.nst is in sub.
    for (const char *name : {"a.txt", "b.txt", "c.nst", "sub/d.nst"})
      write_file(std::string("drives/c/Users/user/Documents/") + name, "x");
    ofn_.lStructSize = sizeof ofn_;
    ofn_.hInstance = dialogs();
    ofn_.lpstrFilter = kFilters;
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = MAX_PATH;
    ofn_.lpstrInitialDir = kFolder;
    ofn_.lpstrDefExt = u"nst";
    ofn_.lpfnHook = hook_proc;
    ofn_.lpTemplateName = MAKEINTRESOURCEW(500);
    ofn_.Flags = 0x64;  // OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE
    // The initial name is the pattern "*.nst", 6 characters with its terminator.
    std::copy_n(u"*.nst", 6, file_);
  }
  void TearDown() override {
    hook = nullptr;
    WindowTest::TearDown();
  }
  std::u16string result() const { return file_; }

  Hook hook_;
  OPENFILENAMEW ofn_{};
  WCHAR file_[MAX_PATH] = {};
};

TEST_F(FileDialogTest, TheHookSeesTheDialogAndAPatternRefiltersTheList) {
  bool still_open_after_pattern = false, still_open_when_held = false;
  check([] {
    EXPECT_EQ(list_of(lst1), (std::vector<std::u16string>{u"c.nst"}));
    // The folder list shows the drive and each path part, with the current folder, Documents at 3,
    // selected, then its subfolder.
    EXPECT_EQ(list_of(lst2), (std::vector<std::u16string>{u"c:\\", u"Users", u"user", u"Documents", u"sub"}));
    EXPECT_EQ(SendDlgItemMessageW(GetActiveWindow(), lst2, LB_GETCURSEL, 0, 0), 3) << "the current folder";
  });
  PlatUserTypeInto(edt1, u"*.txt");
  // Enter with a pattern in edt1 refilters the list and leaves the dialog open.
  PlatUserKey(VK_RETURN, 0);
  check([&] {
    still_open_after_pattern = IsWindowVisible(GetActiveWindow()) != FALSE;
    EXPECT_EQ(list_of(lst1), (std::vector<std::u16string>{u"a.txt", u"b.txt"}));
    hook->hold_ok = true;
  });
  PlatUserTypeInto(edt1, u"report");
  PlatUserKey(VK_RETURN, 0);
  check([&] {
    still_open_when_held = GetDlgItem(GetActiveWindow(), edt1) != nullptr;
    hook->hold_ok = false;
  });
  // With hold_ok cleared, this third Enter is accepted. Each Enter sent one IDOK, hence the three
  // WM_COMMAND entries logged.
  PlatUserKey(VK_RETURN, 0);
  ASSERT_TRUE(GetSaveFileNameW(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_TRUE(still_open_after_pattern);
  EXPECT_TRUE(still_open_when_held) << "a hook answering 1 to OK keeps the dialog";
  EXPECT_EQ(result(), u"C:\\Users\\user\\Documents\\report.nst") << "the default extension added";
  EXPECT_EQ(ofn_.nFileOffset, 24);
  EXPECT_EQ(ofn_.nFileExtension, 31);
  EXPECT_EQ(hook_.messages, (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND, WM_COMMAND, WM_COMMAND}));
  EXPECT_EQ(hook_.init_lparam, reinterpret_cast<LPARAM>(&ofn_));
}

TEST_F(FileDialogTest, FoldersAreEnteredByNameOrFromTheFolderList) {
  std::u16string in_sub;
  PlatUserTypeInto(edt1, u"sub");
  PlatUserKey(VK_RETURN, 0);
  check([&] {
    // stc1 shows the current folder in lower case.
    in_sub = window_text(GetDlgItem(GetActiveWindow(), stc1));
    EXPECT_EQ(list_of(lst1), (std::vector<std::u16string>{u"d.nst"}));
  });
  PlatUserChooseText(lst2, u"user");  // the folder list has the focus
  PlatUserKey(VK_RETURN, 0);
  check([] { EXPECT_EQ(window_text(GetDlgItem(GetActiveWindow(), stc1)), u"c:\\users\\user"); });
  // The typed path is taken relative to the folder entered from the list, and the result keeps the
  // files' own case.
  PlatUserTypeInto(edt1, u"Documents\\sub\\d.nst");
  PlatUserKey(VK_RETURN, 0);
  ASSERT_TRUE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(in_sub, u"c:\\users\\user\\documents\\sub");
  EXPECT_EQ(result(), u"C:\\Users\\user\\Documents\\sub\\d.nst");
}

TEST_F(FileDialogTest, ATypeChosenByTheHookRefiltersAndSeveralNamesComeBackTogether) {
  hook_.filter_by_combo = true;
  // The 0x40264 adds OFN_ALLOWMULTISELECT and OFN_NOLONGNAMES to the usual flags.
  ofn_.Flags = 0x40264;  // and OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES
  PlatUserChooseText(cmb1, u"Text files");
  check([] { EXPECT_EQ(list_of(lst1), (std::vector<std::u16string>{u"a.txt", u"b.txt"})); });
  PlatUserTypeInto(edt1, u"a.txt b.txt");
  PlatUserKey(VK_RETURN, 0);
  ASSERT_TRUE(GetOpenFileNameW(&ofn_));
  // With several names the result is the folder, then each name after a space. nFileOffset 24 is
  // the first name. The type chosen through the combo comes back as nFilterIndex 2.
  EXPECT_EQ(result(), u"C:\\Users\\user\\Documents a.txt b.txt");
  EXPECT_EQ(ofn_.nFileOffset, 24);
  EXPECT_EQ(ofn_.nFilterIndex, 2u);
}

TEST_F(FileDialogTest, CancelHelpAndAHookThatEndsTheDialogAtOnce) {
  PlatUserHelpOn(edt1);
  PlatUserRightClick(lst1, 0);
  PlatUserClick(IDCANCEL, 0);
  EXPECT_FALSE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled, not failed";
  // Help and the right click reach the hook. Cancel returns FALSE with no extended error.
  EXPECT_EQ(hook_.messages, (std::vector<UINT>{WM_INITDIALOG, WM_HELP, WM_CONTEXTMENU}));

  hook_ = Hook{};
  hook_.end_at_init = true;
  // A hook that ends the dialog during WM_INITDIALOG also gives FALSE with no error.
  EXPECT_FALSE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(PlatUserPendingSteps(), 0);
}

TEST_F(FileDialogTest, APathLongerThanTheBufferFails) {
  ofn_.nMaxFile = 20;
  PlatUserTypeInto(edt1, u"report.txt");
  PlatUserKey(VK_RETURN, 0);
  EXPECT_FALSE(GetSaveFileNameW(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // Worked: 24 folder characters plus "report.txt" (10) plus the terminator is 35, written into
  // the first character. The name already has an extension, so "nst" is not added.
  EXPECT_EQ(file_[0], 35) << "the size needed, terminator included";
}

TEST_F(FileDialogTest, TheFlagsAskBeforeANameIsTaken) {
  ofn_.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST;
  PlatUserTypeInto(edt1, u"c.nst");
  PlatUserKey(VK_RETURN, 0);
  // OFN_OVERWRITEPROMPT asks about the existing c.nst. IDNO keeps the dialog open, the next Enter
  // asks again, and IDYES accepts: two boxes in all.
  PlatUserAnswer(IDNO);  // not replaced: the dialog stays
  PlatUserKey(VK_RETURN, 0);
  PlatUserAnswer(IDYES);
  ASSERT_TRUE(GetSaveFileNameW(&ofn_));
  EXPECT_EQ(PlatUserMessageBoxCount(), 2);
  EXPECT_EQ(result(), u"C:\\Users\\user\\Documents\\c.nst");

  // The reset clears the records, so the warning counted below is the only one.
  PlatUserReset();
  PlatUserTypeInto(edt1, u"missing.nst");
  PlatUserKey(VK_RETURN, 0);
  PlatUserClick(IDCANCEL, 0);
  EXPECT_FALSE(GetOpenFileNameW(&ofn_));
  ASSERT_EQ(PlatUserMessageBoxCount(), 1) << "OFN_FILEMUSTEXIST warns";
}

TEST_F(FileDialogTest, TheLayersOwnTemplateAndBadRecords) {
  // The first test of a fresh build to write a picture makes the folder.
  std::filesystem::create_directories(MELV_PICTURES);
  // With neither a template nor a hook flag, the layer's own dialog is shown, titled from
  // lpstrTitle.
  ofn_.Flags = OFN_HIDEREADONLY;
  ofn_.lpstrTitle = u"Pick a picture";
  check([] {
    EXPECT_EQ(window_text(GetActiveWindow()), u"Pick a picture");
    ASSERT_TRUE(PlatWindowWritePicture(GetActiveWindow(), (std::string(MELV_PICTURES) + "/open_dialog.png").c_str()));
  });
  PlatUserChooseText(cmb1, u"Text files");
  PlatUserChooseText(lst1, u"b.txt");
  PlatUserClick(IDOK, 0);
  ASSERT_TRUE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(result(), u"C:\\Users\\user\\Documents\\b.txt");

  const struct Case {
    const char *what;
    std::function<void(OPENFILENAMEW &)> spoil;
    DWORD error;
  } cases[] = {
      {"a wrong size", [](OPENFILENAMEW &o) { o.lStructSize = 100; }, CDERR_STRUCTSIZE},
      {"a hook asked for but missing", [](OPENFILENAMEW &o) { o.Flags |= OFN_ENABLEHOOK, o.lpfnHook = nullptr; }, CDERR_NOHOOK},
      {"a template that is not there", [](OPENFILENAMEW &o) { o.Flags |= OFN_ENABLETEMPLATE, o.lpTemplateName = MAKEINTRESOURCEW(599); },
       CDERR_FINDRESFAILURE},
      {"no file buffer", [](OPENFILENAMEW &o) { o.lpstrFile = nullptr; }, CDERR_INITIALIZATION},
      {"the Explorer form with a hook", [](OPENFILENAMEW &o) { o.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK; }, CDERR_INITIALIZATION},
  };
  for (const Case &c : cases) {
    // Each case spoils a copy, so ofn_ stays intact for the next case.
    OPENFILENAMEW spoilt = ofn_;
    c.spoil(spoilt);
    EXPECT_FALSE(GetOpenFileNameW(&spoilt)) << c.what;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
  }
}

}  // namespace
}  // namespace melv::test

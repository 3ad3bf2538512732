// Dialogs from melvres templates run under the scripted user: modal loops,
// controls' answers, message order, message boxes, context menus, help and
// pictures.
#include <filesystem>
#include <functional>
#include <string>
#include <fstream>
#include <iterator>

#include "window_fixture.hpp"

namespace {

using melv::test::Seen;
using melv::test::WindowTest;

// Holds what test_dialog observed. The button states and the edit text are captured when OK or
// Cancel arrives. owner_disabled_while_open tells whether the owner was disabled at that moment.
struct Probe {
  std::vector<Seen> seen;
  int selchanges = 0;
  UINT check = 0, radio_one = 0, radio_two = 0;
  std::u16string edit;
  bool owner_disabled_while_open = false;
  HWND owner = nullptr;
};

// A dialog procedure gets no context beyond the init lParam, so test_dialog reaches its probe
// through this global. DialogTest points it at probe_ for each test and clears it in TearDown.
// test_dialog dereferences it unchecked, so that procedure must only run inside a DialogTest.
Probe *probe = nullptr;

// The procedure for template 100. It treats 10 as a check box, 11 and 12 as radio buttons, 20 as
// an edit, 30 as a combo and 40 as a list. It logs WM_INITDIALOG, each WM_COMMAND and WM_DESTROY
// into probe->seen.
INT_PTR CALLBACK test_dialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      probe->seen.push_back({msg, wp, lp});
      // The limit of 3 on edit 20 makes typed characters past the third be refused.
      SendDlgItemMessageW(dlg, 20, EM_LIMITTEXT, 3, 0);
      for (const char16_t *t : {u"red", u"green", u"blue"}) SendDlgItemMessageW(dlg, 30, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      for (const char16_t *t : {u"alpha", u"beta", u"gamma"}) SendDlgItemMessageW(dlg, 40, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      // Answering TRUE lets the dialog manager put the focus on the first tab stop, control 10, as
      // the tab test checks.
      return TRUE;
    case WM_COMMAND:
      probe->seen.push_back({msg, wp, lp});
      if (LOWORD(wp) == 30 && HIWORD(wp) == CBN_SELCHANGE) ++probe->selchanges;
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        // The states are read before EndDialog while the controls still exist. A modal dialog's
        // owner should be disabled at this point.
        probe->owner_disabled_while_open = probe->owner != nullptr && !IsWindowEnabled(probe->owner);
        probe->check = IsDlgButtonChecked(dlg, 10);
        probe->radio_one = IsDlgButtonChecked(dlg, 11);
        probe->radio_two = IsDlgButtonChecked(dlg, 12);
        probe->edit = melv::test::window_text(GetDlgItem(dlg, 20));
        EndDialog(dlg, LOWORD(wp));
      }
      return TRUE;
    case WM_DESTROY: probe->seen.push_back({msg, wp, lp}); return TRUE;
    // FALSE hands every other message to the default dialog handling.
    default: return FALSE;
  }
}

class DialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    probe = &probe_;
  }
  void TearDown() override {
    probe = nullptr;
    WindowTest::TearDown();
  }
  Probe probe_;
};

TEST_F(DialogTest, ModalDialogRunsUnderTheScriptedUser) {
  // All steps are queued first, then played inside DialogBoxParamW's modal loop. Clicking 12
  // checks radio two and leaves radio one unchecked. Enter presses the default button, IDOK.
  PlatUserClick(10, 0);
  PlatUserClick(12, 0);
  PlatUserClick(20, 0);
  // Worked: '1' and '2' are kept, 'a' is refused by ES_NUMBER (beep), '3' is kept, and '4' is past
  // the limit of 3 (beep). The result is "123" with two beeps.
  PlatUserType(u"12a34");
  PlatUserChooseIndex(30, 1);
  PlatUserChooseText(40, u"beta");
  PlatUserKey(VK_RETURN, 0);
  // The 7 passed here arrives as the lParam of WM_INITDIALOG.
  EXPECT_EQ(DialogBoxParamW(dialogs(), MAKEINTRESOURCEW(100), nullptr, test_dialog, 7), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(PlatUserPendingSteps(), 0);
  EXPECT_EQ(probe_.edit, u"123") << "ES_NUMBER drops the letter, the limit of 3 the last digit";
  EXPECT_EQ(probe_.check, BST_CHECKED);
  EXPECT_EQ(probe_.radio_one, BST_UNCHECKED);
  EXPECT_EQ(probe_.radio_two, BST_CHECKED);
  EXPECT_EQ(probe_.selchanges, 1);
  ASSERT_GE(probe_.seen.size(), 3u);
  EXPECT_EQ(probe_.seen.front().message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(probe_.seen.front().lparam, 7);
  EXPECT_EQ(probe_.seen.back().message, static_cast<UINT>(WM_DESTROY));
  int destroys = 0;
  for (const Seen &s : probe_.seen) destroys += s.message == WM_DESTROY;
  // Exactly one WM_DESTROY, and it is the last message seen.
  EXPECT_EQ(destroys, 1);
  EXPECT_EQ(PlatUserBeepCount(), 2) << "the refused letter and the digit past the limit";
}

TEST_F(DialogTest, EscapeAndTheCloseBoxCancelAndTheOwnerIsDisabledMeanwhile) {
  HWND owner = plain_window();
  probe_.owner = owner;
  PlatUserKey(VK_ESCAPE, 0);
  // Escape ends with IDCANCEL. The owner is disabled while the loop runs and enabled again after
  // it.
  EXPECT_EQ(DialogBoxParamW(dialogs(), MAKEINTRESOURCEW(100), owner, test_dialog, 0), IDCANCEL);
  EXPECT_TRUE(probe_.owner_disabled_while_open);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // The close box ends the dialog with IDCANCEL too.
  PlatUserCloseDialog();
  EXPECT_EQ(DialogBoxParamW(dialogs(), MAKEINTRESOURCEW(100), owner, test_dialog, 0), IDCANCEL);
}

TEST_F(DialogTest, AnOwnerDestroyedWhileTheDialogRunsEndsItSafely) {
  HWND owner = plain_window();
  // A scripted step destroys the owner mid-dialog. DialogBoxParamW must still return, its result
  // unchecked, with no steps left pending.
  PlatUserCall([](void *window) { DestroyWindow(static_cast<HWND>(window)); }, owner);
  DialogBoxParamW(dialogs(), MAKEINTRESOURCEW(100), owner, test_dialog, 0);
  EXPECT_FALSE(IsWindow(owner));
  EXPECT_EQ(PlatUserPendingSteps(), 0);
}

TEST_F(DialogTest, ADialogLeftOpenWhenTheScriptEndsIsClosedAsByItsCloseBox) {
  // No steps at all: the loop closes the dialog (WM_CLOSE, then IDCANCEL).
  EXPECT_EQ(DialogBoxParamW(dialogs(), MAKEINTRESOURCEW(100), nullptr, test_dialog, 0), IDCANCEL);
  // A dialog procedure that ignores everything still ends.
  auto deaf = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
  // deaf never calls EndDialog, so the IDCANCEL comes from the dialog manager's own handling of
  // the close.
  EXPECT_EQ(DialogBoxParamW(dialogs(), MAKEINTRESOURCEW(100), nullptr, deaf, 0), IDCANCEL);
}

TEST_F(DialogTest, TabAndArrowsMoveTheFocusAmongTabStopsAndGroups) {
  // A modeless dialog returns at once. Each step below is queued and played right away by
  // PlatUserRun.
  HWND dlg = CreateDialogParamW(dialogs(), MAKEINTRESOURCEW(100), nullptr, test_dialog, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 10)) << "WM_INITDIALOG answered TRUE: the first tab stop";
  // Disables edit 20 so that the Tab walk must skip it.
  EnableWindow(GetDlgItem(dlg, 20), FALSE);
  struct Case {
    // The lambdas capture nothing, so each converts to a plain function pointer.
    void (*step)();
    int focus;
  } cases[] = {
      {[] { PlatUserTab(FALSE); }, 11},
      {[] { PlatUserKey(VK_DOWN, 0); }, 12},  // within the radio group, and it is checked
      {[] { PlatUserTab(FALSE); }, 30},       // the disabled edit is skipped
      {[] { PlatUserTab(TRUE); }, 11},       // back to the group's tab stop
      {[] { PlatUserKey(VK_UP, 0); }, 12},    // the group wraps
  };
  for (const Case &c : cases) {
    c.step();
    EXPECT_TRUE(PlatUserRun());
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
  }
  // The Up step landed on 12, so 12 is checked and 11 is not.
  EXPECT_EQ(IsDlgButtonChecked(dlg, 12), BST_CHECKED) << "an arrow onto an automatic radio button checks it";
  EXPECT_EQ(IsDlgButtonChecked(dlg, 11), BST_UNCHECKED);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonThatDmSetdefidNames) {
  HWND dlg = CreateDialogParamW(dialogs(), MAKEINTRESOURCEW(100), nullptr, test_dialog, 0);
  ASSERT_NE(dlg, nullptr);
  // The default button's id is in the low word, with DC_HASDEFID in the high word.
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  // DM_SETDEFID moves the BS_DEFPUSHBUTTON style to IDCANCEL and demotes IDOK to a plain push
  // button.
  SendMessageW(dlg, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dlg, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  PlatUserFocus(20);
  // With the focus in the edit, Enter presses whichever button is now the default.
  PlatUserKey(VK_RETURN, 0);
  EXPECT_TRUE(PlatUserRun());
  ASSERT_FALSE(probe_.seen.empty());
  // A modeless dialog is not destroyed by EndDialog, so the IDCANCEL command is still the last
  // message seen.
  EXPECT_EQ(LOWORD(probe_.seen.back().wparam), IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(dlg)) << "EndDialog hides a modeless dialog";
  DestroyWindow(dlg);
}

TEST_F(DialogTest, AModalDialogEndedFromANestedMessageEndsOnce) {
  // The variable is static because a captureless lambda cannot reach a local. It is reset here
  // because statics keep their value across runs.
  static int nested_destroys;
  nested_destroys = 0;
  auto proc = [](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && LOWORD(wp) == 10) {
      // Deep inside a sent message: end, and end again.
      SendMessageW(dlg, WM_USER + 5, 0, 0);
      return TRUE;
    }
    if (msg == WM_USER + 5) {
      EndDialog(dlg, 42);
      EndDialog(dlg, 43);
      return TRUE;
    }
    if (msg == WM_DESTROY) ++nested_destroys;
    return FALSE;
  };
  PlatUserClick(10, 0);
  // The later EndDialog value, 43, is the one returned, and the dialog is destroyed only once.
  EXPECT_EQ(DialogBoxParamW(dialogs(), MAKEINTRESOURCEW(100), nullptr, proc, 0), 43);
  EXPECT_EQ(nested_destroys, 1);
}

TEST_F(DialogTest, MessageBoxesTakeTheScriptedAnswerElseTheDefaultButton) {
  struct Case {
    UINT type;
    // A scripted answer of 0 means no answer step is queued for that case.
    int scripted;  // 0: none
    int expected;
  } cases[] = {
      {MB_YESNO | MB_ICONQUESTION, IDNO, IDNO},
      {MB_YESNO, 0, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
      {MB_OKCANCEL | MB_DEFBUTTON2, 0, IDCANCEL},
      {MB_OK, IDNO, IDOK},  // no such button: the default, and the step fails
      {MB_YESNOCANCEL | MB_DEFBUTTON4, 0, IDYES},
  };
  // Each box adds one record, read back in order to check its caption, text, type and answer.
  LONG index = 0;
  for (const Case &c : cases) {
    if (c.scripted != 0) PlatUserAnswer(c.scripted);
    EXPECT_EQ(MessageBoxW(nullptr, u"Replace the preset?", u"Printer 1", c.type), c.expected) << c.type;
    PlatMessageBoxRecord r{};
    ASSERT_TRUE(PlatUserMessageBox(index++, &r));
    EXPECT_EQ(std::u16string(r.caption), u"Printer 1");
    EXPECT_EQ(std::u16string(r.text), u"Replace the preset?");
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.answer, c.expected);
  }
  EXPECT_EQ(MessageBoxW(nullptr, u"x", nullptr, 7), 0) << "no such button style";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A program that shows message boxes, help and menus for as long as it runs
// keeps only the latest records: their numbers go on from the reset, the
// earliest answer nothing.
TEST_F(DialogTest, OnlyTheLatestRecordsOfEachKindAreKept) {
  // The hidden popup owner serves WinHelpW and TrackPopupMenu.
  HWND owner = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 301, u"Open"));
  const struct {
    const char *kind;
    std::function<void(int)> show;
    LONG (*count)();
    // Each kind can show a record carrying n, count its records and read record i back as the n it
    // carried. The reader answers false for records no longer kept.
    std::function<bool(LONG, int *)> read;  // the record's number as shown
  } kinds[] = {
      {"message box",
       [](int n) {
         const std::string digits = std::to_string(n);
         MessageBoxW(nullptr, std::u16string(digits.begin(), digits.end()).c_str(), u"Printer 1", MB_OK);
       },
       PlatUserMessageBoxCount,
       [](LONG i, int *shown) {
         PlatMessageBoxRecord r{};
         const bool held = PlatUserMessageBox(i, &r) != FALSE;
         const std::u16string text(r.text);
         *shown = held ? std::stoi(std::string(text.begin(), text.end())) : -1;
         return held;
       }},
      {"help", [&](int n) { WinHelpW(owner, u"C:\\help\\melv.hlp", HELP_CONTEXT, static_cast<ULONG_PTR>(n)); },
       PlatUserHelpCount,
       [](LONG i, int *shown) {
         PlatHelpRecord r{};
         const bool held = PlatUserHelp(i, &r) != FALSE;
         *shown = static_cast<int>(r.data);
         return held;
       }},
      {"menu", [&](int n) { TrackPopupMenu(menu, TPM_RETURNCMD, n, 0, 0, owner, nullptr); }, PlatUserMenuCount,
       [](LONG i, int *shown) {
         PlatMenuRecord r{};
         const bool held = PlatUserMenu(i, &r) != FALSE;
         *shown = static_cast<int>(r.point.x);
         return held;
       }},
  };
  constexpr int kShown = 100;
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.kind);
    // Resets before each kind so that record numbers start from 0.
    PlatUserReset();
    for (int n = 0; n < kShown; ++n) k.show(n);
    // The count goes on to 100 even though fewer records are kept.
    EXPECT_EQ(k.count(), kShown);
    int held = 0, first = -1;
    for (LONG i = 0; i < kShown; ++i) {
      int shown = static_cast<int>(i);
      if (!k.read(i, &shown)) continue;
      if (first < 0) first = static_cast<int>(i);
      EXPECT_EQ(shown, static_cast<int>(i)) << "record " << i << " is the one shown then";
      ++held;
    }
    // Worked: 100 shown with 64 kept means records 36 to 99 answer and 0 to 35 do not.
    EXPECT_EQ(held, 64);
    EXPECT_EQ(first, kShown - 64);
  }
  DestroyMenu(menu);
  DestroyWindow(owner);
}

TEST_F(DialogTest, AMessageBoxLetsWaitingMessagesRunWhileItIsOpen) {
  // A static counter, because the captureless lambda cannot capture it. It counts WM_USER + 1,
  // whatever its name says.
  static int paints;
  paints = 0;
  auto proc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_USER + 1) ++paints;
    return DefWindowProcW(h, msg, wp, lp);
  };
  HWND owner = plain_window(proc);
  PostMessageW(owner, WM_USER + 1, 0, 0);
  // The message posted before the box is delivered while the box is open, and the owner is enabled
  // again afterwards.
  MessageBoxW(owner, u"text", u"caption", MB_OK);
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// Holds what owner_draw_dialog observed. order is the order of WM_MEASUREITEM and WM_INITDIALOG.
// commands keeps the menu commands. context_window is the first WM_CONTEXTMENU's target, and
// double_click_keys the key flags of the right double click. library is the module menus are
// loaded from.
struct OwnerDrawProbe {
  std::vector<UINT> order;
  std::vector<WPARAM> commands;
  HWND context_window = nullptr;
  WPARAM double_click_keys = 0;
  HMODULE library = nullptr;
};
OwnerDrawProbe *owner_probe = nullptr;

INT_PTR CALLBACK owner_draw_dialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Control-to-context pairs for HELP_WM_HELP: control 50 with 7050, ended by a zero pair. The
  // record keeps all 4 values.
  static const DWORD pairs[] = {50, 7050, 0, 0};
  switch (msg) {
    case WM_MEASUREITEM:
      owner_probe->order.push_back(msg);
      // WM_MEASUREITEM arrives while the dialog is created, before WM_INITDIALOG, and the 20 is
      // read back through LB_GETITEMHEIGHT.
      reinterpret_cast<MEASUREITEMSTRUCT *>(lp)->itemHeight = 20;
      return TRUE;
    case WM_INITDIALOG:
      owner_probe->order.push_back(msg);
      SendDlgItemMessageW(dlg, 50, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
      return TRUE;
    case WM_DRAWITEM: {
      const auto *dis = reinterpret_cast<const DRAWITEMSTRUCT *>(lp);
      FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      // Only the first target is kept, because later right clicks come here too.
      if (owner_probe->context_window == nullptr) owner_probe->context_window = reinterpret_cast<HWND>(wp);
      HMENU menu = LoadMenuW(owner_probe->library, MAKEINTRESOURCEW(200));
      // Menu 200 is loaded for each request, and its first submenu is tracked at the click point.
      // Without TPM_RETURNCMD a choice arrives as a WM_COMMAND to dlg. The menu is destroyed after
      // tracking.
      TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), 0, dlg, nullptr);
      DestroyMenu(menu);
      return TRUE;
    }
    case WM_RBUTTONDBLCLK: owner_probe->double_click_keys = wp; return TRUE;
    case WM_HELP: {
      const auto *info = reinterpret_cast<const HELPINFO *>(lp);
      WinHelpW(static_cast<HWND>(info->hItemHandle), u"C:\\help\\melv.hlp", HELP_WM_HELP,
               reinterpret_cast<ULONG_PTR>(pairs));
      return TRUE;
    }
    case WM_COMMAND:
      // Only ids from 300 up are kept, so control notifications do not mix with menu commands.
      if (LOWORD(wp) >= 300) owner_probe->commands.push_back(wp);
      return TRUE;
    default: return FALSE;
  }
}

TEST_F(DialogTest, OwnerDrawnListContextMenuDoubleClickKeysAndHelp) {
  OwnerDrawProbe p;
  p.library = dialogs();
  owner_probe = &p;
  HWND dlg = CreateDialogParamW(dialogs(), MAKEINTRESOURCEW(101), nullptr, owner_draw_dialog, 0);
  ASSERT_NE(dlg, nullptr);
  ASSERT_GE(p.order.size(), 2u);
  EXPECT_EQ(p.order.front(), static_cast<UINT>(WM_MEASUREITEM));
  EXPECT_EQ(p.order.back(), static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(SendDlgItemMessageW(dlg, 50, LB_GETITEMHEIGHT, 0, 0), 20);

  PlatUserRightClick(50, 0);
  // The choice is consumed by the first menu the right click opens.
  PlatUserChooseMenu(302);
  PlatUserRightDoubleClick(51, MK_CONTROL | MK_SHIFT);  // a static without SS_NOTIFY: the dialog's
  PlatUserHelpOn(50);
  EXPECT_TRUE(PlatUserRun());
  EXPECT_EQ(p.context_window, GetDlgItem(dlg, 50));
  ASSERT_EQ(p.commands.size(), 1u);
  EXPECT_EQ(LOWORD(p.commands[0]), 302);
  EXPECT_EQ(p.double_click_keys & (MK_CONTROL | MK_SHIFT), static_cast<WPARAM>(MK_CONTROL | MK_SHIFT));
  // Each right button release asks for a context menu; only the first one
  // had a choice waiting.
  ASSERT_EQ(PlatUserMenuCount(), 3);
  PlatMenuRecord menu{};
  // The first menu record holds the choice 302 and the menu's 3 items. The second was dismissed
  // with no choice, so its answer is 0.
  PlatUserMenu(0, &menu);
  EXPECT_EQ(menu.answer, 302u);
  EXPECT_EQ(menu.items, 3);
  PlatUserMenu(1, &menu);
  EXPECT_EQ(menu.answer, 0u);
  ASSERT_EQ(PlatUserHelpCount(), 1);
  PlatHelpRecord help{};
  PlatUserHelp(0, &help);
  EXPECT_EQ(help.command, static_cast<UINT>(HELP_WM_HELP));
  EXPECT_EQ(std::u16string(help.file), u"C:\\help\\melv.hlp");
  ASSERT_EQ(help.pair_values, 4u);
  EXPECT_EQ(help.pairs[0], 50u);
  EXPECT_EQ(help.pairs[1], 7050u);
  EXPECT_EQ(help.window, GetDlgItem(dlg, 50));

  // A grayed entry cannot be chosen: the menu is dismissed, nothing arrives.
  PlatUserRightClick(50, 0);
  // Entry 303 is grayed, so this step fails, and the count of commands stays at one.
  PlatUserChooseMenu(303);
  EXPECT_FALSE(PlatUserRun());
  EXPECT_EQ(p.commands.size(), 1u);
  EXPECT_EQ(PlatUserFailedSteps(), 1);
  DestroyWindow(dlg);
  owner_probe = nullptr;
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string read_bytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads 4 bytes starting at at, most significant first.
uint32_t big_endian(const std::string &b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
}

TEST_F(DialogTest, PicturesFollowTheTemplateAndAreTheSameEachRun) {
  std::filesystem::create_directories(MELV_PICTURES);
  const std::filesystem::path first = std::filesystem::path(MELV_PICTURES) / "test_dialog.png";
  const std::filesystem::path second = melv::test::root() / "again.png";
  HWND dlg = CreateDialogParamW(dialogs(), MAKEINTRESOURCEW(100), nullptr, test_dialog, 0);
  ASSERT_NE(dlg, nullptr);
  SendDlgItemMessageW(dlg, 30, CB_SETCURSEL, 2, 0);
  SendDlgItemMessageW(dlg, 40, LB_SETCURSEL, 0, 0);
  CheckDlgButton(dlg, 10, BST_CHECKED);
  SetDlgItemTextW(dlg, 20, u"42");
  // Two writes of the same dialog state must give byte-identical files.
  ASSERT_TRUE(PlatWindowWritePicture(dlg, first.c_str()));
  ASSERT_TRUE(PlatWindowWritePicture(dlg, second.c_str()));
  const std::string a = read_bytes(first), b = read_bytes(second);
  ASSERT_GT(a.size(), 24u);
  // Bytes 1 to 3 of a PNG signature read "PNG".
  EXPECT_EQ(a.substr(1, 3), "PNG");
  EXPECT_EQ(a, b);
  // The picture is the dialog's window: the template's 200 x 140 units of
  // client area, converted by the font's base units, plus the frame.
  RECT client{0, 0, 200, 140};
  // MapDialogRect turns the template's 200 x 140 dialog units into pixels, which must match the
  // client size.
  MapDialogRect(dlg, &client);
  RECT window;
  GetWindowRect(dlg, &window);
  RECT inside;
  GetClientRect(dlg, &inside);
  EXPECT_EQ(inside.right, client.right);
  EXPECT_EQ(inside.bottom, client.bottom);
  // In a PNG the IHDR width sits at byte 16 and the height at byte 20, after the 8-byte signature
  // and the chunk's length and type. Both must equal the window size, frame included.
  EXPECT_EQ(big_endian(a, 16), static_cast<uint32_t>(window.right - window.left));
  EXPECT_EQ(big_endian(a, 20), static_cast<uint32_t>(window.bottom - window.top));
  DestroyWindow(dlg);
}

}  // namespace

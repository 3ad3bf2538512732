// The standard controls: the messages the driver's pages send each class,
// with the answer they rely on, and the behaviours behind them.
#include <functional>

#include "plat/memory.h"
#include "window_fixture.hpp"

namespace {

using melv::test::WindowTest;

// Each test gets one top-level parent whose procedure records what child controls send up to it.
// The WM_COMMAND notifications go into notes and the WM_CTLCOLOR* requests into colours, so a case
// can count what a control told its parent.
struct ControlsTest : WindowTest {
  HWND parent = nullptr;
  std::vector<std::pair<WORD, WORD>> notes;  // (id, code) of WM_COMMAND
  // The WM_CTLCOLOR* message numbers in arrival order. Tests clear it before creating each
  // control, so front() is that control's first request.
  std::vector<UINT> colours;

  // The procedure is static so it can serve as a window procedure, and it finds the fixture
  // through GWLP_USERDATA. Messages sent while CreateWindowExW runs arrive before SetUp stores
  // this, so they see null and are not recorded. Every message still goes on to DefWindowProcW, so
  // the parent otherwise behaves as a plain window.
  static LRESULT CALLBACK parent_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto *self = reinterpret_cast<ControlsTest *>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self != nullptr && msg == WM_COMMAND) self->notes.emplace_back(LOWORD(wp), HIWORD(wp));
    // The range test relies on WM_CTLCOLORMSGBOX through WM_CTLCOLORSTATIC being consecutive
    // message numbers, which they are in the Windows numbering.
    if (self != nullptr && msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) self->colours.push_back(msg);
    return DefWindowProcW(h, msg, wp, lp);
  }

  void SetUp() override {
    WindowTest::SetUp();
    parent = plain_window(parent_proc);
    // This must follow creation: until the pointer is stored, parent_proc records nothing.
    SetWindowLongPtrW(parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  // Creates a visible child of parent whose control id travels in the hMenu parameter, as Windows
  // expects for child windows. The default height of 100 is what the CB_GETDROPPEDCONTROLRECT case
  // checks for, and x lets two controls sit side by side.
  HWND make(const char16_t *cls, DWORD style, int id = 60, int height = 100, int x = 5) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, 5, 120, height, parent,
                           reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
  }
  // Sends a message that takes a string in lParam and 0 in wParam. For CB_ADDSTRING and
  // LB_ADDSTRING the result is the index the new entry landed at.
  LRESULT add(HWND h, UINT msg, const char16_t *text) { return SendMessageW(h, msg, 0, reinterpret_cast<LPARAM>(text)); }
  // Counts by code alone, whatever the control id. Classes that share a code number therefore add
  // up in one count, as the list-and-combo test relies on.
  int notes_of(WORD code) const {
    int n = 0;
    for (const auto &x : notes) n += x.second == code;
    return n;
  }
};

// Every message the driver's pages send a standard control, each with what
// the page expects back: none of them may fall through unanswered.
TEST_F(ControlsTest, EveryMessageThePagesSendIsAnswered) {
  // A case holds a label for SCOPED_TRACE, the class and extra style given to make, and a check
  // that receives the fixture so it can read notes.
  struct Case {
    const char *what;
    const char16_t *cls;
    DWORD style;
    std::function<void(ControlsTest &, HWND)> check;
  };
  const Case cases[] = {
      {"BM_SETCHECK/BM_GETCHECK", u"BUTTON", BS_AUTOCHECKBOX,
       [](ControlsTest &, HWND h) {
         SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
         EXPECT_EQ(SendMessageW(h, BM_GETCHECK, 0, 0), BST_CHECKED);
       }},
      {"BM_CLICK sends BN_CLICKED", u"BUTTON", BS_PUSHBUTTON,
       [](ControlsTest &t, HWND h) {
         SendMessageW(h, BM_CLICK, 0, 0);
         // The loop clears notes before each case, so a count of exactly one proves BM_CLICK
         // notified once.
         EXPECT_EQ(t.notes_of(BN_CLICKED), 1);
       }},
      {"WM_SETFONT/WM_GETFONT", u"EDIT", 0,
       [](ControlsTest &, HWND h) {
         HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
         SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
         // WM_GETFONT must hand back the very handle given to WM_SETFONT. The TRUE in lParam only
         // asks for a redraw.
         EXPECT_EQ(SendMessageW(h, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
       }},
      {"EM_LIMITTEXT/EM_SETSEL/EM_GETSEL/EM_REPLACESEL", u"EDIT", 0,
       [](ControlsTest &t, HWND h) {
         SendMessageW(h, EM_LIMITTEXT, 5, 0);
         SetWindowTextW(h, u"abcd");
         // Worked: the limit is 5 and the text "abcd" has 4 characters. Selecting 1 to 3 covers
         // "bc", and replacing it with "XYZW" would make 6 characters. Only 3 of the 4 fit, giving
         // "aXYZd", with one EN_CHANGE and one EN_MAXTEXT.
         SendMessageW(h, EM_SETSEL, 1, 3);
         DWORD a = 0, b = 0;
         SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
         EXPECT_EQ(a, 1u);
         EXPECT_EQ(b, 3u);
         // Clears whatever SetWindowTextW produced, so the counts below come from EM_REPLACESEL
         // alone.
         t.notes.clear();
         t.add(h, EM_REPLACESEL, u"XYZW");
         EXPECT_EQ(melv::test::window_text(h), u"aXYZd") << "cut at the limit";
         EXPECT_EQ(t.notes_of(EN_CHANGE), 1);
         EXPECT_EQ(t.notes_of(EN_MAXTEXT), 1);
       }},
      {"CB_ADDSTRING/SETITEMDATA/SETCURSEL/GETLBTEXT/FINDSTRINGEXACT/RESETCONTENT", u"COMBOBOX", CBS_DROPDOWNLIST,
       [](ControlsTest &t, HWND h) {
         // There is no CBS_SORT, so indices follow insertion order: "A4" at 0 and "Letter" at 1.
         EXPECT_EQ(t.add(h, CB_ADDSTRING, u"A4"), 0);
         EXPECT_EQ(t.add(h, CB_ADDSTRING, u"Letter"), 1);
         EXPECT_EQ(SendMessageW(h, CB_SETITEMDATA, 1, 65535), TRUE);
         EXPECT_EQ(SendMessageW(h, CB_GETITEMDATA, 1, 0), 65535);
         EXPECT_EQ(SendMessageW(h, CB_SETCURSEL, 1, 0), 1);
         EXPECT_EQ(SendMessageW(h, CB_GETCURSEL, 0, 0), 1);
         WCHAR text[16];
         // The answer is the length without the terminator: 6 for "Letter".
         EXPECT_EQ(SendMessageW(h, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 6);
         EXPECT_EQ(std::u16string(text), u"Letter");
         // A start of -1 searches the whole list. The match ignores case, so "letter" finds
         // "Letter" at 1.
         EXPECT_EQ(SendMessageW(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"letter")), 1);
         // An index past the end (5 with 2 entries) answers CB_ERR and also clears the selection,
         // as the next CB_GETCURSEL shows.
         EXPECT_EQ(SendMessageW(h, CB_SETCURSEL, 5, 0), CB_ERR);
         EXPECT_EQ(SendMessageW(h, CB_GETCURSEL, 0, 0), CB_ERR);
         EXPECT_EQ(SendMessageW(h, CB_RESETCONTENT, 0, 0), CB_OKAY);
         EXPECT_EQ(SendMessageW(h, CB_GETCOUNT, 0, 0), 0);
         EXPECT_EQ(t.notes_of(CBN_SELCHANGE), 0) << "selection by message notifies nothing";
       }},
      {"CB_GETDROPPEDCONTROLRECT", u"COMBOBOX", CBS_DROPDOWNLIST,
       [](ControlsTest &, HWND h) {
         // With CBS_DROPDOWNLIST the created height of 100 covers the field plus its list. The
         // window itself is only the field, under 30 pixels, while the dropped rectangle starts at
         // the window's top-left corner and spans the full 100.
         RECT dropped{}, window{};
         EXPECT_EQ(SendMessageW(h, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)), CB_OKAY);
         GetWindowRect(h, &window);
         EXPECT_EQ(dropped.left, window.left);
         EXPECT_EQ(dropped.top, window.top);
         EXPECT_EQ(dropped.bottom - dropped.top, 100) << "the height the combo box was created with";
         EXPECT_LT(window.bottom - window.top, 30) << "the field alone";
       }},
      {"LB_ADDSTRING sorted/INSERTSTRING/DELETESTRING/GETTEXT/SETCURSEL", u"LISTBOX", LBS_SORT | LBS_NOTIFY,
       [](ControlsTest &t, HWND h) {
         // LBS_SORT orders without regard to case: after "gamma" and "Alpha", "beta" lands between
         // them at 1.
         t.add(h, LB_ADDSTRING, u"gamma");
         t.add(h, LB_ADDSTRING, u"Alpha");
         EXPECT_EQ(t.add(h, LB_ADDSTRING, u"beta"), 1);
         // LB_INSERTSTRING ignores the sort, leaving zulu, Alpha, beta, gamma.
         EXPECT_EQ(SendMessageW(h, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zulu")), 0) << "an index is kept";
         WCHAR text[16];
         SendMessageW(h, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
         EXPECT_EQ(std::u16string(text), u"Alpha");
         // Selecting gamma at 3 and then deleting index 0 answers the 3 entries left. Gamma moves
         // to 2 and the selection moves with it.
         EXPECT_EQ(SendMessageW(h, LB_SETCURSEL, 3, 0), 3);
         EXPECT_EQ(SendMessageW(h, LB_DELETESTRING, 0, 0), 3);
         EXPECT_EQ(SendMessageW(h, LB_GETCURSEL, 0, 0), 2) << "the selection follows its entry";
         EXPECT_EQ(SendMessageW(h, LB_DELETESTRING, 9, 0), LB_ERR);
         EXPECT_EQ(SendMessageW(h, LB_GETTEXTLEN, 9, 0), LB_ERR);
       }},
      {"SBM_SETRANGE/SBM_SETSCROLLINFO/SBM_ENABLE_ARROWS/EnableScrollBar", u"SCROLLBAR", SBS_HORZ,
       [](ControlsTest &, HWND h) {
         // The later SIF_RANGE call replaces the 0..200 range with -100..100. SBM_SETPOS then
         // answers the old position 0 and stores 500 clamped to the maximum, 100.
         SendMessageW(h, SBM_SETRANGE, 0, 200);
         SCROLLINFO si{sizeof si, SIF_RANGE, -100, 100, 0, 0, 0};
         SendMessageW(h, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
         EXPECT_EQ(SendMessageW(h, SBM_SETPOS, 500, TRUE), 0);
         EXPECT_EQ(SendMessageW(h, SBM_GETPOS, 0, 0), 100) << "clamped to the range";
         EXPECT_TRUE(SendMessageW(h, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0));
         // SB_CTL addresses the scroll bar control itself. SB_HORZ asks for the window's own
         // standard horizontal bar, which this child has not got, so that call fails.
         EXPECT_TRUE(EnableScrollBar(h, SB_CTL, ESB_DISABLE_BOTH));
         EXPECT_FALSE(EnableScrollBar(h, SB_HORZ, ESB_DISABLE_BOTH));
       }},
      {"STM_SETIMAGE/STM_GETIMAGE", u"STATIC", SS_BITMAP,
       [](ControlsTest &, HWND h) {
         auto fake = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x1000));
         // STM_SETIMAGE answers the previous image, none for a fresh control. STM_GETIMAGE must
         // give back exactly the handle stored.
         EXPECT_EQ(SendMessageW(h, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(fake)), 0);
         EXPECT_EQ(SendMessageW(h, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(fake));
       }},
  };
  // Every case gets a fresh control, an empty notes list and a destroy at the end, so no state
  // carries over. A failing ASSERT_NE ends the whole test, not just the case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    notes.clear();
    HWND h = make(c.cls, c.style);
    ASSERT_NE(h, nullptr);
    c.check(*this, h);
    DestroyWindow(h);
  }
}

TEST_F(ControlsTest, ControlsAskTheirParentForColoursWhenTheyPaint) {
  struct Case {
    const char16_t *cls;
    DWORD style;
    UINT expected;
  } cases[] = {
      {u"BUTTON", BS_AUTOCHECKBOX, WM_CTLCOLORBTN}, {u"STATIC", SS_LEFT, WM_CTLCOLORSTATIC},
      {u"EDIT", 0, WM_CTLCOLOREDIT},                {u"EDIT", ES_READONLY, WM_CTLCOLORSTATIC},
      {u"LISTBOX", 0, WM_CTLCOLORLISTBOX},          {u"SCROLLBAR", SBS_VERT, WM_CTLCOLORSCROLLBAR},
  };
  for (const Case &c : cases) {
    colours.clear();
    HWND h = make(c.cls, c.style);
    // UpdateWindow paints the newly created, still invalid control at once. While painting, the
    // control asks its parent for colours. A read-only edit asks as a static does.
    UpdateWindow(h);
    ASSERT_FALSE(colours.empty()) << melv::test::narrow(c.cls);
    // Only the first request is checked, since a control may ask more than once while painting.
    EXPECT_EQ(colours.front(), c.expected) << melv::test::narrow(c.cls);
    DestroyWindow(h);
  }
}

TEST_F(ControlsTest, EditNotificationsFocusAndPasteFromTheClipboard) {
  // A single-line edit with id 61 and height 20, limited to 6 characters.
  HWND edit = make(u"EDIT", ES_AUTOHSCROLL, 61, 20);
  SendMessageW(edit, EM_LIMITTEXT, 6, 0);
  // Only CF_TEXT is put on the clipboard: the 8 characters plus their terminator. The end of the
  // test reads CF_UNICODETEXT, so the wide form has to be produced from the narrow one.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
  std::memcpy(GlobalLock(block), "paste\nme", 9);
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(parent));
  EmptyClipboard();
  ASSERT_NE(SetClipboardData(CF_TEXT, block), nullptr);
  CloseClipboard();
  SetFocus(edit);
  // A single-line edit pastes only up to the first line break, giving "paste" (5 characters). '!'
  // then reaches the limit of 6 and '?' is refused.
  SendMessageW(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(melv::test::window_text(edit), u"paste") << "one line in a single-line edit";
  SendMessageW(edit, WM_CHAR, u'!', 0);
  SendMessageW(edit, WM_CHAR, u'?', 0);
  EXPECT_EQ(melv::test::window_text(edit), u"paste!");
  SetFocus(parent);
  // Moving the focus to the parent gives the EN_KILLFOCUS. The paste and the '!' each give one
  // EN_CHANGE and one EN_UPDATE. The refused '?' gives neither.
  EXPECT_EQ(notes_of(EN_SETFOCUS), 1);
  EXPECT_EQ(notes_of(EN_KILLFOCUS), 1);
  EXPECT_EQ(notes_of(EN_CHANGE), 2);
  EXPECT_EQ(notes_of(EN_UPDATE), 2);
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  // A read-only edit ignores typed characters.
  SendMessageW(edit, WM_CHAR, u'x', 0);
  EXPECT_EQ(melv::test::window_text(edit), u"paste!");
  ASSERT_TRUE(OpenClipboard(parent));
  HANDLE wide = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t *>(GlobalLock(wide))), u"paste\nme");
  GlobalUnlock(wide);
  CloseClipboard();
}

TEST_F(ControlsTest, ListAndComboNotifyTheUsersChoiceOnly) {
  HWND list = make(u"LISTBOX", LBS_NOTIFY | WS_TABSTOP, 62);
  // The combo sits at x 140 so that it does not overlap the list at x 5.
  HWND combo = make(u"COMBOBOX", CBS_DROPDOWNLIST | WS_TABSTOP, 63, 120, 140);
  for (const char16_t *t : {u"one", u"two", u"three"}) {
    add(list, LB_ADDSTRING, t);
    add(combo, CB_ADDSTRING, t);
  }
  // The scripted user acts on the active window. Steps are only queued until PlatUserRun plays
  // them.
  SetActiveWindow(parent);
  // "TWO" is chosen by text and selects "two" at index 1, as the later check expects.
  PlatUserChooseText(62, u"TWO");
  PlatUserChooseIndex(63, 2);
  // There are only 3 entries, so this step fails. PlatUserRun then answers false and counts one
  // failed step.
  PlatUserChooseIndex(63, 7);  // no such entry
  EXPECT_FALSE(PlatUserRun());
  EXPECT_EQ(PlatUserFailedSteps(), 1);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  // The user's choices give one LBN_SELCHANGE from the list and one CBN_SELCHANGE from the combo.
  // Both are code 1, so the code-only count is 2. The failed step adds no dropdown.
  EXPECT_EQ(notes_of(LBN_SELCHANGE), 2) << "LBN_SELCHANGE (1) is CBN_SELCHANGE's code too";
  EXPECT_EQ(notes_of(CBN_DROPDOWN), 1);
  EXPECT_EQ(notes_of(CBN_CLOSEUP), 1);
  EXPECT_EQ(notes_of(LBN_SETFOCUS), 1);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  WCHAR text[16];
  // A drop-down-list combo's window text is its selected entry.
  GetWindowTextW(combo, text, 16);
  EXPECT_EQ(std::u16string(text), u"three");
}

// A spin beside an edit is a bar shorter than two square arrows: its two
// arrows share its length, the upper half steps up and the lower down.
TEST_F(ControlsTest, AShortBarIsASpinOfTwoArrows) {
  // The procedure is a static member of a local struct so it can serve as a window procedure. It
  // reaches the test's vector through GWLP_USERDATA and records each WM_VSCROLL request, leaving
  // out the SB_ENDSCROLL that follows each click.
  struct Scroll {
    static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
      if (msg == WM_VSCROLL && LOWORD(wp) != SB_ENDSCROLL)
        reinterpret_cast<std::vector<WORD> *>(GetWindowLongPtrW(h, GWLP_USERDATA))->push_back(LOWORD(wp));
      return DefWindowProcW(h, msg, wp, lp);
    }
  };
  std::vector<WORD> requests;
  HWND spin_parent = plain_window(Scroll::proc);
  SetWindowLongPtrW(spin_parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&requests));
  // The bar is 15 wide and 19 tall, shorter than two 15-pixel square arrows (30). Its arrows
  // therefore split the 19 pixels, upper half and lower half.
  HWND spin = CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | SBS_VERT, 5, 5, 15, 19, spin_parent,
                              reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(70)), nullptr, nullptr);
  ASSERT_NE(spin, nullptr);
  SetActiveWindow(spin_parent);
  const struct {
    int y;
    WORD request;
  } clicks[] = {{1, SB_LINEUP}, {8, SB_LINEUP}, {10, SB_LINEDOWN}, {18, SB_LINEDOWN}};
  // Each click lands at x 7, mid-width, of control 70. The clicks at y 1 and 8 fall in the upper
  // half and those at 10 and 18 in the lower.
  for (const auto &click : clicks) PlatUserClickAt(70, 7, click.y, 0);
  EXPECT_TRUE(PlatUserRun());
  std::vector<WORD> expected;
  for (const auto &click : clicks) expected.push_back(click.request);
  // Each click gives one request, in click order.
  EXPECT_EQ(requests, expected);
}

TEST_F(ControlsTest, DialogItemNumbersAndSmallCalls) {
  // The edit is a child of an ordinary window with id 64: GetDlgItemInt works by id on any parent.
  HWND edit = make(u"EDIT", 0, 64, 20);
  struct Case {
    const char16_t *text;
    BOOL is_signed;
    UINT value;
    BOOL translated;
  } cases[] = {
      {u"  42 ", FALSE, 42, TRUE},         {u"-17", TRUE, static_cast<UINT>(-17), TRUE},
      {u"-17", FALSE, 0, FALSE},           {u"4294967295", FALSE, 4294967295u, TRUE},
      {u"4294967296", FALSE, 0, FALSE},    {u"2147483648", TRUE, 0, FALSE},
      {u"12a", FALSE, 0, FALSE},           {u"", FALSE, 0, FALSE},
  };
  for (const Case &c : cases) {
    SetWindowTextW(edit, c.text);
    // ok starts at -1, which is neither TRUE nor FALSE, so the check proves GetDlgItemInt wrote
    // it.
    BOOL ok = -1;
    EXPECT_EQ(GetDlgItemInt(parent, 64, &ok, c.is_signed), c.value) << melv::test::narrow(c.text);
    EXPECT_EQ(ok, c.translated) << melv::test::narrow(c.text);
  }
  // With TRUE the UINT of -5 is shown signed, as "-5".
  SetDlgItemInt(parent, 64, static_cast<UINT>(-5), TRUE);
  EXPECT_EQ(melv::test::window_text(edit), u"-5");

  struct MulDivCase {
    int a, b, c, expected;
  } muls[] = {{7, 3, 2, 11}, {-7, 3, 2, -11}, {5, 4, 0, -1}, {0x7FFFFFFF, 2, 1, -1}, {100, 96, 72, 133}, {-8, 96, 72, -11}};
  for (const MulDivCase &m : muls) EXPECT_EQ(MulDiv(m.a, m.b, m.c), m.expected) << m.a << "*" << m.b << "/" << m.c;

  LPWSTR text = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes lpBuffer receive a pointer to a new buffer, hence the
  // cast of &text. That buffer is released with LocalFree. The expected text includes the trailing
  // CRLF.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, ERROR_ACCESS_DENIED, 0x400, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::u16string(text), u"Access is denied.\r\n");
  LocalFree(text);
  WCHAR small[4];
  // An id with no system message answers 0 and sets ERROR_MR_MID_NOT_FOUND.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, small, 4, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}

TEST_F(ControlsTest, LopenOpensPlatformPathsAndLcloseClosesThem) {
  // A file written under drives/c is opened through the matching C: path. Closing the same handle
  // a second time fails with HFILE_ERROR, as does opening a missing file.
  melv::test::write_file("drives/c/data/file.nst", "x");
  const HFILE f = _lopen("C:\\data\\file.nst", OF_READ);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(_lclose(f), HFILE_ERROR);
  EXPECT_EQ(_lopen("C:\\data\\missing.nst", OF_READ), HFILE_ERROR);
}

}  // namespace

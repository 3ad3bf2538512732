// The common controls: the notifications the scripted user's input gives
// (the table below), and the messages that fill and ask them.
#include <filesystem>
#include <functional>

#include "window_fixture.hpp"

namespace melv::test {
namespace {

// Ids of the dialog template's controls, used through SendDlgItemMessageW and GetDlgItem; template
// 400 must hold a tab control, a tree view, a trackbar and a list view under them.
constexpr int kTabs = 410, kTree = 411, kTrack = 412, kList = 413;

// What the dialog's parent heard: WM_HSCROLL with its request and the
// trackbar's position, or WM_NOTIFY with its code and the item it names.
struct Heard {
  UINT message;
  UINT code;
  // WM_HSCROLL: the trackbar position when the message arrived. List-view changes: row * 100 + new
  // state. Tree changes and deletions: the item's lParam. TCN_SELCHANGE: the new tab index.
  // TCN_SELCHANGING: -1.
  LONG value;
  bool operator==(const Heard &o) const { return message == o.message && code == o.code && value == o.value; }
};

// Shared by the dialog procedure and the test through the global below; the two refuse flags
// decide what the procedure answers to the CHANGING notifications.
struct Recorder {
  std::vector<Heard> heard;
  std::vector<UINT> drawn;  // owner-drawn list-view rows
  bool refuse_tab_change = false;
  bool refuse_list_change = false;
};

// Set in SetUp before the dialog exists and cleared in TearDown after it is destroyed. While it is
// null the procedure answers FALSE to everything, WM_INITDIALOG included.
Recorder *recorder = nullptr;

INT_PTR CALLBACK controls_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (recorder == nullptr) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_HSCROLL:
      // The position is read back from the trackbar at the moment of the message, so it already
      // holds the new value; LOWORD(wp) is the scroll request code.
      recorder->heard.push_back({msg, LOWORD(wp), static_cast<LONG>(SendMessageW(reinterpret_cast<HWND>(lp), TBM_GETPOS, 0, 0))});
      return TRUE;
    case WM_NOTIFY: {
      const auto *header = reinterpret_cast<const NMHDR *>(lp);
      LONG value = -1;
      LONG_PTR answer = 0;
      if (header->code == LVN_ITEMCHANGED || header->code == LVN_ITEMCHANGING) {
        const auto *nm = reinterpret_cast<const NMLISTVIEW *>(lp);
        // For example, row 2 becoming selected and focused gives 200 + (LVIS_SELECTED |
        // LVIS_FOCUSED), and row 0 losing both gives 0 + 0 = 0.
        value = nm->iItem * 100 + static_cast<LONG>(nm->uNewState);
        // A TRUE answer to LVN_ITEMCHANGING stops the list view from making the change.
        if (header->code == LVN_ITEMCHANGING && recorder->refuse_list_change) answer = TRUE;
      } else if (header->code == TVN_SELCHANGEDW || header->code == TVN_SELCHANGINGW) {
        // itemNew.lParam is the data given at insertion in fill, so 1001 or 1002.
        value = static_cast<LONG>(reinterpret_cast<const NMTREEVIEWW *>(lp)->itemNew.lParam);
      } else if (header->code == TVN_DELETEITEMW) {
        value = static_cast<LONG>(reinterpret_cast<const NMTREEVIEWW *>(lp)->itemOld.lParam);
      } else if (header->code == TCN_SELCHANGE) {
        // The selection is read after the change, so it is the new tab's index.
        value = static_cast<LONG>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0));
      } else if (header->code == TCN_SELCHANGING) {
        // TRUE keeps the current tab; the value stays -1 because nothing else identifies the
        // change.
        answer = recorder->refuse_tab_change ? TRUE : FALSE;
      } else {
        return FALSE;  // clicks, focus: not recorded
      }
      recorder->heard.push_back({msg, header->code, value});
      // A dialog procedure returns a notification's answer through DWLP_MSGRESULT; its own TRUE
      // only says the message was handled.
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lp);
      // Row * 100 + drawing state, e.g. a selected, focused row 0 gives ODS_SELECTED | ODS_FOCUS.
      if (item->CtlType == ODT_LISTVIEW) recorder->drawn.push_back(item->itemID * 100 + item->itemState);
      return TRUE;
    }
    default: return FALSE;
  }
}

class CommonControlsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    recorder = &rec_;
    // The control classes must be registered before the dialog is created, because its template
    // uses them.
    const INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    dlg_ = CreateDialogParamW(dialogs(), MAKEINTRESOURCEW(400), nullptr, controls_proc, 0);
    ASSERT_NE(dlg_, nullptr) << GetLastError();
    ShowWindow(dlg_, SW_SHOW);
    SetActiveWindow(dlg_);
    // fill may itself raise notifications, so heard is cleared after it and each test starts from
    // an empty record.
    fill();
    rec_.heard.clear();
  }
  void TearDown() override {
    // The dialog goes before the recorder pointer, so notifications sent while the controls are
    // destroyed still land in the live rec_.
    DestroyWindow(dlg_);
    recorder = nullptr;
    WindowTest::TearDown();
  }

  // Tabs carry lParam 70-72, the two root tree items 1001 and 1002, the trackbar 0..200 at 50, and
  // the list view three rows with lParam 260-262, only row 0 selected and focused.
  void fill() {
    const char16_t *tabs[] = {u"First", u"Second", u"Third"};
    for (int i = 0; i < 3; ++i) {
      TCITEMW item{};
      item.mask = TCIF_TEXT | TCIF_PARAM;
      item.pszText = const_cast<LPWSTR>(tabs[i]);
      item.lParam = 70 + i;
      SendDlgItemMessageW(dlg_, kTabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<LPWSTR>(u"General");
    ins.item.lParam = 1001;
    SendDlgItemMessageW(dlg_, kTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
    ins.item.pszText = const_cast<LPWSTR>(u"Paper");
    ins.item.lParam = 1002;
    SendDlgItemMessageW(dlg_, kTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
    SendDlgItemMessageW(dlg_, kTrack, TBM_SETRANGE, FALSE, MAKELPARAM(0, 200));
    SendDlgItemMessageW(dlg_, kTrack, TBM_SETPOS, TRUE, 50);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 120;
    column.pszText = const_cast<LPWSTR>(u"Tray");
    SendDlgItemMessageW(dlg_, kList, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    const char16_t *rows[] = {u"Tray 1", u"Tray 2", u"Tray 3"};
    for (int i = 0; i < 3; ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(rows[i]);
      item.lParam = 260 + i;
      item.state = i == 0 ? LVIS_SELECTED | LVIS_FOCUSED : 0;
      item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      SendDlgItemMessageW(dlg_, kList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }

  HWND item(int id) const { return GetDlgItem(dlg_, id); }

  Recorder rec_;
  HWND dlg_ = nullptr;
};

TEST_F(CommonControlsTest, TheScriptedUserGetsTheNotificationsThePagesRelyOn) {
  // Read once before the cases; the click case captures it by reference.
  const RECT channel = [&] {
    RECT r{};
    SendMessageW(item(kTrack), TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  }();
  // The cases run in order on one dialog, and each starts from the state the previous one left.
  // Trackbar: 50 → 51 by one line, → 91 by a page of 200 / 5 = 40, → 200 at End, then the click
  // before the thumb pages back 40 to 160. The arrow-key cases rely on the focus the previous
  // click left.
  const struct Case {
    const char *input;
    std::function<void()> steps;
    std::vector<Heard> expected;
  } cases[] = {
      {"trackbar: right arrow",
       [] {
         PlatUserFocus(kTrack);
         PlatUserKey(VK_RIGHT, 0);
       },
       {{WM_HSCROLL, TB_LINEDOWN, 51}, {WM_HSCROLL, TB_ENDTRACK, 51}}},
      {"trackbar: page down, a fifth of the range",
       [] {
         PlatUserFocus(kTrack);
         PlatUserKey(VK_NEXT, 0);
       },
       {{WM_HSCROLL, TB_PAGEDOWN, 91}, {WM_HSCROLL, TB_ENDTRACK, 91}}},
      {"trackbar: End",
       [] {
         PlatUserFocus(kTrack);
         PlatUserKey(VK_END, 0);
       },
       {{WM_HSCROLL, TB_BOTTOM, 200}, {WM_HSCROLL, TB_ENDTRACK, 200}}},
      {"trackbar: a click on the channel before the thumb",
       [&] { PlatUserClickAt(kTrack, channel.left + 1, (channel.top + channel.bottom) / 2, 0); },
       {{WM_HSCROLL, TB_PAGEUP, 160}, {WM_HSCROLL, TB_ENDTRACK, 160}}},
      {"tab: a click on the third tab",
       [] { PlatUserChooseText(kTabs, u"third"); },
       {{WM_NOTIFY, TCN_SELCHANGING, -1}, {WM_NOTIFY, TCN_SELCHANGE, 2}}},
      {"tab: left arrow", [] { PlatUserKey(VK_LEFT, 0); },
       {{WM_NOTIFY, TCN_SELCHANGING, -1}, {WM_NOTIFY, TCN_SELCHANGE, 1}}},
      {"tree view: a click on an item",
       [] { PlatUserChooseText(kTree, u"Paper"); },
       {{WM_NOTIFY, TVN_SELCHANGINGW, 1002}, {WM_NOTIFY, TVN_SELCHANGEDW, 1002}}},
      {"tree view: up arrow", [] { PlatUserKey(VK_UP, 0); },
       {{WM_NOTIFY, TVN_SELCHANGINGW, 1001}, {WM_NOTIFY, TVN_SELCHANGEDW, 1001}}},
      {"list view: a click on the third row",
       [] { PlatUserChooseIndex(kList, 2); },
       {{WM_NOTIFY, LVN_ITEMCHANGING, 0},
        {WM_NOTIFY, LVN_ITEMCHANGED, 0},
        {WM_NOTIFY, LVN_ITEMCHANGING, 200 + (LVIS_SELECTED | LVIS_FOCUSED)},
        {WM_NOTIFY, LVN_ITEMCHANGED, 200 + (LVIS_SELECTED | LVIS_FOCUSED)}}},
      {"list view: up arrow", [] { PlatUserKey(VK_UP, 0); },
       {{WM_NOTIFY, LVN_ITEMCHANGING, 200},
        {WM_NOTIFY, LVN_ITEMCHANGED, 200},
        {WM_NOTIFY, LVN_ITEMCHANGING, 100 + (LVIS_SELECTED | LVIS_FOCUSED)},
        {WM_NOTIFY, LVN_ITEMCHANGED, 100 + (LVIS_SELECTED | LVIS_FOCUSED)}}},
  };
  for (const Case &c : cases) {
    rec_.heard.clear();
    // heard is checked only after PlatUserRun, which must report success.
    c.steps();
    EXPECT_TRUE(PlatUserRun()) << c.input;
    EXPECT_EQ(rec_.heard, c.expected) << c.input;
  }
  // The last tab and list-view cases left tab 1 and row 1 selected.
  EXPECT_EQ(SendMessageW(item(kTabs), TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(item(kList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
}

TEST_F(CommonControlsTest, AParentCanRefuseAChange) {
  rec_.refuse_tab_change = true;
  PlatUserChooseText(kTabs, u"Second");
  rec_.refuse_list_change = true;
  // Both refusals are set before PlatUserRun plays the scripted choices.
  PlatUserChooseIndex(kList, 1);
  EXPECT_TRUE(PlatUserRun());
  EXPECT_EQ(SendMessageW(item(kTabs), TCM_GETCURSEL, 0, 0), 0) << "TCN_SELCHANGING answered TRUE";
  EXPECT_EQ(SendMessageW(item(kList), LVM_GETITEMSTATE, 1, LVIS_SELECTED), 0u) << "LVN_ITEMCHANGING answered TRUE";
  for (const Heard &h : rec_.heard) EXPECT_NE(h.code, LVN_ITEMCHANGED);
  // Changes by message: TCM_SETCURSEL says nothing, LVM_SETITEMSTATE tells.
  rec_.heard.clear();
  // Reset first, or the LVM_SETITEMSTATE below would be refused too.
  rec_.refuse_list_change = false;
  // TCM_SETCURSEL returns the previous selection, 0, and sends no notification.
  EXPECT_EQ(SendMessageW(item(kTabs), TCM_SETCURSEL, 2, 0), 0);
  LVITEMW state{};
  state.state = LVIS_SELECTED;
  state.stateMask = LVIS_SELECTED;
  EXPECT_TRUE(SendMessageW(item(kList), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state)));
  EXPECT_EQ(rec_.heard, (std::vector<Heard>{{WM_NOTIFY, LVN_ITEMCHANGING, 200 + LVIS_SELECTED},
                                            {WM_NOTIFY, LVN_ITEMCHANGED, 200 + LVIS_SELECTED}}));
}

TEST_F(CommonControlsTest, TheControlsKeepWhatTheyAreGiven) {
  // Tabs: texts and parameters by index; the display area and back.
  WCHAR text[32] = {};
  TCITEMW tab{};
  tab.mask = TCIF_TEXT | TCIF_PARAM;
  tab.pszText = text;
  tab.cchTextMax = 32;
  ASSERT_TRUE(SendMessageW(item(kTabs), TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&tab)));
  EXPECT_EQ(std::u16string(text), u"Second");
  EXPECT_EQ(tab.lParam, 71);
  RECT window{0, 0, 200, 150}, area = window;
  // FALSE turns the window rectangle into the display area; TRUE below turns the area back into
  // the window rectangle, so the round trip gives the original.
  SendMessageW(item(kTabs), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.top, window.top + 10) << "the tabs are above the display area";
  SendMessageW(item(kTabs), TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_TRUE(EqualRect(&area, &window));

  // The trackbar's range ends are 16 bits each, the minimum signed.
  SendMessageW(item(kTrack), TBM_SETRANGE, FALSE, MAKELPARAM(-10, 70000));
  EXPECT_EQ(SendMessageW(item(kTrack), TBM_GETRANGEMIN, 0, 0), -10);
  EXPECT_EQ(SendMessageW(item(kTrack), TBM_GETRANGEMAX, 0, 0), 4464);
  SendMessageW(item(kTrack), TBM_SETPOS, TRUE, 9999);
  EXPECT_EQ(SendMessageW(item(kTrack), TBM_GETPOS, 0, 0), 4464) << "kept within the range";

  // The tree: items after TVI_LAST in order, each with its text and data;
  // TVI_ROOT deletes all and tells of each.
  HWND tree = item(kTree);
  // The first root item is "General" (1001), and its next sibling is "Paper" (1002).
  const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  const auto second = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(root)));
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_PARAM;
  tv.hItem = second;
  tv.pszText = text;
  tv.cchTextMax = 32;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
  EXPECT_EQ(std::u16string(text), u"Paper");
  EXPECT_EQ(tv.lParam, 1002);
  TVINSERTSTRUCTW child{};
  child.hParent = root;
  child.hInsertAfter = TVI_LAST;
  child.item.mask = TVIF_TEXT | TVIF_PARAM;
  child.item.lParam = 1003;
  child.item.pszText = const_cast<LPWSTR>(u"\u30B3\u30D4\u30FC\uFF1A3");
  ASSERT_NE(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&child)), 0);
  // The count covers every item, the new child of "General" included: 2 + 1 = 3.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);
  // A handle no insertion returned, so the insertion fails and returns 0.
  child.hParent = reinterpret_cast<HTREEITEM>(0x7777);
  EXPECT_EQ(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&child)), 0) << "no such parent";
  rec_.heard.clear();
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
  // The child 1003 is deleted before its parent 1001, then 1002.
  EXPECT_EQ(rec_.heard, (std::vector<Heard>{{WM_NOTIFY, TVN_DELETEITEMW, 1003},
                                            {WM_NOTIFY, TVN_DELETEITEMW, 1001},
                                            {WM_NOTIFY, TVN_DELETEITEMW, 1002}}))
      << "each item told, children first";

  // The list view: only the state bits of the mask are taken at insertion.
  LVITEMW row{};
  row.mask = LVIF_TEXT | LVIF_STATE | LVIF_PARAM;
  // An index past the end appends; with three rows the new one gets index 3.
  row.iItem = 99;
  row.pszText = const_cast<LPWSTR>(u"Tray 4");
  row.state = LVIS_SELECTED;
  // A zero stateMask means the LVIS_SELECTED in state is ignored, so row 3 stays unselected.
  row.stateMask = 0;
  row.lParam = 263;
  EXPECT_EQ(SendMessageW(item(kList), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)), 3) << "appended";
  EXPECT_EQ(SendMessageW(item(kList), LVM_GETITEMSTATE, 3, LVIS_SELECTED), 0u);
  LVFINDINFOW find{LVFI_PARAM, nullptr, 263, POINT{}, 0};
  // The search starts from -1, the beginning, and matches the lParam 263 given above.
  EXPECT_EQ(SendMessageW(item(kList), LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 3);
}

TEST_F(CommonControlsTest, OwnerDrawnRowsAreDrawnByTheParentInPictures) {
  // Focus is set so that row 0, selected in fill, also draws with ODS_FOCUS.
  SetFocus(item(kList));
  rec_.drawn.clear();
  std::filesystem::create_directories(MELV_PICTURES);
  // Making the picture paints the dialog, and the list view's rows arrive as WM_DRAWITEM to the
  // procedure; rows 1 and 2 have no state, giving 100 and 200.
  ASSERT_TRUE(PlatWindowWritePicture(dlg_, (std::string(MELV_PICTURES) + "/common_controls.png").c_str()));
  EXPECT_EQ(rec_.drawn, (std::vector<UINT>{0 + (ODS_SELECTED | ODS_FOCUS), 100, 200}));
}

TEST(CommonControlClasses, ARegistrationOfTheWrongSizeIsRefused) {
  // cbSize has to equal the structure's size exactly; one byte more fails the call.
  INITCOMMONCONTROLSEX bad{sizeof(INITCOMMONCONTROLSEX) + 1, ICC_TAB_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&bad));
  const INITCOMMONCONTROLSEX good{sizeof good, ICC_LISTVIEW_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&good));
  WNDCLASSEXW wc{};
  EXPECT_TRUE(GetClassInfoExW(nullptr, WC_LISTVIEWW, &wc));
}

}  // namespace
}  // namespace melv::test

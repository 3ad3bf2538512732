// Property sheets and the common property-sheet host: pages made when
// first shown, the notifications around switching, OK, Apply and Cancel,
// the host's reasons and results, and the pages it must leave out.
#include <functional>

#include "window_fixture.hpp"

namespace melv::test {
namespace {

// Ids of controls on the page templates. kCollate is a button the tests click. kPapers is a list
// box that page_proc fills with two paper names.
constexpr int kCollate = 311, kPapers = 320;

struct PageEvent {
  int page;
  UINT what;  // WM_INITDIALOG or a PSN_ code
  bool operator==(const PageEvent &o) const { return page == o.page && what == o.what; }
};

// What the pages do and heard.
struct Pages {
  std::vector<PageEvent> events;
  // A positive count makes page_proc refuse leaving the page that many times before it lets the
  // user switch.
  int refuse_leaving = 0;           // PSN_KILLACTIVE answers TRUE this many times
  LONG_PTR apply_answer[3] = {};    // each page's answer to PSN_APPLY
  bool query_cancel_refuses = false;
  // The dialog window each page had when it was last made, indexed by page number 0 to 2. Tests
  // compare it with PSM_GETCURRENTPAGEHWND.
  HWND last_dialog[3] = {};
  std::vector<std::pair<int, int>> commands;  // {page, command id} of the buttons put on the sheet
};

// page_proc reaches the current test's record through this global. The fixture's SetUp points it
// at pages_, and TearDown clears it.
Pages *pages = nullptr;

// One dialog procedure serves every page. The page number comes from the lParam of the page
// record, which WM_INITDIALOG receives as lp.
INT_PTR CALLBACK page_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    const auto *psp = reinterpret_cast<const PROPSHEETPAGEW *>(lp);
    // The page number is stored in DWLP_USER, since later messages do not carry the record. The
    // page number then indexes the three-slot arrays in Pages, so it must be 0, 1 or 2.
    SetWindowLongPtrW(dlg, DWLP_USER, psp->lParam);
    pages->events.push_back({static_cast<int>(psp->lParam), WM_INITDIALOG});
    pages->last_dialog[psp->lParam] = dlg;
    // Only the paper page has the list. Filling it here lets PlatUserChooseText find "Letter" in
    // it.
    if (HWND list = GetDlgItem(dlg, kPapers)) {
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Letter"));
    }
    return TRUE;
  }
  const auto page = static_cast<int>(GetWindowLongPtrW(dlg, DWLP_USER));
  // Ids at or above 11111 are buttons a test puts on the sheet itself, 11111 and 22222. Each is
  // logged with the page that received it.
  if (msg == WM_COMMAND && LOWORD(wp) >= 11111) pages->commands.push_back({page, LOWORD(wp)});
  // A selection change or a click counts as a change: it is logged, and PSM_CHANGED tells the
  // sheet, which enables Apply. A click on a sheet button with an id of 11111 or above also lands
  // here.
  if (msg == WM_COMMAND && (HIWORD(wp) == LBN_SELCHANGE || HIWORD(wp) == BN_CLICKED)) {
    pages->events.push_back({page, PSM_CHANGED});
    SendMessageW(GetParent(dlg), PSM_CHANGED, reinterpret_cast<WPARAM>(dlg), 0);
    return TRUE;
  }
  // Any other message besides a notification is left to the dialog manager by returning FALSE.
  if (msg != WM_NOTIFY) return FALSE;
  const auto *n = reinterpret_cast<const PSHNOTIFY *>(lp);
  // Every notification is logged, including the ones answered with 0.
  pages->events.push_back({page, n->hdr.code});
  LONG_PTR answer = 0;
  // PSN_KILLACTIVE answers TRUE while refuse_leaving lasts, counting it down. PSN_APPLY answers
  // with the page's own value. PSN_QUERYCANCEL answers TRUE to refuse the cancel. Every other code
  // answers 0.
  if (n->hdr.code == PSN_KILLACTIVE && pages->refuse_leaving > 0) {
    --pages->refuse_leaving;
    answer = TRUE;
  } else if (n->hdr.code == PSN_APPLY) {
    answer = pages->apply_answer[page];
  } else if (n->hdr.code == PSN_QUERYCANCEL) {
    answer = pages->query_cancel_refuses ? TRUE : FALSE;
  }
  // A dialog procedure answers WM_NOTIFY through DWLP_MSGRESULT and returns TRUE to say it handled
  // the message.
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, answer);
  return TRUE;
}

// Page index uses template 300 + index, so pages 0, 1 and 2 are templates 300, 301 and 302. lParam
// carries the index to page_proc. The record uses the V3 size; BadPagesAreRefusedOrLeftOut shows
// that 40 is refused.
PROPSHEETPAGEW page_record(HINSTANCE instance, int index) {
  PROPSHEETPAGEW psp{};
  psp.dwSize = PROPSHEETPAGEW_V3_SIZE;
  psp.dwFlags = PSP_HASHELP;
  psp.hInstance = instance;
  psp.pszTemplate = MAKEINTRESOURCEW(300 + index);
  psp.pfnDlgProc = page_proc;
  psp.lParam = index;
  return psp;
}

// The caller of the host: what it heard and what it does.
struct Caller {
  // Each host test reaches this state through lParamInit. The fields set how caller_function
  // answers, and the vectors log what the host did.
  HINSTANCE instance = nullptr;
  std::vector<WORD> reasons;
  std::vector<LRESULT> results_set;
  // This is returned for PROPSHEETUI_REASON_INIT. A value of -1 makes the host give up with
  // ERR_CPSUI_GETLASTERROR.
  LONG init_answer = 1;
  int pages_to_add = 3;
  std::vector<LONG_PTR> add_answers;
  // This is the result handed back at DESTROY. The host then returns it through its DWORD out
  // parameter.
  ULONG_PTR final_result = 5;
};

// Logs every reason the host gives, then answers it. For INIT it builds and adds pages, and for
// the header it supplies title and flags. At DESTROY it sets the result, and for SET_RESULT it
// records what the host reports.
LONG CALLBACK caller_function(PPROPSHEETUI_INFO info, LPARAM lParam) {
  auto *caller = reinterpret_cast<Caller *>(info->lParamInit);
  caller->reasons.push_back(info->Reason);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      // Each page is created and handed to the host through pfnComPropSheet. The answers are kept
      // so the test can check that each page was taken (nonzero).
      for (int i = 0; i < caller->pages_to_add; ++i) {
        const PROPSHEETPAGEW psp = page_record(caller->instance, i);
        HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
        caller->add_answers.push_back(
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(page), 0));
      }
      return caller->init_answer;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto *header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      // PSUIHDRF_NOAPPLYNOW removes the Apply button, and PSUIHDRF_PROPTITLE makes the caption
      // "Kestro A Properties". Because the header names an icon, the host does not ask GET_ICON.
      header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      header->pTitle = const_cast<LPWSTR>(u"Kestro A");
      header->hInst = caller->instance;
      header->IconID = 64082;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      info->Result = caller->final_result;
      // Besides storing Result directly, this asks the host to set the result. That request comes
      // back as a SET_RESULT reason, which is why SET_RESULT follows DESTROY in the expected
      // reasons.
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, static_cast<LPARAM>(caller->final_result));
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto *result = reinterpret_cast<const SETRESULT_INFO *>(lParam);
      caller->results_set.push_back(result->Result);
      // The reported result is both logged and stored in info->Result.
      info->Result = static_cast<ULONG_PTR>(result->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_GET_ICON: return -1;
    default: return 1;
  }
}

class PropertySheetTest : public WindowTest {
 protected:
  // pages is pointed at this test's pages_, and caller_ is given the dialog module, before any
  // page can be made.
  void SetUp() override {
    WindowTest::SetUp();
    pages = &pages_;
    caller_.instance = dialogs();
  }
  void TearDown() override {
    pages = nullptr;
    WindowTest::TearDown();
  }
  // Runs the common property-sheet host with caller_function, passing caller_ so it returns as
  // lParamInit. The call runs the sheet until it closes, so every PlatUser step must be queued
  // before it.
  LONG host(DWORD *result) {
    return CommonPropertySheetUIW(nullptr, caller_function, reinterpret_cast<LPARAM>(&caller_), result);
  }
  HWND sheet() const { return GetActiveWindow(); }
  // A sheet of two page records, without an Apply button.
  static PROPSHEETHEADERW two_pages(PROPSHEETPAGEW (&records)[2]) {
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.nPages = 2;
    header.ppsp = records;
    return header;
  }
  // Returns the logged events with the given code, in the order they happened.
  std::vector<PageEvent> events_of(UINT what) const {
    std::vector<PageEvent> out;
    for (const PageEvent &e : pages_.events)
      if (e.what == what) out.push_back(e);
    return out;
  }

  Pages pages_;
  Caller caller_;
};

// Reads tab i's text into a 64-character buffer. The buffer starts zeroed, so a failed read yields
// an empty string.
std::u16string tab_text(HWND tabs, int i) {
  WCHAR text[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  return text;
}

TEST_F(PropertySheetTest, TheHostShowsTheCallersPagesAndReturnsItsResult) {
  // The first attempt to leave page 0 is refused.
  pages_.refuse_leaving = 1;
  struct Seen {
    std::u16string caption;
    std::vector<std::u16string> tabs;
    bool apply_button = true, help_enabled = false;
  } seen;
  // PlatUserCall runs the lambda at its place among the queued steps, while the sheet is showing.
  // The lambda captures nothing, so it can pass as a plain function pointer, and its state travels
  // through the data pointer.
  PlatUserCall([](void *data) {
    auto *s = static_cast<Seen *>(data);
    HWND sheet = GetActiveWindow();
    s->caption = window_text(sheet);
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    for (int i = 0; i < SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0); ++i) s->tabs.push_back(tab_text(tabs, i));
    s->apply_button = GetDlgItem(sheet, ID_APPLY_NOW) != nullptr;
  }, &seen);
  PlatUserChooseText(IDC_SHEET_TABS, u"Paper");  // refused once: the page stays
  PlatUserChooseText(IDC_SHEET_TABS, u"Paper");
  PlatUserChooseText(kPapers, u"Letter");  // the page says it changed
  // OK sends PSN_APPLY to every page made so far, then closes the sheet.
  PlatUserClick(IDOK, 0);
  DWORD result = 0;
  EXPECT_EQ(host(&result), CPSUI_OK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(seen.caption, u"Kestro A Properties");
  EXPECT_EQ(seen.tabs, (std::vector<std::u16string>{u"General", u"Paper", u"Advanced"}));
  EXPECT_FALSE(seen.apply_button) << "PSUIHDRF_NOAPPLYNOW";
  for (LONG_PTR answer : caller_.add_answers) EXPECT_NE(answer, 0) << "each page taken";

  EXPECT_EQ(events_of(WM_INITDIALOG), (std::vector<PageEvent>{{0, WM_INITDIALOG}, {1, WM_INITDIALOG}}))
      << "pages are made when first shown; the third never was";
  // Page 0 hears PSN_KILLACTIVE twice, the refused attempt and the accepted one. Page 1 hears it
  // when OK is pressed.
  EXPECT_EQ(events_of(PSN_KILLACTIVE), (std::vector<PageEvent>{{0, PSN_KILLACTIVE}, {0, PSN_KILLACTIVE}, {1, PSN_KILLACTIVE}}));
  EXPECT_EQ(events_of(PSN_SETACTIVE), (std::vector<PageEvent>{{0, PSN_SETACTIVE}, {1, PSN_SETACTIVE}}));
  EXPECT_EQ(events_of(PSM_CHANGED), (std::vector<PageEvent>{{1, PSM_CHANGED}}));
  EXPECT_EQ(events_of(PSN_APPLY), (std::vector<PageEvent>{{0, PSN_APPLY}, {1, PSN_APPLY}}))
      << "every page made hears the apply";
  EXPECT_EQ(caller_.reasons, (std::vector<WORD>{PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_GET_INFO_HEADER,
                                                 PROPSHEETUI_REASON_DESTROY, PROPSHEETUI_REASON_SET_RESULT}))
      << "no GET_ICON: the header names an icon; DESTROY once";
  // Only one result was set, the 5 from final_result at DESTROY.
  EXPECT_EQ(caller_.results_set, (std::vector<LRESULT>{5}));
  EXPECT_EQ(result, 5u) << "the result the caller set";
}

TEST_F(PropertySheetTest, ApplyIsEnabledByAChangeAndCancelResetsEveryPage) {
  // The header's PSH_HASHELP, together with the pages' PSP_HASHELP, makes the Help button usable.
  PROPSHEETPAGEW records[3] = {page_record(dialogs(), 0), page_record(dialogs(), 1), page_record(dialogs(), 2)};
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_HASHELP;
  header.hInstance = dialogs();
  header.pszCaption = u"Sheet";
  header.nPages = 3;
  header.ppsp = records;
  struct Seen {
    BOOL apply_before = TRUE, apply_after = FALSE, apply_after_apply = TRUE;
    HWND current = nullptr;
  } seen;
  PlatUserCall([](void *data) { static_cast<Seen *>(data)->apply_before = IsWindowEnabled(GetDlgItem(GetActiveWindow(), ID_APPLY_NOW)); }, &seen);
  // The click on page 0 sends BN_CLICKED, page_proc answers with PSM_CHANGED, and Apply becomes
  // enabled.
  PlatUserClick(kCollate, 0);
  PlatUserCall([](void *data) {
    auto *s = static_cast<Seen *>(data);
    s->apply_after = IsWindowEnabled(GetDlgItem(GetActiveWindow(), ID_APPLY_NOW));
    // The current page is read while page 0 is still shown, so it must be the window page 0 was
    // given.
    s->current = reinterpret_cast<HWND>(SendMessageW(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
  }, &seen);
  // Apply reaches only page 0, because pages 1 and 2 have not been made yet.
  PlatUserClick(ID_APPLY_NOW, 0);
  PlatUserCall([](void *data) { static_cast<Seen *>(data)->apply_after_apply = IsWindowEnabled(GetDlgItem(GetActiveWindow(), ID_APPLY_NOW)); }, &seen);
  // Help is sent as PSN_HELP to the current page, page 0.
  PlatUserClick(IDHELP, 0);
  // Showing Advanced makes page 2. The cancel then asks the current page, page 2, with
  // PSN_QUERYCANCEL, and sends PSN_RESET to every page made, 0 and 2.
  PlatUserChooseText(IDC_SHEET_TABS, u"Advanced");
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(PropertySheetW(&header), 1) << "an Apply succeeded before the cancel";
  EXPECT_FALSE(seen.apply_before);
  EXPECT_TRUE(seen.apply_after);
  EXPECT_FALSE(seen.apply_after_apply) << "an apply clears the changes";
  EXPECT_EQ(seen.current, pages_.last_dialog[0]);
  EXPECT_EQ(events_of(PSN_APPLY), (std::vector<PageEvent>{{0, PSN_APPLY}}));
  EXPECT_EQ(events_of(PSN_HELP), (std::vector<PageEvent>{{0, PSN_HELP}}));
  EXPECT_EQ(events_of(PSN_QUERYCANCEL), (std::vector<PageEvent>{{2, PSN_QUERYCANCEL}}));
  EXPECT_EQ(events_of(PSN_RESET), (std::vector<PageEvent>{{0, PSN_RESET}, {2, PSN_RESET}}));
}

// The frame's caption and buttons speak the thread's UI language: the
// user's, until the thread sets one (a German page drawn on an English
// system gets a German frame).
TEST_F(PropertySheetTest, TheFrameSpeaksTheThreadsUiLanguage) {
  struct Words {
    std::u16string caption, cancel, apply, help;
    bool operator==(const Words &o) const {
      return caption == o.caption && cancel == o.cancel && apply == o.apply && help == o.help;
    }
  };
  const Words english{u"Sheet Properties", u"Cancel", u"&Apply", u"Help"};
  const Words german{u"Sheet - Eigenschaften", u"Abbrechen", u"\u00DC&bernehmen", u"Hilfe"};
  // A zero thread language follows the user language. That is English with an empty ini and German
  // with 0x0407 set there. A thread language that is set wins either way, including 0x0409 over a
  // German user language.
  struct Case {
    const char *ini;
    LANGID thread;  // 0: none set
    const Words &expected;
  } const cases[] = {
      {"", 0, english},
      {"[system]\nuser_language = 0x0407\n", 0, german},
      {"", 0x0407, german},
      {"[system]\nuser_language = 0x0407\n", 0x0409, english},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.ini) + " thread " + std::to_string(c.thread));
    write_platform_ini(c.ini);
    // SetThreadUILanguage(0) leaves the thread without a language of its own for this case.
    SetThreadUILanguage(c.thread);
    PROPSHEETPAGEW records[2] = {page_record(dialogs(), 0), page_record(dialogs(), 1)};
    PROPSHEETHEADERW header = two_pages(records);
    // The Apply button is turned back on, help is added, and PSH_PROPTITLE makes the caption take
    // the language's own "Properties" form.
    header.dwFlags = (header.dwFlags & ~PSH_NOAPPLYNOW) | PSH_HASHELP | PSH_PROPTITLE;
    header.hInstance = dialogs();
    header.pszCaption = u"Sheet";
    Words seen;
    PlatUserCall([](void *data) {
      auto *w = static_cast<Words *>(data);
      HWND sheet = GetActiveWindow();
      w->caption = window_text(sheet);
      w->cancel = window_text(GetDlgItem(sheet, IDCANCEL));
      w->apply = window_text(GetDlgItem(sheet, ID_APPLY_NOW));
      w->help = window_text(GetDlgItem(sheet, IDHELP));
    }, &seen);
    PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(PropertySheetW(&header), 0);
    // The thread language is set back to none at once, so later cases and tests start unset.
    SetThreadUILanguage(0);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    PlatUserReset();
    // narrow makes the UTF-16 texts printable in the failure message.
    EXPECT_TRUE(seen == c.expected) << narrow(seen.caption) << " / " << narrow(seen.cancel) << " / "
                                    << narrow(seen.apply) << " / " << narrow(seen.help);
  }
}

TEST_F(PropertySheetTest, APageRefusingTheApplyKeepsTheSheetOpen) {
  PROPSHEETPAGEW records[2] = {page_record(dialogs(), 0), page_record(dialogs(), 1)};
  const PROPSHEETHEADERW header = two_pages(records);
  // PSNRET_INVALID from page 1 stops the OK and brings page 1 back to the front.
  pages_.apply_answer[1] = PSNRET_INVALID;
  struct Seen {
    HWND current = nullptr;
  } seen;
  // Visiting Paper makes page 1, so it can hear the apply at all.
  PlatUserChooseText(IDC_SHEET_TABS, u"Paper");
  PlatUserChooseText(IDC_SHEET_TABS, u"General");
  PlatUserClick(IDOK, 0);  // page 1 refuses: it is shown again
  PlatUserCall([](void *data) {
    static_cast<Seen *>(data)->current = reinterpret_cast<HWND>(SendMessageW(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
    // The lambda runs while page 1 is shown again after refusing. It lets page 1 accept next time
    // and posts the button press, which the sheet handles only after the lambda returns.
    pages->apply_answer[1] = PSNRET_NOERROR;
    // A page may press OK itself, later, as the driver's pages do.
    PostMessageW(GetActiveWindow(), PSM_PRESSBUTTON, PSBTN_OK, 0);
  }, &seen);
  EXPECT_EQ(PropertySheetW(&header), 1);
  EXPECT_EQ(seen.current, pages_.last_dialog[1]);
  // Each round of applies goes through the pages in order: first 0, then 1, which refuses. The
  // second round asks both pages again.
  EXPECT_EQ(events_of(PSN_APPLY), (std::vector<PageEvent>{{0, PSN_APPLY}, {1, PSN_APPLY}, {0, PSN_APPLY}, {1, PSN_APPLY}}));
}

TEST_F(PropertySheetTest, ButtonsAPagePutsOnTheSheetSpeakToTheCurrentPage) {
  PROPSHEETPAGEW records[2] = {page_record(dialogs(), 0), page_record(dialogs(), 1)};
  const PROPSHEETHEADERW header = two_pages(records);
  // As the driver's pages do: OK takes another id, an extra button joins it.
  PlatUserCall([](void *) {
    HWND sheet = GetActiveWindow();
    HWND ok = GetDlgItem(sheet, IDOK);
    RECT rect{};
    GetWindowRect(ok, &rect);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT *>(&rect), 2);
    // With OK's id changed to 11111, clicking it is no longer IDOK to the sheet. The sheet passes
    // it to the current page as a command.
    SetWindowLongPtrW(ok, GWLP_ID, 11111);
    // The extra button, id 22222, sits at x = 5 in the same row as OK and takes OK's height.
    CreateWindowExW(0, u"BUTTON", u"Save", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, rect.top, 60,
                    rect.bottom - rect.top, sheet, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(22222)), nullptr,
                    nullptr);
  }, nullptr);
  PlatUserClick(11111, 0);
  PlatUserChooseText(IDC_SHEET_TABS, u"Paper");
  PlatUserClick(22222, 0);
  PlatUserCall([](void *) { PostMessageW(GetActiveWindow(), PSM_PRESSBUTTON, PSBTN_OK, 0); }, nullptr);
  EXPECT_EQ(PropertySheetW(&header), 1) << "PSM_PRESSBUTTON pressed OK under its new id";
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  // The click on 11111 with page 0 current reaches page 0. The click on 22222 after switching to
  // Paper reaches page 1.
  EXPECT_EQ(pages_.commands, (std::vector<std::pair<int, int>>{{0, 11111}, {1, 22222}}));
  // Neither click applied anything. Only the posted PSBTN_OK sent PSN_APPLY, to both made pages.
  EXPECT_EQ(events_of(PSN_APPLY), (std::vector<PageEvent>{{0, PSN_APPLY}, {1, PSN_APPLY}}));
}

// Answering 0 to PSPCB_CREATE refuses to make the page; every other callback message gets 1.
UINT CALLBACK refuse_creation(HWND, UINT msg, PROPSHEETPAGEW *) { return msg == PSPCB_CREATE ? 0 : 1; }

TEST_F(PropertySheetTest, BadPagesAreRefusedOrLeftOut) {
  PROPSHEETPAGEW psp = page_record(dialogs(), 0);
  // A dwSize of 40 is smaller than any record size the sheet accepts.
  psp.dwSize = 40;
  EXPECT_EQ(CreatePropertySheetPageW(&psp), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  psp = page_record(dialogs(), 0);
  psp.pfnDlgProc = nullptr;
  EXPECT_EQ(CreatePropertySheetPageW(&psp), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  psp = page_record(dialogs(), 0);
  psp.pszTemplate = MAKEINTRESOURCEW(399);
  EXPECT_EQ(CreatePropertySheetPageW(&psp), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // A null record is refused too; the last error is not checked in that case.
  EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);

  // A sheet of a page that cannot be made, one whose callback refuses, and
  // one that is fine: only the last is shown.
  PROPSHEETPAGEW records[3] = {page_record(dialogs(), 0), page_record(dialogs(), 1), page_record(dialogs(), 2)};
  // Template 399 does not exist, so page 0 cannot be made. Page 1 is refused by its callback,
  // which leaves only page 2.
  records[0].pszTemplate = MAKEINTRESOURCEW(399);
  records[1].dwFlags |= PSP_USECALLBACK;
  records[1].pfnCallback = refuse_creation;
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.nPages = 3;
  header.ppsp = records;
  struct Seen {
    LRESULT tabs = 0;
  } seen;
  PlatUserCall([](void *data) {
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(GetActiveWindow(), PSM_GETTABCONTROL, 0, 0));
    static_cast<Seen *>(data)->tabs = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
  }, &seen);
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(PropertySheetW(&header), 0);
  // Only one tab is made, and only page 2 ever receives WM_INITDIALOG.
  EXPECT_EQ(seen.tabs, 1);
  EXPECT_EQ(events_of(WM_INITDIALOG), (std::vector<PageEvent>{{2, WM_INITDIALOG}}));

  // A header size of 20 is refused outright with -1.
  header.dwSize = 20;
  EXPECT_EQ(PropertySheetW(&header), -1);
  header.dwSize = sizeof header;
  // With one page, only the page that cannot be made is left, so the sheet returns -1.
  header.nPages = 1;
  EXPECT_EQ(PropertySheetW(&header), -1) << "no page can be shown";
}

TEST_F(PropertySheetTest, TheHostCallsDestroyOnceWhateverHappens) {
  // When INIT answers -1, the host returns ERR_CPSUI_GETLASTERROR and gives no other reason, not
  // even DESTROY. With no pages added, the host still asks for the header, calls DESTROY and then
  // SET_RESULT, and returns ERR_CPSUI_NO_PROPSHEETPAGE.
  const struct Case {
    const char *what;
    LONG init_answer;
    int pages;
    LONG expected;
    std::vector<WORD> reasons;
  } cases[] = {
      {"INIT fails", -1, 1, ERR_CPSUI_GETLASTERROR, {PROPSHEETUI_REASON_INIT}},
      {"no page added", 1, 0, ERR_CPSUI_NO_PROPSHEETPAGE,
       {PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_GET_INFO_HEADER, PROPSHEETUI_REASON_DESTROY,
        PROPSHEETUI_REASON_SET_RESULT}},
  };
  for (const Case &c : cases) {
    // caller_ is rebuilt for each case so the reasons start empty. The instance is set again
    // because the rebuild cleared it.
    caller_ = Caller{};
    caller_.instance = dialogs();
    caller_.init_answer = c.init_answer;
    caller_.pages_to_add = c.pages;
    DWORD result = 77;
    EXPECT_EQ(host(&result), c.expected) << c.what;
    EXPECT_EQ(caller_.reasons, c.reasons) << c.what;
  }
  // A null caller function is refused with ERR_CPSUI_INVALID_PDATA.
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, nullptr, 0, nullptr), ERR_CPSUI_INVALID_PDATA);

  // Functions the host does not offer answer 0, as does a page it cannot take.
  struct Probe {
    LONG_PTR unknown = -1, bogus_page = -1;
  } probe;
  // A lambda without captures converts to PFNPROPSHEETUI. Its Probe comes back through lParamInit.
  const PFNPROPSHEETUI probing = [](PPROPSHEETUI_INFO info, LPARAM) -> LONG {
    auto *p = reinterpret_cast<Probe *>(info->lParamInit);
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
      // Function number 5 is not one the host offers, and 0x1234 is not a page handle; both must
      // answer 0. Answering -1 ends the host at INIT.
      p->unknown = info->pfnComPropSheet(info->hComPropSheet, 5, 0, 0);
      p->bogus_page = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, 0x1234, 0);
      return -1;
    }
    return 1;
  };
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, probing, reinterpret_cast<LPARAM>(&probe), nullptr), ERR_CPSUI_GETLASTERROR);
  EXPECT_EQ(probe.unknown, 0);
  EXPECT_EQ(probe.bogus_page, 0);
}

TEST_F(PropertySheetTest, PagesOfAThemedSheetTakeTheTabTexture) {
  const struct Case {
    const char *ini;
    bool texture;
  } cases[] = {{"[display]\nthemes = 1\n", true},
               {"[display]\nthemes = 0\n", false},
               {"[display]\ncommon_controls = 5.82\n", false}};
  for (const Case &c : cases) {
    write_platform_ini(c.ini);
    PROPSHEETPAGEW record = page_record(dialogs(), 0);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // PSH_MODELESS makes PropertySheetW return the sheet window at once instead of running it. The
    // test then drives and destroys the sheet itself.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    header.nPages = 1;
    header.ppsp = &record;
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_NE(sheet, nullptr) << c.ini;
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_EQ(IsThemeDialogTextureEnabled(page) != FALSE, c.texture) << c.ini;
    // Pressing Cancel by message ends the sheet but leaves its window, which is why DestroyWindow
    // still follows.
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    EXPECT_EQ(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0) << "a modeless sheet that ended has no page";
    DestroyWindow(sheet);
  }
}

}  // namespace
}  // namespace melv::test

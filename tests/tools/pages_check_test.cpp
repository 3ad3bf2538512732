// melvpages' review of a drawn page, on a small page of its own: what a
// person would call wrong is named once, what the layout or the pages mean
// is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fresh_root.hpp"
#include "page_check.hpp"
#include "window_reading.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/gdi.h"
#include "plat/user_script.h"

namespace {
namespace pages_check_test {

using melv::pages::CheckDrawnPage;
using melv::pages::Finding;
using melv::pages::FindingKind;

class PageCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatUserReset();
    page_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(page_);
    PlatUserReset();
  }

  HWND add(const char16_t *kind, int id, const char16_t *text, DWORD style, RECT r) {
    HWND made = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, page_, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                                nullptr);
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return made;
  }

  // The page drawn as melvpages draws it, then checked as page `id`.
  std::vector<Finding> check(int id) {
    const std::string picture = (melv::test::root() / "page.png").string();
    EXPECT_TRUE(PlatWindowWritePicture(page_, picture.c_str()));
    return CheckDrawnPage(page_, id, nullptr);
  }

  HWND page_ = nullptr;
};

// The findings of a kind, those the pages mean left out.
std::vector<std::string> of_kind(const std::vector<Finding> &findings, FindingKind kind) {
  std::vector<std::string> out;
  for (const Finding &f : findings)
    if (f.kind == kind && f.expected == nullptr) out.push_back(std::to_string(f.control) + ": " + f.what);
  return out;
}

// The findings the pages mean, each with why.
std::vector<std::string> expected(const std::vector<Finding> &findings) {
  std::vector<std::string> out;
  for (const Finding &f : findings)
    if (f.expected != nullptr) out.push_back(std::to_string(f.control) + ": " + f.what + " (" + f.expected + ")");
  return out;
}

TEST_F(PageCheck, NamesEachKindOfFindingOnce) {
  // Overlap: two buttons on one another; a group box around a control and
  // two controls collapsed to a pixel are none.
  add(u"BUTTON", 10, u"A", BS_PUSHBUTTON, {10, 10, 80, 30});
  add(u"BUTTON", 11, u"B", BS_PUSHBUTTON, {60, 20, 140, 40});
  add(u"BUTTON", 12, u"Group", BS_GROUPBOX, {200, 10, 390, 120});
  add(u"BUTTON", 13, u"Inside", BS_AUTOCHECKBOX, {210, 30, 380, 46});
  add(u"STATIC", 14, u"", SS_LEFT, {5, 280, 6, 281});
  add(u"STATIC", 15, u"", SS_LEFT, {5, 280, 6, 281});
  // Cut text: a label narrower than its word.
  add(u"STATIC", 20, u"Skalierung", SS_LEFTNOWORDWRAP, {10, 60, 30, 76});
  // Cut rows: a list whose rows are taller than the room inside it; one
  // that holds a row whole is none.
  for (const auto &[id, bottom] : {std::pair{50, 160}, std::pair{51, 190}}) {
    HWND list = add(u"LISTBOX", id, u"", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER,
                    {id == 50 ? 200 : 300, 130, id == 50 ? 290 : 390, bottom});
    SendMessageW(list, LB_SETITEMHEIGHT, 0, 40);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"2-up"));
  }
  // Empty lists: a combo with no entry; one with an entry is none.
  add(u"COMBOBOX", 30, u"", CBS_DROPDOWNLIST, {10, 90, 180, 200});
  HWND filled = add(u"COMBOBOX", 31, u"", CBS_DROPDOWNLIST, {10, 120, 180, 220});
  SendMessageW(filled, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
  SendMessageW(filled, CB_SETCURSEL, 0, 0);
  // Summary lines: a value of digits alone is bare; a name, a unit or a
  // line without a value is not.
  add(u"EDIT", 40, u"Paper size: A4\r\nLayout: 3\r\nScale: 100 %\r\nCover type: 0\r\nJob functions\r\nOffset: -2,5",
      ES_MULTILINE | ES_READONLY, {10, 150, 190, 270});
  const std::vector<Finding> findings = check(1003);
  EXPECT_EQ(of_kind(findings, FindingKind::kOverlap),
            std::vector<std::string>{"10: controls 10 BUTTON 'A' and 11 BUTTON 'B' overlap by 20 x 10 px"});
  const std::vector<std::string> cut = of_kind(findings, FindingKind::kCutText);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].rfind("20: text of 20 STATIC: 'Skalierung' cut: needs ", 0), 0u) << cut[0];
  EXPECT_EQ(cut[1], "50: rows of list 50 LISTBOX cut: a row needs 40 px down, has 28");
  EXPECT_EQ(of_kind(findings, FindingKind::kEmptyList),
            std::vector<std::string>{"30: list 30 COMBOBOX has no entry"});
  EXPECT_EQ(of_kind(findings, FindingKind::kBareNumber),
            (std::vector<std::string>{"40: summary 40 line 'Layout: 3'", "40: summary 40 line 'Cover type: 0'",
                                      "40: summary 40 line 'Offset: -2,5'"}));
}

// The file dialogs' lists are the common dialog's to fill while it runs:
// on a file-dialog page they are expected, with the reason, and no finding;
// on another page they are findings.
TEST_F(PageCheck, AFileDialogsListsAreTheCommonDialogs) {
  add(u"LISTBOX", 1120, u"", LBS_NOTIFY, {10, 10, 150, 100});
  add(u"COMBOBOX", 1136, u"", CBS_DROPDOWNLIST, {10, 110, 150, 200});
  const std::vector<Finding> dialog = check(4001);
  EXPECT_TRUE(of_kind(dialog, FindingKind::kEmptyList).empty());
  const char *kFills =
      " (the common file dialog fills its file, folder, type and drive lists while it runs; the page alone shows them "
      "empty)";
  EXPECT_EQ(expected(dialog), (std::vector<std::string>{"1120: list 1120 LISTBOX has no entry" + std::string(kFills),
                                                        "1136: list 1136 COMBOBOX has no entry" + std::string(kFills)}));
  const std::vector<Finding> other = check(1003);
  EXPECT_EQ(of_kind(other, FindingKind::kEmptyList).size(), 2u);
  EXPECT_TRUE(expected(other).empty());
}

// controls.tsv holds each control's text whole, however long: a label's
// window text and a list's first entry (its window has none) alike.
TEST_F(PageCheck, ShownTextsAreReadWhole) {
  const std::u16string long_text(3000, u'x');
  HWND label = add(u"STATIC", 60, long_text.c_str(), SS_LEFT, {10, 10, 100, 30});
  HWND list = add(u"LISTBOX", 61, u"", LBS_HASSTRINGS, {10, 40, 100, 90});
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((long_text + u"y").c_str()));
  EXPECT_EQ(melv::pages::ShownTextOf(label, "STATIC", -1), std::string(3000, 'x'));
  EXPECT_EQ(melv::pages::ShownTextOf(list, "LISTBOX", 1), std::string(3000, 'x') + "y");
}

// A label is the id-less static text right before its field: beside a
// hidden field it is named, beside a shown one, or with an id of its own,
// it is not.
TEST_F(PageCheck, ALabelBesideAHiddenFieldIsNamed) {
  struct Case {
    int labelId;
    bool fieldShown;
    const char *found;  // empty: no finding
  } const cases[] = {
      {0xFFFF, false, "2392: label 'Length (inch)' shown beside the hidden 2392 EDIT '5.83'"},
      {0xFFFF, true, ""},
      {2391, false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.labelId) + (c.fieldShown ? " shown" : " hidden"));
    add(u"STATIC", c.labelId, u"Length (inch)", SS_LEFT, {10, 10, 120, 26});
    HWND field = add(u"EDIT", 2392, u"5.83", 0, {130, 10, 200, 26});
    if (!c.fieldShown) ShowWindow(field, SW_HIDE);
    const std::vector<std::string> found = of_kind(check(1017), FindingKind::kLoneLabel);
    EXPECT_EQ(found, c.found[0] ? std::vector<std::string>{c.found} : std::vector<std::string>{});
    for (HWND child = GetWindow(page_, GW_CHILD); child; child = GetWindow(page_, GW_CHILD)) DestroyWindow(child);
  }
}

// A combo that offers entries shows one chosen; one without entries is an
// empty list, not an unchosen one.
TEST_F(PageCheck, AComboWithEntriesButNoChoiceIsNamed) {
  struct Case {
    int entries;
    int selected;  // -1: none
    const char *found;
  } const cases[] = {
      {3, -1, "2168: combo 2168 COMBOBOX offers 3 entries and shows none chosen"},
      {3, 1, ""},
      {0, -1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries, selected " + std::to_string(c.selected));
    HWND combo = add(u"COMBOBOX", 2168, u"", CBS_DROPDOWNLIST, {10, 10, 180, 120});
    for (int n = 0; n < c.entries; ++n) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Standard"));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
    const std::vector<std::string> found = of_kind(check(1011), FindingKind::kNoChoice);
    EXPECT_EQ(found, c.found[0] ? std::vector<std::string>{c.found} : std::vector<std::string>{});
    DestroyWindow(combo);
  }
}

// The height the page answers an owner-drawn control's measure with, as
// the UI's page procedure answers it from its size table.
UINT g_measured = 0;
WNDPROC g_pageProcedure = nullptr;
LRESULT CALLBACK MeasuringPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MEASUREITEM && g_measured > 0) {
    reinterpret_cast<MEASUREITEMSTRUCT *>(lParam)->itemHeight = g_measured;
    return TRUE;
  }
  return CallWindowProcW(g_pageProcedure, window, message, wParam, lParam);
}

// A closed combo box is one line tall; an owner-drawn one whose entries
// are measured for pictures stands as tall as they are.
TEST_F(PageCheck, AComboTallerThanItsLineIsNamed) {
  struct Case {
    const char *what;
    DWORD style;
    UINT entryHeight;  // 0: the font's
    bool found;
  } const cases[] = {
      {"plain", 0, 0, false},
      {"owner-drawn, a line tall", CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 16, false},
      {"owner-drawn for pictures", CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 42, true},
  };
  g_pageProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(page_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MeasuringPage)));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_measured = c.entryHeight;
    HWND combo = add(u"COMBOBOX", 2100, u"", CBS_DROPDOWNLIST | c.style, {10, 10, 180, 120});
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"No staple"));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    const std::vector<std::string> found = of_kind(check(1004), FindingKind::kTallCombo);
    ASSERT_EQ(found.size(), c.found ? 1u : 0u) << (found.empty() ? "" : found[0]);
    if (c.found) {
      EXPECT_EQ(found[0], "2100: combo 2100 COMBOBOX 'No staple' is 50 px tall for a line of 14 px");
    }
    DestroyWindow(combo);
  }
}

// A group box frames the controls that belong together: one holding none
// (a strip above the box it should enclose) is named; one around its
// control is not.
TEST_F(PageCheck, AGroupBoxFramingNoControlIsNamed) {
  struct Case {
    const char *what;
    RECT frame;
    bool found;
  } const cases[] = {
      {"a strip above the box", {10, 10, 200, 26}, true},
      {"around the box", {10, 10, 200, 60}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HWND frame = add(u"BUTTON", 3155, u"Options", BS_GROUPBOX, c.frame);
    HWND box = add(u"BUTTON", 3156, u"Document defaults", BS_AUTOCHECKBOX, {20, 30, 190, 50});
    const std::vector<std::string> found = of_kind(check(4031), FindingKind::kEmptyFrame);
    ASSERT_EQ(found.size(), c.found ? 1u : 0u) << (found.empty() ? "" : found[0]);
    if (c.found) {
      EXPECT_EQ(found[0], "3155: group box 3155 BUTTON 'Options' frames no control: 190 x 16 px");
    }
    DestroyWindow(box);
    DestroyWindow(frame);
  }
}

// A text whose words end at the control to its right reads as one text
// with it ("Automatic (feed)A4"); with room between, wrapped inside its
// box, or with the next control on another line, it does not.
TEST_F(PageCheck, ATextRunningIntoTheNextControlIsNamed) {
  struct Case {
    const char *what;
    DWORD style;
    RECT label, next;
    bool found;
  } const cases[] = {
      {"abutting", SS_LEFTNOWORDWRAP, {10, 10, 40, 26}, {40, 10, 120, 26}, true},
      {"past its box", SS_LEFTNOWORDWRAP, {10, 10, 30, 26}, {60, 10, 120, 26}, true},
      {"room between", SS_LEFTNOWORDWRAP, {10, 10, 200, 26}, {210, 10, 280, 26}, false},
      {"wrapped in its box", SS_LEFT, {10, 10, 40, 60}, {50, 10, 120, 26}, false},
      {"next line", SS_LEFTNOWORDWRAP, {10, 10, 40, 26}, {40, 30, 120, 46}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HWND label = add(u"STATIC", 2801, u"Automatic (feed)", c.style, c.label);
    HWND next = add(u"STATIC", 2802, u"A4", SS_LEFTNOWORDWRAP, c.next);
    const std::vector<std::string> found = of_kind(check(1044), FindingKind::kRunOn);
    ASSERT_EQ(found.size(), c.found ? 1u : 0u) << (found.empty() ? "" : found[0]);
    if (c.found) {
      EXPECT_EQ(found[0].rfind("2801: text 2801 STATIC 'Automatic (feed)' runs into 2802 STATIC 'A4'", 0), 0u);
    }
    DestroyWindow(label);
    DestroyWindow(next);
  }
}

// A page of closing buttons alone shows nothing to set; the dialogs the
// model names without controls are listed as meant.
TEST_F(PageCheck, APageOfClosingButtonsAloneIsEmpty) {
  add(u"BUTTON", IDOK, u"OK", BS_DEFPUSHBUTTON, {10, 250, 80, 270});
  add(u"BUTTON", IDCANCEL, u"Cancel", BS_PUSHBUTTON, {90, 250, 160, 270});
  add(u"BUTTON", IDHELP, u"Help", BS_PUSHBUTTON, {170, 250, 240, 270});
  EXPECT_EQ(of_kind(check(1030), FindingKind::kEmptyPage),
            std::vector<std::string>{"0: page shows no control but its closing buttons"});
  EXPECT_TRUE(of_kind(check(1012), FindingKind::kEmptyPage).empty());
  add(u"BUTTON", 2500, u"Default", BS_PUSHBUTTON, {10, 10, 80, 30});
  EXPECT_TRUE(of_kind(check(1030), FindingKind::kEmptyPage).empty());
}

}  // namespace pages_check_test
}  // namespace

// Feature module 2 on the pages the resource library lays out: the EDIT
// page's stamp list (combo, check box, edit, new and delete buttons and
// their states) shown in a sheet, the stamp dialogs run over it by the
// runner and filled in by the scripted user, the font combos over the
// installed families (and over a font configuration of the tests' own),
// and the margin dialog without its edge and creep controls. Pictures of
// the filled dialogs are kept for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/user_script.h"
#include "stamp_pages_fixture.hpp"
#include "feature_module_helpers.hpp"
#include "file_helpers.hpp"
#include "shown_page.hpp"
#include "test_fonts.hpp"
#include "ui64/features/fonts/header_font.hpp"
#include "ui64/features/stamps/stamp_list.hpp"
#include "ui64/features/stamps/stamp_module.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {
namespace features_stamps_test {

constexpr ControlId kCharName = ControlId::MVX_IDC_STAMP_CHAR_EDIT_NAME;

std::u16string WindowText(HWND window) {
  char16_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

std::vector<std::u16string> ComboEntries(HWND combo) {
  std::vector<std::u16string> entries;
  for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
    char16_t text[128] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    entries.push_back(text);
  }
  return entries;
}

// A combo box of its own, on a page record of its own, bound to an item:
// what the module's callback is given for one control.
struct LoneCombo {
  LoneCombo(SettingsContext *owner, uint16_t pageId, uint16_t id, uint16_t itemId) : context(owner) {
    control.id = id;
    control.kind = 0x2b;
    control.window = CreateWindowExW(0, u"COMBOBOX", u"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 200, 200, nullptr,
                                     nullptr, nullptr, nullptr);
    control.item = CfgFindDescriptor(owner, itemId);
    page.id = pageId;
    page.controls = &control;
    page.controlCount = 1;
  }
  ~LoneCombo() { DestroyWindow(control.window); }
  LoneCombo(const LoneCombo &) = delete;
  LoneCombo &operator=(const LoneCombo &) = delete;
  intptr_t init() { return PgStampOnControl(context, &page, &control, WM_INITDIALOG, 0, 0, nullptr); }

  SettingsContext *context;
  ControlDescriptor control{};
  PageDescriptor page{};
};

class StampPages : public StampPagesFixture {
 protected:

  // count character stamps named "Stamp <n>", stored as the user's list.
  void make_stamps(int count) {
    CfgSetStampCount(ctx_, 0);
    for (int n = 0; n < count; ++n) {
      CfgSetItemValue(ctx_, item::kdmWmKind, 1);
      const std::u16string name = u"Stamp " + wide(std::to_string(n));
      CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmCharName), name.c_str());
      ASSERT_TRUE(CfgSaveStamp(ctx_, n));
    }
  }
  void in_force(int n, bool on) {
    CfgLoadStamp(ctx_, n);
    CfgSetItemValue(ctx_, item::kdmWmID, static_cast<uint64_t>(n));
    CfgSetItemValue(ctx_, item::kdmFuncSelectWaterMark, on ? 1 : 0);
  }

  HWND show(PageId id) {
    page_ = shown_.show(ctx_, id);
    frame_ = shown_.frame();
    return page_;
  }
  void close() {
    shown_.close();
    frame_ = page_ = nullptr;
    UiReleasePageResources(ctx_);
  }
  static void pump() { ShownPage::pump(); }
  // The queued steps, run on the shown page, with what they caused.
  void run_steps() {
    SetActiveWindow(frame_);
    EXPECT_TRUE(PlatUserRun());
    pump();
    EXPECT_EQ(PlatUserFailedSteps(), 0);
  }
  HWND item(uint16_t id) const { return GetDlgItem(page_, id); }
  int selection() const { return static_cast<int>(SendMessageW(item(ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE), CB_GETCURSEL, 0, 0)); }
  void select(int n) {
    PlatUserChooseIndex(ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE, n);
    run_steps();
  }
  std::u16string stored_name(int n) {
    CfgPushHistory(ctx_);
    CfgLoadStamp(ctx_, n);
    char16_t name[64] = {};
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmCharName), name);
    CfgPopHistory(ctx_, 1);
    return name;
  }

  HWND frame_ = nullptr;
  HWND page_ = nullptr;
};

// The delete button follows the selection (fixed stamps 0-4), the three
// new-stamp buttons the size of the list (32 at most); both come back
// when their condition goes.
TEST_F(StampPages, TheButtonsFollowTheSelectionAndTheListSize) {
  const struct {
    int stamps, inForce;
    bool deletable, growable;
  } cases[] = {
      {32, 0, false, false}, {32, 31, true, false}, {31, 4, false, true}, {31, 5, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stamps << " stamps, stamp " << c.inForce);
    make_stamps(c.stamps);
    in_force(c.inForce, true);
    ASSERT_NE(show(PageId::MVX_IDD_EDIT), nullptr);
    ASSERT_EQ(static_cast<int>(SendMessageW(item(ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE), CB_GETCOUNT, 0, 0)), c.stamps);
    EXPECT_EQ(selection(), c.inForce);
    EXPECT_EQ(IsWindowEnabled(item(ControlId::MVX_IDC_EDIT_BUTTON_STAMP_DEL)) != FALSE, c.deletable);
    for (uint16_t id : {ControlId::MVX_IDC_EDIT_BUTTON_CHARSTAMP, ControlId::MVX_IDC_EDIT_BUTTON_IMAGESTAMP, ControlId::MVX_IDC_EDIT_BUTTON_OVERLAY})
      EXPECT_EQ(IsWindowEnabled(item(id)) != FALSE, c.growable) << id;
    select(c.deletable ? 0 : 5);
    EXPECT_EQ(IsWindowEnabled(item(ControlId::MVX_IDC_EDIT_BUTTON_STAMP_DEL)) != FALSE, !c.deletable);
    close();
  }
}

// Delete: a fixed stamp is refused with 10041 (sent although the button is
// disabled); another one is deleted after the question, the list closes up,
// the stamp in force is kept by number (stamp 0 past the end) and the
// stamp is switched off; Cancel changes nothing.
TEST_F(StampPages, DeleteRefusesTheFixedStampsAndAsksBeforeTheOthers) {
  const struct {
    const char *what;
    int selected, answer;
    uint16_t message;
    int count, inForce;
    uint64_t on;
    std::u16string fifth;  // the name of stamp 5 afterwards
  } cases[] = {
      {"a fixed stamp", 2, 0, kStampFixedMessage, 7, 2, 1, u"Stamp 5"},
      {"the selected last stamp", 6, IDOK, kStampDeleteQuestion, 6, 0, 0, u"Stamp 5"},
      {"a stamp in the middle", 5, IDOK, kStampDeleteQuestion, 6, 5, 0, u"Stamp 6"},
      {"cancelled", 6, IDCANCEL, kStampDeleteQuestion, 7, 6, 1, u"Stamp 5"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    PlatUserReset();
    make_stamps(7);
    in_force(c.selected, true);
    ASSERT_NE(show(PageId::MVX_IDD_EDIT), nullptr);
    if (c.answer == 0) {
      SendMessageW(page_, WM_COMMAND, MAKEWPARAM(ControlId::MVX_IDC_EDIT_BUTTON_STAMP_DEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(item(ControlId::MVX_IDC_EDIT_BUTTON_STAMP_DEL)));
      pump();
    } else {
      PlatUserClick(ControlId::MVX_IDC_EDIT_BUTTON_STAMP_DEL, 0);
      PlatUserAnswer(c.answer);
      run_steps();
    }
    EXPECT_EQ(shown_texts(), std::vector<std::u16string>{shown_string(c.message)});
    EXPECT_EQ(CfgGetStampCount(ctx_), c.count);
    EXPECT_EQ(static_cast<int>(SendMessageW(item(ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE), CB_GETCOUNT, 0, 0)), c.count);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmWmID), static_cast<uint64_t>(c.inForce));
    EXPECT_EQ(selection(), c.inForce);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmFuncSelectWaterMark), c.on);
    EXPECT_EQ(stored_name(5), c.fifth);
    close();
  }
}

// Filling the stamp combo loads every stamp in turn; the settings are the
// same bytes afterwards. A stamp of no known kind is listed as "read error".
TEST_F(StampPages, FillingTheStampComboLeavesTheSettingsAsTheyWere) {
  make_stamps(2);
  CfgSetItemValue(ctx_, item::kdmWmKind, 2);
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmImageName), u"Logo");
  ASSERT_TRUE(CfgSaveStamp(ctx_, 2));
  CfgSetItemValue(ctx_, item::kdmWmKind, 0);
  ASSERT_TRUE(CfgSaveStamp(ctx_, 3));
  in_force(1, true);
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmCharName), u"Edited, not stored");
  const std::vector<uint8_t> before(ctx_->buffer, ctx_->buffer + CfgGetSettingsBufferSize());

  LoneCombo lone(ctx_, PageId::MVX_IDD_EDIT, ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE, item::kdmWmID);
  HWND combo = lone.control.window;
  EXPECT_EQ(lone.init(), 1);
  EXPECT_EQ(ComboEntries(combo), (std::vector<std::u16string>{u"Stamp 0", u"Stamp 1", u"Logo", u"read error"}));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  for (LRESULT i = 0; i < 4; ++i) EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), i);
  const std::vector<uint8_t> after(ctx_->buffer, ctx_->buffer + CfgGetSettingsBufferSize());
  EXPECT_TRUE(before == after) << "the settings changed";
  // A combo already filled is left as it is.
  SendMessageW(combo, CB_DELETESTRING, 0, 0);
  EXPECT_EQ(lone.init(), 1);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  // A count past what the list may hold (a damaged ini) lists 32 entries.
  CfgSetStampCount(ctx_, 1000);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(lone.init(), 1);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), kStampListMax);
}

// The font combos list the installed TrueType families without the
// vertical-writing ones; a font no longer installed gives way to the
// default stamp font, or to the first family when that is missing too.
TEST_F(StampPages, TheFontComboListsTheInstalledFamiliesAndReplacesAMissingFont) {
  const struct {
    const char *what;
    bool testFonts;
    const char16_t *font;
    const char16_t *chosen;  // null: the first entry
  } cases[] = {
      {"an installed font", false, u"DejaVu Sans Mono", u"DejaVu Sans Mono"},
      {"a missing font, no default stamp font", false, u"Gone Gothic", nullptr},
      {"a missing font, the default stamp font installed", true, u"Gone Gothic", u"Arial"},
      {"an installed font of the test fonts", true, u"DejaVu Sans", u"DejaVu Sans"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TestFontConfiguration> fonts;
    if (c.testFonts) {
      fonts = std::make_unique<TestFontConfiguration>();
      ASSERT_TRUE(fonts->loaded());
    }
    CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmFontName), c.font);
    LoneCombo lone(ctx_, PageId::MVX_IDD_DIALOG_STAMP_CHAR, ControlId::MVX_IDC_STAMP_CHAR_CHOICE_FONT, item::wdmWmFont);
    HWND combo = lone.control.window;
    EXPECT_EQ(lone.init(), 1);
    const std::vector<std::u16string> entries = ComboEntries(combo);
    ASSERT_FALSE(entries.empty());
    for (const std::u16string &entry : entries) EXPECT_NE(entry[0], u'@');
    EXPECT_NE(std::find(entries.begin(), entries.end(), u"DejaVu Sans"), entries.end());
    if (c.testFonts) {
      EXPECT_EQ(std::find(entries.begin(), entries.end(), u"DejaVu Sans Mono"), entries.end());
    }
    const std::u16string expected = c.chosen ? c.chosen : entries[0];
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    ASSERT_GE(at, 0);
    EXPECT_EQ(entries[static_cast<size_t>(at)], expected);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmWmFont), static_cast<uint64_t>(at));
    char16_t name[64] = {};
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmFontName), name);
    EXPECT_EQ(std::u16string(name), expected);
    for (LRESULT i = 0; i < static_cast<LRESULT>(entries.size()); ++i)
      EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), i);
  }
}

// What the dialog showed while it was open.
struct Shown {
  std::u16string title, font, name;
};
void ReadDialog(void *data) {
  auto *shown = static_cast<Shown *>(data);
  HWND dialog = GetActiveWindow();
  shown->title = WindowText(dialog);
  shown->name = WindowText(GetDlgItem(dialog, kCharName));
  HWND font = GetDlgItem(dialog, ControlId::MVX_IDC_STAMP_CHAR_CHOICE_FONT);
  if (!font) return;
  char16_t text[64] = {};
  SendMessageW(font, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageW(font, CB_GETCURSEL, 0, 0)),
               reinterpret_cast<LPARAM>(text));
  shown->font = text;
}

// A new character stamp made in its dialog: OK appends it, selects it and
// stores it as the stamp in force; Cancel leaves the list as it was. The
// dialog starts with empty texts and the dialog font's fallback.
TEST_F(StampPages, ANewCharacterStampIsAppendedOnlyWhenConfirmed) {
  for (const int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
    PlatUserReset();
    make_stamps(6);
    in_force(5, true);
    CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmCharName), u"left over");
    ASSERT_NE(show(PageId::MVX_IDD_EDIT), nullptr);
    Shown shown;
    PlatUserClick(ControlId::MVX_IDC_EDIT_BUTTON_CHARSTAMP, 0);
    PlatUserCall(ReadDialog, &shown);
    PlatUserTypeInto(kCharName, u"Draft");
    PlatUserTypeInto(ControlId::MVX_IDC_STAMP_CHAR_EDIT_CHAR, u"DRAFT COPY");
    if (button == IDOK) PlatUserCall(KeepDialogPicture, const_cast<char *>("stamp_char_dialog.png"));
    PlatUserClick(button, 0);
    run_steps();
    const std::vector<std::u16string> entries = ComboEntries(item(ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE));
    EXPECT_EQ(CfgGetPendingUpdates(ctx_) & 0x22000000u, 0u);
    if (button == IDOK) {
      ASSERT_EQ(entries.size(), 7u);
      EXPECT_EQ(entries[6], u"Draft");
      EXPECT_EQ(selection(), 6);
      EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmWmID), 6u);
      EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmWmKind), 1u);
      EXPECT_EQ(CfgGetStampCount(ctx_), 7);
      EXPECT_EQ(stored_name(6), u"Draft");
      char16_t font[64] = {};
      CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmFontName), font);
      EXPECT_EQ(std::u16string(font), shown.font);
      EXPECT_FALSE(shown.font.empty());
      EXPECT_EQ(shown.name, u"") << "a new stamp starts without the texts of the last";
    } else {
      EXPECT_EQ(entries.size(), 6u);
      EXPECT_EQ(selection(), 5);
      EXPECT_EQ(CfgGetStampCount(ctx_), 6);
      EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmWmID), 5u);
    }
    close();
  }
}

// Editing an image stamp opens the image dialog under the edit title; its
// new name replaces the entry and is stored with the stamp.
TEST_F(StampPages, EditingAnImageStampRenamesItsEntry) {
  make_stamps(5);
  CfgSetItemValue(ctx_, item::kdmWmKind, 2);
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmImageName), u"Logo");
  ASSERT_TRUE(CfgSaveStamp(ctx_, 5));
  in_force(5, true);
  // As much of a bitmap as the dialog's check reads: its info header's size.
  ASSERT_TRUE(put_file(u"C:\\logo.bmp", std::string("BM") + std::string(12, '\0') + "\x28" + std::string(3, '\0')));
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmImage), u"C:\\logo.bmp");
  ASSERT_NE(show(PageId::MVX_IDD_EDIT), nullptr);
  Shown shown;
  PlatUserClick(ControlId::MVX_IDC_EDIT_BUTTON_STAMP, 0);
  PlatUserCall(ReadDialog, &shown);
  PlatUserTypeInto(2339, u"Logo 2");
  PlatUserCall(KeepDialogPicture, const_cast<char *>("stamp_image_dialog.png"));
  PlatUserClick(IDOK, 0);
  run_steps();
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(shown.title, shown_string(5006));
  const std::vector<std::u16string> entries = ComboEntries(item(ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE));
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[5], u"Logo 2");
  EXPECT_EQ(selection(), 5);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmWorkFuncValidDefaultStamp), 1u);
  CfgLoadStamp(ctx_, 5);
  char16_t name[64] = {};
  CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmImageName), name);
  EXPECT_EQ(std::u16string(name), u"Logo 2");
  PlatUserCall(KeepDialogPicture, const_cast<char *>("stamp_edit_page.png"));
  run_steps();
  // Cancelled, the entry stays and no title request waits for another
  // dialog.
  PlatUserClick(ControlId::MVX_IDC_EDIT_BUTTON_STAMP, 0);
  PlatUserTypeInto(2339, u"Not taken");
  PlatUserClick(IDCANCEL, 0);
  run_steps();
  EXPECT_EQ(ComboEntries(item(ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE))[5], u"Logo 2");
  EXPECT_EQ(CfgGetPendingUpdates(ctx_) & 0x02000000u, 0u);
}

// A dialog's controls in its client coordinates, and its frame.
struct Layout {
  std::vector<RECT> controls;
  RECT frame{};
};
constexpr uint16_t kLayoutControls[] = {ControlId::MVX_IDC_MARGIN_STATIC_POINT,
                                        IDOK,
                                        IDCANCEL,
                                        9,
                                        ControlId::MVX_IDC_MARGIN_BUTTON_DEFAULT,
                                        ControlId::MVX_IDC_MARGIN_BUTTON_UNIT,
                                        ControlId::MVX_IDC_MARGIN_STATIC_HF_FORM,
                                        ControlId::MVX_IDC_MARGIN_STATIC_3181,
                                        ControlId::MVX_IDC_MARGIN_STATIC_3182,
                                        ControlId::MVX_IDC_MARGIN_STATIC_3190,
                                        ControlId::MVX_IDC_MARGIN_STATIC_3198,
                                        ControlId::MVX_IDC_MARGIN_STATIC_3209};
Layout LayoutOf(HWND dialog) {
  Layout layout;
  for (uint16_t id : kLayoutControls) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    layout.controls.push_back(r);
  }
  GetWindowRect(dialog, &layout.frame);
  return layout;
}
void ReadLayout(void *data) { *static_cast<Layout *>(data) = LayoutOf(GetActiveWindow()); }
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Without the edge and creep feature the margin dialog loses those
// controls (a point at the static's corner), its buttons move up to the
// static, the unit button to the form label, and the dialog is shorter by
// the gap above the buttons, its corner where it was.
TEST_F(StampPages, TheMarginDialogClosesUpWithoutTheEdgeControls) {
  install_module(u"C:\\pages\\PAGETEST.DLL", MELV_UI_TEST_PAGES);
  HWND dialog = CreateDialogParamW(LoadLibraryW(u"C:\\pages\\PAGETEST.DLL"), MAKEINTRESOURCEW(PageId::MVX_IDD_DIALOG_MARGIN), nullptr,
                                   PlainDialog, 0);
  ASSERT_NE(dialog, nullptr);
  const Layout before = LayoutOf(dialog);
  PgCollapseMarginDialog(dialog);
  const Layout after = LayoutOf(dialog);
  DestroyWindow(dialog);
  const auto same = [](const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  const RECT point = before.controls[0];
  EXPECT_TRUE(same(after.controls[0], point)) << "the static stays";
  for (size_t i = 1; i <= 4; ++i) {
    SCOPED_TRACE(kLayoutControls[i]);
    const RECT was = before.controls[i];
    EXPECT_TRUE(same(after.controls[i], RECT{was.left, point.top, was.right, point.top + was.bottom - was.top}));
  }
  const RECT unit = before.controls[5], label = before.controls[6];
  EXPECT_TRUE(same(after.controls[5], RECT{unit.left, label.top, unit.right, label.top + unit.bottom - unit.top}));
  for (size_t i = 7; i < after.controls.size(); ++i) {
    SCOPED_TRACE(kLayoutControls[i]);
    EXPECT_TRUE(same(after.controls[i], RECT{point.left, point.top, point.left + 1, point.top + 1}));
  }
  const int gap = before.controls[1].top - point.bottom;
  ASSERT_GT(gap, 0);
  EXPECT_EQ(after.frame.bottom - after.frame.top, before.frame.bottom - before.frame.top - gap);
  EXPECT_EQ(after.frame.right - after.frame.left, before.frame.right - before.frame.left);
  EXPECT_EQ(after.frame.left, before.frame.left);
  EXPECT_EQ(after.frame.top, before.frame.top);
}

// The margin dialog of the resource library: the same steps on its own
// layout; whatever stays below the static keeps its room, so every control
// is still inside the dialog and none was squeezed by the page's layout.
TEST_F(StampPages, TheMarginDialogOfTheLibraryKeepsEveryControlInside) {
  HWND plain = CreateDialogParamW(CfgLoadResourceLibrary(ctx_), MAKEINTRESOURCEW(PageId::MVX_IDD_DIALOG_MARGIN), nullptr, PlainDialog, 0);
  ASSERT_NE(plain, nullptr);
  const Layout before = LayoutOf(plain);
  DestroyWindow(plain);
  Layout after;
  RECT rects[2] = {};  // the client area; the extent of the controls
  PlatUserCall(ReadLayout, &after);
  PlatUserCall(
      [](void *data) {
        auto *extent = static_cast<RECT *>(data);
        HWND dialog = GetActiveWindow();
        GetClientRect(dialog, &extent[0]);
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
          RECT r{};
          GetWindowRect(child, &r);
          MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
          extent[1].bottom = std::max(extent[1].bottom, r.bottom);
          extent[1].right = std::max(extent[1].right, r.right);
        }
      },
      rects);
  PlatUserCall(KeepDialogPicture, const_cast<char *>("margin_dialog.png"));
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_DIALOG_MARGIN, nullptr), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_LE(rects[1].bottom, rects[0].bottom);
  EXPECT_LE(rects[1].right, rects[0].right);
  const RECT point = before.controls[0];
  const auto same = [](const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  EXPECT_TRUE(same(after.controls[0], point)) << "nothing was squeezed";
  EXPECT_EQ(after.controls[1].top, point.top);
  EXPECT_EQ(after.frame.left, before.frame.left);
  EXPECT_EQ(after.frame.top, before.frame.top);
}

// The combo's selected entry, while the dialog is open.
void ReadFontChoice(void *data) {
  auto *choice = static_cast<std::pair<uint16_t, std::u16string> *>(data);
  HWND combo = GetDlgItem(GetActiveWindow(), choice->first);
  char16_t text[64] = {};
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageW(combo, CB_GETCURSEL, 0, 0)),
               reinterpret_cast<LPARAM>(text));
  choice->second = text;
}

// After a dialog's default button the font combo shows the default stamp
// font, except on the margin and anti-copy dialogs while the defaults are
// locked, where the font chosen stays.
TEST_F(StampPages, TheDefaultButtonsResetTheFontUnlessTheDefaultsAreLocked) {
  TestFontConfiguration fonts;
  ASSERT_TRUE(fonts.loaded());
  const struct {
    PageId page;
    ControlId combo, button;
    uint16_t nameItem;
    bool locked;
    const char16_t *shown;
  } cases[] = {
      {PageId::MVX_IDD_DIALOG_MARGIN, ControlId::MVX_IDC_HF_CHOICE_FONT, ControlId::MVX_IDC_MARGIN_BUTTON_DEFAULT, item::kdmHFFontName, false, u"Arial"},
      {PageId::MVX_IDD_DIALOG_MARGIN, ControlId::MVX_IDC_HF_CHOICE_FONT, ControlId::MVX_IDC_MARGIN_BUTTON_DEFAULT, item::kdmHFFontName, true, u"DejaVu Sans"},
      {PageId::MVX_IDD_DIALOG_ILLEGALCOPY_PROTECT, ControlId::MVX_IDC_ILLEGALCOPY_PROTECT_CHOICE_FONT, ControlId::MVX_IDC_ILLEGALCOPY_PROTECT_BUTTON_DEFAULT, item::kdmCopyProtectFontName, false,
       u"Arial"},
      {PageId::MVX_IDD_DIALOG_ILLEGALCOPY_PROTECT, ControlId::MVX_IDC_ILLEGALCOPY_PROTECT_CHOICE_FONT, ControlId::MVX_IDC_ILLEGALCOPY_PROTECT_BUTTON_DEFAULT, item::kdmCopyProtectFontName, true,
       u"DejaVu Sans"},
      {PageId::MVX_IDD_DIALOG_STAMP_CHAR, ControlId::MVX_IDC_STAMP_CHAR_CHOICE_FONT, ControlId::MVX_IDC_STAMP_CHAR_BUTTON_DEFAULT, item::wdmWmFontName, true, u"Arial"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.page << (c.locked ? " locked" : ""));
    PlatUserReset();
    CfgSetItemValue(ctx_, item::kdmLock000InfoBitDefault, c.locked ? 1 : 0);
    std::pair<uint16_t, std::u16string> chosen{c.combo, u""}, reset{c.combo, u""};
    PlatUserChooseText(c.combo, u"DejaVu Sans");
    PlatUserCall(ReadFontChoice, &chosen);
    PlatUserClick(c.button, 0);
    PlatUserCall(ReadFontChoice, &reset);
    PlatUserClick(IDOK, 0);
    EXPECT_EQ(UiRunSubDialog(ctx_, kSubDialogSingle, c.page, nullptr), IDOK);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(chosen.second, u"DejaVu Sans");
    EXPECT_EQ(reset.second, c.shown);
    char16_t name[64] = {};
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, c.nameItem), name);
    EXPECT_EQ(std::u16string(name), c.shown);
  }
}

// Turning the stamp on takes the stamp the combo shows as the one in
// force; the page's defaults load the stamp in force again, over what was
// edited but not stored.
TEST_F(StampPages, TheCheckBoxAndTheDefaultsLoadTheStampShown) {
  const auto charName = [this] {
    char16_t name[64] = {};
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmCharName), name);
    return std::u16string(name);
  };
  make_stamps(6);
  in_force(1, false);
  ASSERT_NE(show(PageId::MVX_IDD_EDIT), nullptr);
  SendMessageW(item(ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE), CB_SETCURSEL, 3, 0);  // shown, not yet taken
  PlatUserClick(ControlId::MVX_IDC_EDIT_CHOICE_STAMP, 0);
  run_steps();
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmFuncSelectWaterMark), 1u);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmWmID), 3u);
  EXPECT_EQ(charName(), u"Stamp 3");
  // Off again: the stamp in force stays.
  PlatUserClick(ControlId::MVX_IDC_EDIT_CHOICE_STAMP, 0);
  run_steps();
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmFuncSelectWaterMark), 0u);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmWmID), 3u);
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmWmCharName), u"scribbled");
  PlatUserClick(ControlId::MVX_IDC_EDIT_BUTTON_DEFAULT, 0);
  run_steps();
  EXPECT_EQ(charName(), u"Stamp " + wide(std::to_string(CfgGetItemValue(ctx_, item::kdmWmID))));
}

}  // namespace features_stamps_test
}  // namespace
}  // namespace melv::test

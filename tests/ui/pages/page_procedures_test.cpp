// The page procedures on the context's pages and the UI's templates: the
// sheet's OK turned into the preset buttons, the save that runs between two
// applies, one commit per OK whatever pages were visited (and none before
// Windows 2000), the layout step, the page caption, the end logic of
// sub-dialogs and the messages a page answers itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "list_transfers.hpp"
#include "merge_helpers.hpp"
#include "plat/commctrl.h"
#include "plat/compstui.h"
#include "plat/driverui.h"
#include "plat/controls.h"
#include "plat/module.h"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/controls/owner_draw_sizes.hpp"
#include "ui64/entry/module_table.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/devices/ui_device_query.hpp"
#include "ui_settings_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::EventRecorder;

// The host a committed document sheet tells of its result.
int g_hostResults = 0;
// Counts only CPSFUNC_SET_RESULT calls in g_hostResults and answers 0 to every function, so a test
// can compare the count with the commits it expects; document_sheet_host installs it as the
// sheet's host.
LONG_PTR CALLBACK RecordingHost(HANDLE, uint32_t function, LPARAM, LPARAM) {
  if (function == CPSFUNC_SET_RESULT) ++g_hostResults;
  return 0;
}

// What the scripted user saw of the sheet's buttons.
struct SeenButtons {
  // Both texts are cut at 63 characters by LookAtButtons' buffer; the rectangles are in the
  // sheet's client coordinates.
  std::u16string okText, extraText;
  int okId = 0;
  RECT ok{}, extra{}, cancel{};
  // Set only when the save-as-new button sits beside an overwrite OK.
  bool hasExtra = false;
};

// GetWindowRect gives screen coordinates; MapWindowPoints with a null source maps both corners
// (two POINTs) into the sheet's client area, so widths and gaps compare directly with Cancel's.
RECT ClientRect(HWND sheet, HWND button) {
  RECT rect{};
  GetWindowRect(button, &rect);
  MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

// Runs as a scripted step while the sheet is the active window, so GetActiveWindow is the sheet
// itself.
void LookAtButtons(void *data) {
  auto &seen = *static_cast<SeenButtons *>(data);
  HWND sheet = GetActiveWindow();
  // The overwrite button is taken as the OK first; the save-as-new button only when no overwrite
  // button exists.
  HWND ok = GetDlgItem(sheet, kUiOverwritePreset);
  if (!ok) ok = GetDlgItem(sheet, kUiSaveAsNewPreset);
  // The extra is the save-as-new button only beside an overwrite OK; when save-as-new is the OK,
  // the comparison fails and there is no extra.
  HWND extra = ok == GetDlgItem(sheet, kUiOverwritePreset) ? GetDlgItem(sheet, kUiSaveAsNewPreset) : nullptr;
  char16_t text[64] = {};
  if (ok) {
    GetWindowTextW(ok, text, 64);
    seen.okText = text;
    seen.okId = GetDlgCtrlID(ok);
    seen.ok = ClientRect(sheet, ok);
  }
  seen.hasExtra = extra != nullptr;
  if (extra) {
    GetWindowTextW(extra, text, 64);
    seen.extraText = text;
    seen.extra = ClientRect(sheet, extra);
  }
  // Cancel is always read: it is the reference for the OK's right edge and for the spacing of the
  // extra button.
  seen.cancel = ClientRect(sheet, GetDlgItem(sheet, IDCANCEL));
}

// Posted rather than sent, so the sheet handles the press in its own loop after this step returns.
void PressSheetOk(void *) { PostMessageW(GetActiveWindow(), PSM_PRESSBUTTON, PSBTN_OK, 0); }

class PageProcedures : public melv::test::UiSettingsFixture {
 protected:
  // Each test starts with no recorded events or commands and no scripted answer, with the
  // library's UI hooks installed and the host result count at zero.
  void SetUp() override {
    UiSettingsFixture::SetUp();
    ASSERT_NE(ctx_->pages, nullptr);
    EventRecorder::events().clear();
    EventRecorder::commands().clear();
    EventRecorder::answer() = nullptr;
    const UiHooks hooks = UiLibraryHooks();
    UiSetHooks(&hooks);
    g_hostResults = 0;
  }
  // The answer and hooks are removed before the page resources are released, so no hook runs on
  // released pages.
  void TearDown() override {
    EventRecorder::answer() = nullptr;
    UiSetHooks(nullptr);
    UiReleasePageResources(ctx_);
    UiSettingsFixture::TearDown();
  }
  // The 256-character buffer starts zeroed, so an ID with no string gives an empty text.
  std::u16string string(uint16_t id) {
    char16_t text[256] = {};
    CfgLoadString(ctx_, id, text, 256, 0);
    return text;
  }
  // A sheet of the context's pages with the page procedures → its result.
  INT_PTR run_sheet(std::initializer_list<uint16_t> pageIds) {
    // Each page uses the resource library's template with that ID and gets the context as lParam,
    // so UiPageOuterProc can reach it at creation.
    std::vector<PROPSHEETPAGEW> records;
    for (uint16_t id : pageIds) {
      PROPSHEETPAGEW record{};
      record.dwSize = sizeof record;
      record.dwFlags = PSP_HASHELP;
      record.hInstance = CfgLoadResourceLibrary(ctx_);
      record.pszTemplate = MAKEINTRESOURCEW(id);
      record.pfnDlgProc = UiPageOuterProc;
      record.lParam = reinterpret_cast<LPARAM>(ctx_);
      records.push_back(record);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // PSH_NOAPPLYNOW leaves no Apply button, so OK and Cancel are the only ways the scripted user
    // can end the sheet; the records vector lives until PropertySheetW returns.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.pszCaption = u"Sheet";
    header.nPages = static_cast<UINT>(records.size());
    header.ppsp = records.data();
    // Blocks in the sheet's modal loop, where the queued scripted steps run in order; the tests
    // expect 1 after OK and 0 after Cancel.
    return PropertySheetW(&header);
  }
  // The preset module's request, made at the device-option fetch's event
  // as a sheet's INIT raises it.
  void request_at_option_fetch(uint32_t bits) {
    SettingsContext *context = ctx_;
    // Only the fetch event raises the request; every other event is answered 0, and the answer is
    // cleared afterwards so later events see no request.
    EventRecorder::answer() = [context, bits](uint32_t event, uint64_t *) -> uint32_t {
      if (event == kEventFetchOptionsWithState) CfgRequestUpdate(context, bits);
      return 0;
    };
    UisBroadcastEvent17(ctx_, nullptr);
    EventRecorder::answer() = nullptr;
  }
  std::u16string preset_key(const std::u16string &key) {
    char16_t value[260] = {};
    CfgIniReadString(CfgGetPrinterSection(ctx_), key.c_str(), u"<none>", value, 260, ini_.c_str());
    return value;
  }
  // The tests' own page templates.
  HMODULE test_pages() {
    // The caller owns the returned module and frees it with FreeLibrary.
    melv::test::install_module(u"C:\\pages\\PAGETEST.DLL", MELV_UI_TEST_PAGES);
    return LoadLibraryW(u"C:\\pages\\PAGETEST.DLL");
  }
  void document_sheet_host() {
    // A document sheet with RecordingHost as host, so each commit shows in g_hostResults; the host
    // handle is any non-null value, since RecordingHost ignores it.
    SheetState &sheet = ctx_->work->sheet;
    sheet.kind = kDocumentSheet;
    sheet.callerMode = DM_UPDATE | DM_COPY;
    sheet.host = RecordingHost;
    sheet.hostHandle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x77));
  }
};

TEST_F(PageProcedures, ThePresetModulesRequestRelabelsTheSheetsOk) {
  struct Case {
    uint32_t bits;
    uint16_t okCaption;
    int okId;
    bool extra;
  };
  // Both bits give the overwrite caption with save-as-new beside it; a single bit gives that
  // button alone as the OK.
  const Case cases[] = {
      {kUiRelabelSaveAsNew | kUiRelabelOverwrite, 373, kUiOverwritePreset, true},
      {kUiRelabelSaveAsNew, 372, kUiSaveAsNewPreset, false},
      {kUiRelabelOverwrite, 373, kUiOverwritePreset, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.okId);
    // Clears every pending bit so each case sees only its own request.
    CfgClearPendingUpdates(ctx_, 0xffffffffu);
    request_at_option_fetch(c.bits);
    SeenButtons seen;
    // Queued before the sheet runs: look at the buttons, then press Cancel, which makes the sheet
    // return 0.
    PlatUserCall(LookAtButtons, &seen);
    PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(run_sheet({PageId::MVX_IDD_PRESET}), 0);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(seen.okText, string(c.okCaption));
    EXPECT_EQ(seen.okId, c.okId);
    const int width = seen.ok.right - seen.ok.left;
    // The 75-pixel OK grows by a third: 75 * 4 / 3 = 300 / 3 = 100 pixels.
    EXPECT_EQ(width, 75 * 4 / 3) << "widened by a third";
    EXPECT_EQ(seen.ok.right, seen.cancel.left - 6) << "its right edge kept";
    ASSERT_EQ(seen.hasExtra, c.extra);
    if (c.extra) {
      EXPECT_EQ(seen.extraText, string(372));
      // The extra button repeats the OK-to-Cancel pitch to the left: with a width of 100 and a gap
      // of 6, Cancel's left is 106 past the OK's, so the extra starts 106 before the OK.
      EXPECT_EQ(seen.ok.left - seen.extra.left, seen.cancel.left - seen.ok.left) << "at Cancel's distance";
      EXPECT_EQ(seen.extra.right - seen.extra.left, width);
      EXPECT_EQ(seen.extra.top, seen.cancel.top);
    }
    // The relabel bits are consumed when the sheet applies them.
    EXPECT_FALSE(CfgGetPendingUpdates(ctx_) & (kUiRelabelSaveAsNew | kUiRelabelOverwrite)) << "applied once";
  }
}

TEST_F(PageProcedures, OkWithASavePendingSavesANewPresetAndThenCloses) {
  // A one-entry list, so the new preset goes into the slot after it.
  RulClearPresetList(ctx_);
  RulAppendPresetListEntry(ctx_, u"C:\\presets\\default.nsr", u"Default", u"");
  const int count = CfgGetPresetCount(ctx_);
  ASSERT_GE(count, 1);
  CfgSetItemOption(ctx_, item::kdmPresetNo, 118);  // no preset selected
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmPresetName), u"Mine");
  // Makes the sheet's OK the save-as-new button, so pressing OK saves first.
  request_at_option_fetch(kUiRelabelSaveAsNew);
  struct Seen {
    bool sheetOpenAtSave = false;
  } seen;
  // Steps: press OK, look while the save dialog is active, then confirm the save dialog with its
  // own OK.
  PlatUserCall(PressSheetOk, nullptr);
  // The save dialog opens over the sheet, which is still there.
  PlatUserCall([](void *data) {
    // True when the save dialog's parent is still a window, or holds the save-as-new button.
    static_cast<Seen *>(data)->sheetOpenAtSave = GetDlgItem(GetParent(GetActiveWindow()), kUiSaveAsNewPreset) != nullptr ||
                                                 IsWindow(GetParent(GetActiveWindow()));
  }, &seen);
  PlatUserClick(IDOK, 0);
  // No second press is scripted, so a return of 1 means the sheet closed itself after the save.
  EXPECT_EQ(run_sheet({PageId::MVX_IDD_PRESET}), 1) << "closed by itself after the save";
  EXPECT_EQ(PlatUserPendingSteps(), 0);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_TRUE(seen.sheetOpenAtSave);
  // The new preset takes the slot numbered by the old count: with count 1 the keys are
  // "PresetList1" and "PresetList1Name".
  const std::u16string slot = u"PresetList" + melv::test::Number(count);
  EXPECT_NE(preset_key(slot), u"<none>");
  EXPECT_EQ(preset_key(slot + u"Name"), u"Mine");
  // Slot n is preset number 119 + n: count 1 gives 120, as slot 1 does further below.
  EXPECT_EQ(CfgGetItemOption(ctx_, item::kdmPresetNo), 119u + static_cast<uint32_t>(count));
  EXPECT_FALSE(CfgGetPendingUpdates(ctx_) & kUiSavePresetBeforeOk);
  EXPECT_TRUE(ctx_->work->sheet.applied);
}

TEST_F(PageProcedures, OneOkCommitsTheSheetOnceAndNothingBeforeWindows2000) {
  struct Case {
    const char *version;
    int commits;
    uint64_t uiStart;
  };
  // Version 5.1 commits once and keeps UI start at 1; version 4.0 commits nothing and resets it to
  // 0.
  const Case cases[] = {{"5.1.2600", 1, 1}, {"4.0.1381", 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    // The platform ini gives the version the code reads.
    use_platform_ini(std::string("[system]\nversion = ") + c.version + "\n");
    document_sheet_host();
    g_hostResults = 0;
    // Reset so the sheet records its first page anew in each case.
    ctx_->work->pages.firstPageId = 0;
    CfgSetItemValue(ctx_, item::wdmUIStart, 1);
    // Chooses tab index 1, so the second page is visited before OK.
    PlatUserChooseIndex(IDC_SHEET_TABS, 1);
    PlatUserCall([](void *context) {
      CfgSetItemValue(static_cast<SettingsContext *>(context), melv::item::dmCopies, 3);  // a change to apply
    }, ctx_);
    PlatUserClick(IDOK, 0);
    EXPECT_EQ(run_sheet({PageId::MVX_IDD_PRESET, PageId::MVX_IDD_BASIC}), 1);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(g_hostResults, c.commits);
    EXPECT_EQ(ctx_->work->sheet.committed, c.commits);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::wdmUIStart), c.uiStart);
    EXPECT_FALSE(UiAnyItemChanged(ctx_)) << "the apply clears the change states";
    // Two visited pages still give a single apply command and a single applied event.
    EXPECT_EQ(EventRecorder::commands(), std::vector<uint16_t>{kCommandDocumentSheetApply});
    EXPECT_EQ(EventRecorder::only({kEventDocumentSheetApplied}), std::vector<uint32_t>{kEventDocumentSheetApplied});
    EventRecorder::events().clear();
    EventRecorder::commands().clear();
    // Reset so the second case counts its own commits.
    ctx_->work->sheet.committed = 0;
  }
}

// The layout step on a dialog whose controls reach past its client area
// less 3 pixels, and on one that fits.
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// One rectangle per ID, in the order given, in the dialog's client coordinates.
std::vector<RECT> ChildRects(HWND dialog, std::initializer_list<int> ids) {
  std::vector<RECT> rects;
  for (int id : ids) rects.push_back(ClientRect(dialog, GetDlgItem(dialog, id)));
  return rects;
}

TEST_F(PageProcedures, TheLayoutStepScalesControlsInOnlyWhenOneReachesPastTheClientArea) {
  HMODULE pages = test_pages();
  ASSERT_NE(pages, nullptr);
  struct Case {
    int dialog;
    std::initializer_list<int> ids;
    bool moves;
  };
  // Dialog 500's controls 501 and 502 reach past its client area less 3 pixels; dialog 510's fit.
  const Case cases[] = {{500, {501, 502}, true}, {510, {511, 512}, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dialog);
    HWND dialog = CreateDialogParamW(pages, MAKEINTRESOURCEW(c.dialog), nullptr, PlainDialog, 0);
    ASSERT_NE(dialog, nullptr);
    const std::vector<RECT> before = ChildRects(dialog, c.ids);
    // Hidden first, so the test can see that the layout step shows them.
    for (int id : c.ids) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);  // as the sheet page hid them
    UiLayoutPageControls(ctx_, dialog);
    const std::vector<RECT> after = ChildRects(dialog, c.ids);
    RECT client{};
    GetClientRect(dialog, &client);
    bool moved = false;
    for (size_t i = 0; i < before.size(); ++i) {
      moved = moved || !EqualRect(&before[i], &after[i]);
      // After the layout every control ends at least 3 pixels inside the client area's right and
      // bottom.
      EXPECT_LE(after[i].right, client.right - 3);
      EXPECT_LE(after[i].bottom, client.bottom - 3);
      EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog, *(c.ids.begin() + i)), GWL_STYLE) & WS_VISIBLE)
          << "no control record: shown";
    }
    // Controls move only in the dialog that overflowed; the one that fits keeps every rectangle.
    EXPECT_EQ(moved, c.moves);
    EXPECT_TRUE(IsWindowEnabled(dialog));
    DestroyWindow(dialog);
  }
  FreeLibrary(pages);
}

TEST_F(PageProcedures, APageWithAnEmptyCaptionShowsThePrinterName) {
  HMODULE pages = test_pages();
  ASSERT_NE(pages, nullptr);
  // Set before creation, so the dialog procedure finds the page it builds.
  ctx_->pageId = PageId::MVX_IDD_DIALOG_SAVE_PRESET;
  HWND dialog = CreateDialogParamW(pages, MAKEINTRESOURCEW(PageId::MVX_IDD_DIALOG_SAVE_PRESET), nullptr, UiPageDialogProc,
                                   reinterpret_cast<LPARAM>(ctx_));
  ASSERT_NE(dialog, nullptr);
  char16_t text[128] = {};
  GetWindowTextW(dialog, text, 128);
  EXPECT_EQ(std::u16string(text), std::u16string(CfgGetPrinterName(ctx_)));
  // The layout step is posted, so the dialog stays disabled and dialogInitialising stays 1 until
  // the message loop runs it.
  EXPECT_FALSE(IsWindowEnabled(dialog)) << "disabled until the layout step";
  EXPECT_EQ(ctx_->work->pages.dialogInitialising, 1);
  PlatUserRun();  // the posted layout step
  EXPECT_TRUE(IsWindowEnabled(dialog));
  EXPECT_EQ(ctx_->work->pages.dialogInitialising, 0);
  // The first page created becomes the recorded first page.
  EXPECT_EQ(ctx_->work->pages.firstPageId, PageId::MVX_IDD_DIALOG_SAVE_PRESET);
  DestroyWindow(dialog);
  FreeLibrary(pages);
}

TEST_F(PageProcedures, TheEndCommandsOfASubDialogSetItsOutcome) {
  struct Case {
    int button;
    int result;
    uint8_t applied;
    uint32_t historyEvent;
  };
  // OK sets applied and records a confirmation; Cancel leaves applied at 0 and records a
  // cancellation.
  const Case cases[] = {{IDOK, IDOK, 1, kEventDialogConfirmed}, {IDCANCEL, IDCANCEL, 0, kEventDialogCancelled}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    EventRecorder::events().clear();
    PlatUserClick(c.button, 0);
    // The sub-dialog returns the ID of the button that ended it.
    EXPECT_EQ(UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_DIALOG_SAVE_PRESET, nullptr), c.result);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(ctx_->work->sheet.applied, c.applied);
    // The end event comes before the confirmation or cancellation event.
    EXPECT_EQ(EventRecorder::only({kEventSubDialogEnded, kEventDialogConfirmed, kEventDialogCancelled}),
              (std::vector<uint32_t>{kEventSubDialogEnded, c.historyEvent}));
    EXPECT_EQ(UiGetPageRuntime(CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_SAVE_PRESET)).window, nullptr) << "unbound at the end";
  }
}

TEST_F(PageProcedures, AStampImageThatIsNoBitmapKeepsTheDialogOpen) {
  constexpr ControlId kStampFile = ControlId::MVX_IDC_STAMP_IMAGE_EDIT_FILE;
  ControlDescriptor *file = CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_STAMP_IMAGE), kStampFile);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(file->item, nullptr);
  // The file does not exist, so it cannot be read as a bitmap.
  CfgWriteItemText(ctx_, file->item, u"C:\\missing.bmp");
  // The first OK is refused with a warning box and the dialog stays open, so the scripted Cancel
  // is what ends it.
  PlatUserClick(IDOK, 0);
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_DIALOG_STAMP_IMAGE, nullptr), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  // Exactly one box: string 10043, the printer name as caption, a warning icon.
  const auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(text_of(shown[0]), string(10043));
  EXPECT_EQ(std::u16string(shown[0].caption), std::u16string(CfgGetPrinterName(ctx_)));
  EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
}

TEST_F(PageProcedures, OverwritingWithAnEmptyNameIsRefused) {
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmPresetName), u"");
  EventRecorder::events().clear();
  // Sent straight to the sub-dialog, so the overwrite command runs without a click.
  PlatUserCall([](void *) { SendMessageW(GetActiveWindow(), WM_COMMAND, kUiOverwritePreset, 0); }, nullptr);
  PlatUserClick(IDCANCEL, 0);
  // The refusal shows one box and keeps the dialog open, so only the scripted Cancel ends it.
  EXPECT_EQ(UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_DIALOG_SAVE_PRESET, nullptr), IDCANCEL) << "still open for Cancel";
  const auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(text_of(shown[0]), string(10031));
}

TEST_F(PageProcedures, ARightDoubleClickWithCtrlAndShiftOnAHiddenFunctionControlRaisesEvent14) {
  PageDescriptor *page = CfgFindPage(ctx_, PageId::MVX_IDD_DIALOG_SAVE_PRESET);
  ControlDescriptor *edit = CfgFindControlById(ctx_, page, ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME);
  ASSERT_NE(edit, nullptr);
  struct Case {
    WPARAM keys;
    uint32_t flags;
    size_t events;
  };
  // Only Ctrl and Shift together on a control flagged with the hidden function raise one event;
  // each other mix raises none.
  const Case cases[] = {{MK_CONTROL | MK_SHIFT, kUiControlHiddenFunction, 1},
                        {MK_CONTROL, kUiControlHiddenFunction, 0},
                        {MK_SHIFT, kUiControlHiddenFunction, 0},
                        {MK_CONTROL | MK_SHIFT, 0, 0}};
  struct Probe {
    const Case *c;
    ControlDescriptor *edit;
  } probe{nullptr, edit};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    EventRecorder::events().clear();
    probe.c = &c;
    PlatUserCall([](void *data) {
      auto &p = *static_cast<Probe *>(data);
      // The flag is set or cleared for each case before the double click.
      p.edit->flags = (p.edit->flags & ~kUiControlHiddenFunction) | p.c->flags;
      HWND dialog = GetActiveWindow();
      // The click lands 2 pixels inside the control's top-left corner, in dialog client
      // coordinates.
      RECT rect = ClientRect(dialog, GetDlgItem(dialog, 2452));
      SendMessageW(dialog, WM_RBUTTONDBLCLK, p.c->keys, MAKELPARAM(rect.left + 2, rect.top + 2));
    }, &probe);
    PlatUserClick(IDCANCEL, 0);
    UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_DIALOG_SAVE_PRESET, nullptr);
    EXPECT_EQ(EventRecorder::only({kEventHiddenFunction}).size(), c.events);
  }
}

TEST_F(PageProcedures, AMeasureRequestBeforeInitIsAnsweredFromTheSizeTable) {
  const MeasureEntry *row = UisGetIconSizeTable();
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->controlId, 0);
  // A bare dialog window with no context attached.
  HWND window = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_LISTBOX;
  measure.CtlID = row->controlId;
  // Both sizes start at 1, so a zero size in the table leaves 1 in place.
  measure.itemWidth = 1;
  measure.itemHeight = 1;
  EXPECT_EQ(UiPageDialogProc(window, WM_MEASUREITEM, row->controlId, reinterpret_cast<LPARAM>(&measure)), TRUE);
  EXPECT_EQ(measure.itemWidth, row->width ? row->width : 1u);
  EXPECT_EQ(measure.itemHeight, row->height ? row->height : 1u);
  // An ID with no table row is not answered: FALSE.
  measure.CtlID = 1;  // no row
  EXPECT_EQ(UiPageDialogProc(window, WM_MEASUREITEM, 1, reinterpret_cast<LPARAM>(&measure)), FALSE)
      << "no context: nothing else answers";
  DestroyWindow(window);
}

// Before its page has a context, an owner-drawn control is measured by the
// module that claims it (the user quality list: twice its line), the rest
// by the size table; the installed module table decides, as for contexts.
TEST_F(PageProcedures, AMeasureRequestBeforeInitReachesTheModulesOfTheInstalledTable) {
  const MeasureEntry *row = UiFindMeasureEntry(ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE);
  ASSERT_NE(row, nullptr);
  struct Case {
    const char *name;
    const FeatureModule *(*modules)(int *);
    UINT expected;
  } cases[] = {
      {"the UI's modules", UiGetFeatureModules, 2 * 15},
      {"the settings library's modules", RulGetFeatureModules, static_cast<UINT>(row->height)},
  };
  // The hooks are saved and restored, so later tests keep the fixture's modules.
  const CoreHooks saved = CfgGetHooks();
  HWND window = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  for (const Case &c : cases) {
    CoreHooks hooks = saved;
    hooks.getFeatureModules = c.modules;
    CfgSetHooks(&hooks);
    // An owner-drawn list item 100 wide with a 15-pixel line: the UI's modules double the line to
    // 30, the library's answer the table's height.
    MEASUREITEMSTRUCT measure{ODT_LISTBOX, ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE, 0, 100, 15, 0};
    EXPECT_EQ(UiPageDialogProc(window, WM_MEASUREITEM, ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE, reinterpret_cast<LPARAM>(&measure)), TRUE)
        << c.name;
    EXPECT_EQ(measure.itemHeight, c.expected) << c.name;
  }
  CfgSetHooks(&saved);
  DestroyWindow(window);
}

TEST_F(PageProcedures, APrinterSheetsApplyAfterTheLimitationPageAppliesItsLocks) {
  struct Case {
    const char *name;
    int32_t limitationChanged;
    uint64_t lockInfo, defaultLock;
    std::vector<uint32_t> events;
    bool defaultStored;
  };
  const Case cases[] = {
      {"default lock on", 1, 0, 1, {kEventApplyResolutionLocks, kEventApplySettingLocks, kEventDefaultLockStored}, true},
      {"default lock off", 1, 0, 0, {kEventApplyResolutionLocks, kEventApplySettingLocks, kEventDefaultLockOff}, false},
      {"nothing changed", 0, 0, 1, {}, false},
      {"lock information on", 1, 1, 1, {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no stored default lock data.
    DeletePrinterDataW(admin(), u"LockDefaultData");
    EventRecorder::events().clear();
    ctx_->work->sheet.kind = kDeviceSheet;
    ctx_->work->pages.firstPageId = 0;
    // With no limitation change, nothing is applied and no event is raised.
    ctx_->work->pages.limitationChanged = c.limitationChanged;
    CfgSetItemValue(ctx_, item::kdmLockInfoLockInfo, c.lockInfo);
    CfgSetItemValue(ctx_, item::kdmLock000InfoBitDefault, c.defaultLock);
    CfgSetItemValue(ctx_, item::kdmLock000InfoBitTray, 0);
    // Set to 1 so the test can see it cleared, with the tray lock off, whenever the locks are
    // applied.
    CfgSetItemValue(ctx_, item::kdmLockInfoLockSmallPaperTray, 1);
    bool ownButtonsShown = true;
    // Checks, inside the sheet, whether the page's template OK or Cancel is visible.
    PlatUserCall([](void *shown) {
      HWND page = reinterpret_cast<HWND>(SendMessageW(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
      *static_cast<bool *>(shown) = (GetWindowLongW(GetDlgItem(page, IDOK), GWL_STYLE) & WS_VISIBLE) ||
                                    (GetWindowLongW(GetDlgItem(page, IDCANCEL), GWL_STYLE) & WS_VISIBLE);
    }, &ownButtonsShown);
    PlatUserClick(IDOK, 0);  // the sheet's: the page's own are hidden
    EXPECT_EQ(run_sheet({PageId::MVX_IDD_DIALOG_OPTION}), 1);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_FALSE(ownButtonsShown) << "the page's template OK and Cancel stay hidden in a sheet";
    EXPECT_EQ(EventRecorder::only({kEventApplyResolutionLocks, kEventApplySettingLocks, kEventDefaultLockStored,
                                   kEventDefaultLockOff}),
              c.events);
    // When stored, the default lock data is exactly one settings buffer long.
    EXPECT_EQ(stored(u"LockDefaultData").size(), c.defaultStored ? CfgGetSettingsBufferSize() : 0u);
    // The change flag is consumed by the apply in every case.
    EXPECT_EQ(ctx_->work->pages.limitationChanged, 0);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmLockInfoLockSmallPaperTray), c.events.empty() ? 1u : 0u)
        << "cleared with the tray lock off";
  }
}

// A control kind that paints its list with a brush of its own, as the
// owner-drawn lists do.
constexpr LONG_PTR kKindBrush = 0x5151;
// For the three colour messages it leaves kKindBrush as the dialog's DWLP_MSGRESULT and returns 1
// to claim the message; it answers 0 to every other message.
intptr_t ColourMessage(SettingsContext *, PageDescriptor *, ControlDescriptor *control, uint32_t message, uintptr_t,
                       intptr_t) {
  if (message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLORSCROLLBAR && message != WM_CTLCOLOREDIT) return 0;
  SetWindowLongPtrW(GetParent(control->window), DWLP_MSGRESULT, kKindBrush);
  return 1;
}
// One kind on kKindEdit whose only handler is ColourMessage.
const ControlKind kBrushKind[] = {{static_cast<int16_t>(kKindEdit), nullptr, nullptr, nullptr, nullptr, ColourMessage, nullptr}};

TEST_F(PageProcedures, ListAndScrollColoursAnswerTheBrushTheKindLeft) {
  UiSetControlKinds(kBrushKind, 1);
  struct Case {
    UINT message;
    INT_PTR answer;
  };
  // List and scrollbar colours are answered with the brush left in DWLP_MSGRESULT; the edit colour
  // is answered TRUE.
  static const Case cases[] = {{WM_CTLCOLORLISTBOX, kKindBrush}, {WM_CTLCOLORSCROLLBAR, kKindBrush}, {WM_CTLCOLOREDIT, TRUE}};
  std::vector<INT_PTR> answers;
  // The procedure is called directly while the sub-dialog is active, with the control's window as
  // lParam.
  PlatUserCall([](void *out) {
    HWND page = GetActiveWindow();
    for (const Case &c : cases)
      static_cast<std::vector<INT_PTR> *>(out)->push_back(
          UiPageDialogProc(page, c.message, 0, reinterpret_cast<LPARAM>(GetDlgItem(page, 2452))));
  }, &answers);
  PlatUserClick(IDCANCEL, 0);
  UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_DIALOG_SAVE_PRESET, nullptr);
  // Cleared so later tests use the default kinds.
  UiSetControlKinds(nullptr, 0);
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], cases[i].answer) << cases[i].message;
}

TEST_F(PageProcedures, OkGivesWayToAWaitingDeferredConflictMessage) {
  EventRecorder::events().clear();
  PlatUserCall([](void *) {
    HWND page = GetActiveWindow();
    // The posted message waits in the queue, while the sent OK runs at once and is refused because
    // the message is still waiting.
    PostMessageW(page, kUiShowDeferredConstraint, 2452, 0);
    SendMessageW(page, WM_COMMAND, IDOK, 0);  // refused: the message comes first
  }, nullptr);
  // The second OK comes after the deferred message was shown, and it ends the dialog.
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_DIALOG_SAVE_PRESET, nullptr), IDOK);
  EXPECT_EQ(PlatUserPendingSteps(), 0) << "the dialog stayed open for the second OK";
  // One end event: the refused OK did not end the dialog.
  EXPECT_EQ(EventRecorder::only({kEventSubDialogEnded}).size(), 1u);
}

// The preset page's icon list as a kind that takes every command it names.
intptr_t TakeCommand(SettingsContext *, PageDescriptor *, ControlDescriptor *, uintptr_t, intptr_t) { return 1; }
// One kind on the preset icon list whose command handler takes every command by returning 1.
const ControlKind kCommandTakingList[] = {
    {static_cast<int16_t>(kKindPresetIconList), nullptr, nullptr, nullptr, TakeCommand, nullptr, nullptr}};

TEST_F(PageProcedures, APresetChosenOnThePresetPageKeepsThePagesPaperTrayAndColour) {
  // Paper source, media type, output tray and colour must survive loading the preset.
  const uint16_t kept[] = {item::dmDefaultSource, item::kdmMediaType, item::kdmOutputTrayID, item::dmColor};
  // The preset holds other values for every kept item, and a copy count.
  std::string body = field(item::dmCopies) + "=7\r\n";
  std::vector<uint64_t> before;
  for (uint16_t id : kept) {
    ItemDescriptor *descriptor = CfgFindDescriptor(ctx_, id);
    ASSERT_NE(descriptor, nullptr);
    descriptor->state |= 0x4;  // a member of the preset set
    const uint64_t now = CfgReadItemValue(ctx_, descriptor);
    uint32_t other = 0;
    // Takes the lowest offered value from 1 to 999 other than the current one; 0 means none was
    // found.
    for (uint32_t v = 1; v < 1000 && !other; ++v)
      if (v != now && CfgIsValueOffered(ctx_, descriptor, v)) other = v;
    ASSERT_NE(other, 0u) << id;
    before.push_back(now);
    body += field(id) + "=" + std::to_string(other) + "\r\n";
  }
  // Copies are in the preset set too, so a copy count of 7 proves the preset was loaded.
  CfgFindDescriptor(ctx_, item::dmCopies)->state |= 0x4;
  const std::u16string path = file(u"slot1.nsd");
  // A preset file: a section named after the printer with its header keys and the collected
  // values.
  ASSERT_TRUE(melv::test::put_file(path.c_str(), "[" + printer() + "]\r\nNstVersion=322\r\nNstMachine=90\r\nNstLanguage=" +
                                                     std::to_string(get(item::kdmLanguageID)) + "\r\nNstOSKind=0\r\n" + body));
  ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), u"PresetList1", path.c_str(), ini_.c_str()));
  CfgSetItemOption(ctx_, item::kdmPresetNo, 120);  // slot 1
  UiSetControlKinds(kCommandTakingList, 1);
  PlatUserCall([](void *) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
    // The command names the icon list's control, so the kind takes it and the preset in slot 1 is
    // chosen.
    SendMessageW(page, WM_COMMAND, 2001, reinterpret_cast<LPARAM>(GetDlgItem(page, 2001)));
  }, nullptr);
  PlatUserClick(IDCANCEL, 0);
  // Ended with Cancel; only the loaded values are checked.
  run_sheet({PageId::MVX_IDD_PRESET});
  UiSetControlKinds(nullptr, 0);
  EXPECT_EQ(get(item::dmCopies), 7u) << "the preset was loaded";
  for (size_t i = 0; i < std::size(kept); ++i) EXPECT_EQ(get(kept[i]), before[i]) << kept[i];
}

}  // namespace

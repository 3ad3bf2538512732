// What the control kinds and the page engine share: the tagged extra
// records, the owner-draw size table, the hit test of clickable pictures
// (conditions, shifts, mirrored rectangles), context help and the release
// of the rule-dialog guard when a dialog ends, and the file-dialog test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/user_script.h"
#include "ui64/controls/control_extra.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/controls/owner_draw_sizes.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/refresh/file_dialog_kind.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;

namespace {

// UiGetControlExtraOfKind returns the control's extra record only when the record's own tag equals
// the asked kind; a null record, a null control, tag 0 or a mismatch gives null.
TEST(ControlExtra, ARecordIsHandedOutOnlyForItsOwnTag) {
  const ExtraScrollSteps steps{ExtraScrollSteps::kKind, 5, 50, 0};
  const StepButtonEntry entries[] = {{2200, 1}, {2201, -1}};
  const ExtraStepButtons buttons{ExtraStepButtons::kKind, 2, entries};
  ControlDescriptor control{};
  struct Case {
    const void *extra;
    uint16_t asked;
    bool found;
  } const cases[] = {
      {nullptr, ExtraScrollSteps::kKind, false}, {&steps, ExtraScrollSteps::kKind, true},
      {&steps, ExtraStepButtons::kKind, false},  {&buttons, ExtraStepButtons::kKind, true},
      {&buttons, ExtraScrollSteps::kKind, false}, {&steps, 0, false},
  };
  for (const Case &c : cases) {
    control.extra = c.extra;
    EXPECT_EQ(UiGetControlExtraOfKind(&control, c.asked), c.found ? c.extra : nullptr) << c.asked;
  }
  control.extra = &buttons;
  // The typed getter checks the tag of the named record type, so the same record is refused as an
  // ExtraTabList.
  const ExtraStepButtons *typed = UiGetControlExtra<ExtraStepButtons>(&control);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->entries[1].step, -1);
  EXPECT_EQ(UiGetControlExtra<ExtraTabList>(&control), nullptr);
  EXPECT_EQ(UiGetControlExtraOfKind(nullptr, 3), nullptr);
}

TEST(OwnerDrawSizes, EachGroupOfSizesAnswersAndTheEndRowIsNoEntry) {
  struct Case {
    uint16_t id;
    uint16_t width, height;  // 0, 0: no entry
  } const cases[] = {
      {2001, 108, 107}, {2139, 108, 107}, {2466, 77, 78}, {2087, 91, 51}, {2895, 49, 42}, {2457, 42, 42},
      {2941, 77, 45},   {2477, 16, 16},   {2817, 16, 16}, {2009, 16, 14}, {1121, 16, 14}, {3227, 16, 14},
      {0, 0, 0},        {2002, 0, 0},     {65535, 0, 0},
  };
  // Id 0 matches no row even though the end row's id is 0, and 2002 and 65535 are missing; other
  // ids return their own size, 2466 giving 77 by 78.
  for (const Case &c : cases) {
    const MeasureEntry *entry = UiFindMeasureEntry(c.id);
    if (c.width == 0) {
      EXPECT_EQ(entry, nullptr) << c.id;
      continue;
    }
    ASSERT_NE(entry, nullptr) << c.id;
    EXPECT_EQ(entry->width, c.width) << c.id;
    EXPECT_EQ(entry->height, c.height) << c.id;
  }
  // The getter hands out the same table: first row the preset icon list,
  // 112 ids before the end row.
  const MeasureEntry *table = UisGetIconSizeTable();
  EXPECT_EQ(table, UiFindMeasureEntry(2001));
  // Rows are counted by walking until the first controlId of 0.
  int rows = 0;
  while (table[rows].controlId != 0) ++rows;
  EXPECT_EQ(rows, 112);
}

TEST(FileDialogPages, AnyFileDialogKindBitMakesOne) {
  struct Case {
    uint16_t kind;
    int fileDialog;
  } const cases[] = {{0x100, 1}, {0x200, 1}, {0x2000, 1}, {0x8000, 1}, {0x4400, 1},
                     {0x4000, 0}, {kPageModalDialog, 0}, {kPageDocumentSheet | 0x10, 0}};
  PageDescriptor page{};
  // 0x100, 0x200, 0x2000 and 0x8000 each make a file dialog alone; 0x4400 does while 0x4000 alone
  // does not.
  for (const Case &c : cases) {
    page.kind = c.kind;
    EXPECT_EQ(UiIsFileDialogPage(&page), c.fileDialog) << c.kind;
  }
  EXPECT_EQ(UiIsFileDialogPage(nullptr), 0);
}

class SharedOps : public melv::test::UiSettingsFixture {};

TEST_F(SharedOps, PictureAreasHitByConditionShiftAndMirroredRectangles) {
  // While the watermark option is set, the areas carrying this list move 20 right and 5 down; the
  // zero row ends it.
  const PictureAreaShift shifts[] = {{item::kdmFuncSelectWaterMark, 20, 5}, {0, 0, 0}};
  // The second to fifth fields are left, top, right and bottom, as the expected rectangles show;
  // the area with key 1 depends on the staple option, the one with key 2 on the punch option and
  // carries the shifts.
  const PictureAreaEntry areas[] = {
      {0, 0, 0, 10, 10, item::kdmFuncSelectStaple, 1, 0, 0, nullptr},
      {0, 0, 0, 10, 10, 0, 2, item::kdmFuncSelectPunch, 1, shifts},
      // Right to left: x from -30 up to, not including, -10.
      {0, -10, 0, -30, 10, 0, 3, 0, 0, nullptr},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
      {0, 0, 0, 100, 100, 0, 4, 0, 0, nullptr},  // past the end row
  };
  struct Case {
    uint64_t staple, punch, watermark;
    POINT point;
    uint16_t key;  // 0: none
    RECT rect;
  } const cases[] = {
      {1, 0, 0, {5, 5}, 1, {0, 0, 10, 10}},     {1, 0, 0, {10, 5}, 0, {}},
      {0, 1, 0, {5, 5}, 2, {0, 0, 10, 10}},     {0, 0, 0, {5, 5}, 0, {}},
      {0, 1, 1, {5, 5}, 0, {}},                 {0, 1, 1, {25, 10}, 2, {20, 5, 30, 15}},
      {1, 1, 1, {5, 9}, 1, {0, 0, 10, 10}},     {0, 0, 0, {-20, 5}, 3, {-10, 0, -30, 10}},
      {0, 0, 0, {-30, 0}, 3, {-10, 0, -30, 10}}, {0, 0, 0, {-10, 5}, 0, {}},
      {0, 0, 0, {50, 50}, 0, {}},
  };
  // Staple set hits key 1 at (5, 5) but not at (10, 5), right edges being outside; with punch and
  // watermark set, key 2's area moves to (20, 5)-(30, 15), so (5, 5) misses and (25, 10) hits;
  // with all three set key 1 still wins, the first matching area being returned.
  for (const Case &c : cases) {
    set(item::kdmFuncSelectStaple, c.staple);
    set(item::kdmFuncSelectPunch, c.punch);
    set(item::kdmFuncSelectWaterMark, c.watermark);
    ASSERT_EQ(CfgGetItemOption(ctx_, item::kdmFuncSelectWaterMark), c.watermark);
    RECT rect{-1, -1, -1, -1};
    const PictureAreaEntry *hit = UiHitTestPicture(ctx_, &rect, c.point, areas);
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " " << c.staple << c.punch << c.watermark);
    // The area after the end row is never reached, so (50, 50) misses.
    if (c.key == 0) {
      EXPECT_EQ(hit, nullptr);
      EXPECT_EQ(rect.left, -1);  // untouched
      continue;
    }
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->key, c.key);
    EXPECT_EQ(rect.left, c.rect.left);
    EXPECT_EQ(rect.top, c.rect.top);
    EXPECT_EQ(rect.right, c.rect.right);
    EXPECT_EQ(rect.bottom, c.rect.bottom);
  }
  // A null rectangle and a null table give null.
  EXPECT_EQ(UiHitTestPicture(ctx_, nullptr, {5, 5}, nullptr), nullptr);
}

TEST_F(SharedOps, ContextHelpNamesTheControlsHelpIdAndSkipsHiddenControls) {
  PageDescriptor *page = CfgFindPage(ctx_, PageId::MVX_IDD_PRESET);
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->controlCount, 3);
  HWND pageWindow = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // UiShowContextHelp finds the context through this value; the last check passes a window without
  // it and gets no help.
  SetWindowLongPtrW(pageWindow, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx_));
  UiSetPageWindow(page, pageWindow);
  ControlDescriptor *plain = &page->controls[0];
  ControlDescriptor *group = &page->controls[1];
  ControlDescriptor *hidden = &page->controls[2];
  std::vector<HWND> windows;
  for (ControlDescriptor *control : {plain, group, hidden}) {
    control->window = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, pageWindow, nullptr, nullptr, nullptr);
    // Help ids are 500 plus the id's last two digits, so each record's pair can be matched to its
    // control.
    control->help = static_cast<uint16_t>(500 + control->id % 100);
    control->state = 0;
    windows.push_back(control->window);
  }
  plain->kind = kKindCombo;
  group->kind = kKindGroupBox;
  // State bit 0 hides the control, which then gets no help.
  hidden->state = 1;
  plain->state = 1 << 2;  // disabled controls still have help
  HWND stray = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, pageWindow, nullptr, nullptr, nullptr);

  struct Case {
    const char *name;
    HWND target;
    uint32_t message;
    bool shown;
    HWND helpWindow;
    UINT command;
    ControlDescriptor *control;
  } const cases[] = {
      {"help on a control", plain->window, WM_HELP, true, plain->window, HELP_WM_HELP, plain},
      {"a control's menu", plain->window, WM_CONTEXTMENU, true, plain->window, HELP_CONTEXTMENU, plain},
      {"a group box's help", group->window, WM_HELP, true, group->window, HELP_WM_HELP, group},
      {"a group box's menu is the page's", group->window, WM_CONTEXTMENU, true, pageWindow, HELP_CONTEXTMENU, group},
      {"a hidden control", hidden->window, WM_HELP, false, nullptr, 0, nullptr},
      {"no control of the page", stray, WM_HELP, false, nullptr, 0, nullptr},
  };
  const std::u16string helpFile = UisGetHelpFilePath(ctx_);
  // Each help call records the help file, HELP_WM_HELP for WM_HELP or HELP_CONTEXTMENU for
  // WM_CONTEXTMENU, and four pair values: the control's id, its help id, then 0; a group box's
  // menu is shown for the page window but with the group box's pair.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PlatUserReset();
    UiShowContextHelp(pageWindow, c.target, c.message);
    ASSERT_EQ(PlatUserHelpCount(), c.shown ? 1 : 0);
    if (!c.shown) continue;
    PlatHelpRecord record{};
    ASSERT_TRUE(PlatUserHelp(0, &record));
    EXPECT_EQ(record.window, c.helpWindow);
    EXPECT_EQ(record.command, c.command);
    EXPECT_EQ(std::u16string(record.file), helpFile);
    ASSERT_EQ(record.pair_values, 4u);
    EXPECT_EQ(record.pairs[0], c.control->id);
    EXPECT_EQ(record.pairs[1], c.control->help);
    EXPECT_EQ(record.pairs[2], 0u);
  }
  // A window that is no page of a context shows nothing.
  PlatUserReset();
  UiShowContextHelp(stray, plain->window, WM_HELP);
  EXPECT_EQ(PlatUserHelpCount(), 0);

  // The windows are cleared from the page's descriptors and the page unbound before the page
  // window, and with it every child, is destroyed.
  for (ControlDescriptor *control : {plain, group, hidden}) control->window = nullptr;
  UiSetPageWindow(page, nullptr);
  DestroyWindow(pageWindow);
}

TEST_F(SharedOps, TheRuleDialogGuardIsReleasedWhenADialogEnds) {
  // Its own address gives a distinct non-null pointer, so a kept node can be told from a cleared
  // one.
  static const DescriptionNode *const kNode = reinterpret_cast<const DescriptionNode *>(&kNode);
  NMHDR apply{nullptr, 0, static_cast<UINT>(PSN_APPLY)};
  NMHDR reset{nullptr, 0, static_cast<UINT>(PSN_RESET)};
  NMHDR setActive{nullptr, 0, static_cast<UINT>(PSN_SETACTIVE)};
  // WM_COMMAND releases for IDOK, IDCANCEL, IDYES, IDNO and IDCLOSE, judged by the low word since
  // IDYES carries BN_CLICKED in the high word; WM_NOTIFY releases for PSN_APPLY and PSN_RESET,
  // never without a header; other messages release only when forced.
  struct Case {
    const char *name;
    uint32_t message;
    uintptr_t wParam;
    const NMHDR *header;
    int force;
    bool released;
  } const cases[] = {
      {"OK", WM_COMMAND, IDOK, nullptr, 0, true},
      {"Cancel", WM_COMMAND, IDCANCEL, nullptr, 0, true},
      {"Yes", WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), nullptr, 0, true},
      {"No", WM_COMMAND, IDNO, nullptr, 0, true},
      {"Close", WM_COMMAND, IDCLOSE, nullptr, 0, true},
      {"Abort", WM_COMMAND, IDABORT, nullptr, 0, false},
      {"another button", WM_COMMAND, 2007, nullptr, 0, false},
      {"apply", WM_NOTIFY, 0, &apply, 0, true},
      {"reset", WM_NOTIFY, 0, &reset, 0, true},
      {"another notification", WM_NOTIFY, 0, &setActive, 0, false},
      {"a notification without header", WM_NOTIFY, 0, nullptr, 0, false},
      {"another message", WM_PAINT, IDOK, nullptr, 0, false},
      {"forced", WM_PAINT, 0, nullptr, 1, true},
  };
  for (const Case &c : cases) {
    // Re-armed every case, since a release clears both the open flag and the node.
    ctx_->work->pages.ruleDialogOpen = 1;
    ctx_->work->pages.ruleDialogNode = kNode;
    UiIsDialogEndCommand(ctx_, c.message, c.wParam, reinterpret_cast<intptr_t>(c.header), c.force);
    EXPECT_EQ(ctx_->work->pages.ruleDialogOpen, c.released ? 0 : 1) << c.name;
    EXPECT_EQ(ctx_->work->pages.ruleDialogNode, c.released ? nullptr : kNode) << c.name;
  }
  // Forced with a null context, the call must return without touching anything.
  UiIsDialogEndCommand(nullptr, WM_COMMAND, IDOK, 0, 1);  // no context: nothing to release
}

}  // namespace

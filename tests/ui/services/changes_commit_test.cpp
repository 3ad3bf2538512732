// Committing a control's change against the rules of a hand-written
// description, on the PRESET page given windows as its dialog gives them:
// the node action of a change no rule stops, the conflict messages and
// what their buttons and answers leave of the change, the deferred message
// of the numeric edit, the print-method exceptions, a rule that switches the
// preset, and the rule-named dialog that does not open from inside itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/description/compiler.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/node_queries.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/ini_files.hpp"
#include "core/string_resources.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "ui64/changes/constraint_prompts.hpp"
#include "ui64/changes/node_actions.hpp"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/kinds/buttons.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;
using melv::test::EventRecorder;

namespace {

// Paper sizes pick the alert (after a probe that reads a computed item); the copies are the numeric edit's. A4, B5
// and EXECUTIVE fire no alert: B5's node action switches the preset,
// EXECUTIVE's opens the FINISH dialog, and every change no alert stops sets
// the punch. An alert's actions set the staple and focus the print type;
// A5's also open the FINISH dialog.
constexpr char kDescription[] = R"(*FileVersion: 9.00
*UIResDLLName: "MELVUIUS.DLL"
*OpenUI *MVX_dmPaperSize: PickOne
*MVX_dmPaperSize IDS_PAPER_A4: "A4"
*MVX_dmPaperSize IDS_PAPER_A3: "A3"
*MVX_dmPaperSize IDS_PAPER_B4: "B4"
*MVX_dmPaperSize IDS_PAPER_B5: "B5"
*MVX_dmPaperSize IDS_PAPER_LETTER: "LETTER"
*MVX_dmPaperSize IDS_PAPER_LEGAL: "LEGAL"
*MVX_dmPaperSize IDS_PAPER_TABLOID: "TABLOID"
*MVX_dmPaperSize IDS_PAPER_EXECUTIVE: "EXECUTIVE"
*MVX_dmPaperSize IDS_PAPER_A5: "A5"
*CloseUI: *MVX_dmPaperSize
*OpenUI *MVX_dmCopies: Numeric
*NumericValue: 0 "0 1 1 999 0 0 1 1"
*CloseUI: *MVX_dmCopies

*Judge 1=Letter: MVX_dmPaperSize == IDS_PAPER_LETTER
*Judge 2=Legal: MVX_dmPaperSize == IDS_PAPER_LEGAL
*Judge 3=A3: MVX_dmPaperSize == IDS_PAPER_A3
*Judge 4=B4: MVX_dmPaperSize == IDS_PAPER_B4
*Judge 5=Tabloid: MVX_dmPaperSize == IDS_PAPER_TABLOID
*Judge 6=B5: MVX_dmPaperSize == IDS_PAPER_B5
*Judge 7=Executive: MVX_dmPaperSize == IDS_PAPER_EXECUTIVE
*Judge 8=ManyCopies: MVX_dmCopies > 9
*Judge 9=HugeCopies: MVX_dmCopies > 99
*Judge 10=A5: MVX_dmPaperSize == IDS_PAPER_A5
*Judge 11=Probe: MVX_FinMFPortSet == 99

*Action 1=Staple: { MVX_kdmFuncSelectStaple 1 }
*Action 2=Punch: { MVX_kdmFuncSelectPunch 1 }
*Action 3=ThirdPreset: { MVX_kdmPresetNo IDS_PRESET_PRESET3 }
*Action 4=Finish: { MVX_IDD_FINISH 0 }
*Transact 1=FixStaple: { NULL Staple }
*Transact 2=Follow: { B5 ThirdPreset Executive Finish NULL Punch }
*Transact 3=StapleThenFinish: { NULL Staple NULL Finish }
*AlertAction 1=StapleAndFocus: { MVX_kdmFuncSelectStaple FixStaple MVX_IDD_PRESET MVX_IDC_PRESET_CHOICE_PRINTTYPE }
*AlertAction 2=StapleAndOpen: { MVX_kdmFuncSelectStaple StapleThenFinish MVX_IDD_PRESET MVX_IDC_PRESET_CHOICE_PRINTTYPE }

*Alert 1=PaperAlerts: {
  Probe MVX_StapleSortMessage MB_ICONEXCLAMATION MB_OK AlertAtOnce StapleAndFocus
  Letter MVX_DuplexMediaMessage MB_ICONEXCLAMATION MB_OKCANCEL AlertAtOnce StapleAndFocus
  Legal MVX_StapleSortMessage MB_ICONINFORMATION MB_OK AlertAtOnce StapleAndFocus
  A3 MVX_StapleSortMessage MB_ICONEXCLAMATION MB_OK AlertAtOnce StapleAndFocus
  B4 MVX_LockedPaperMessage MB_ICONEXCLAMATION MB_OKCANCEL AlertAtOnce StapleAndFocus
  Tabloid MVX_StoredJobUserPaperMessage MB_ICONEXCLAMATION MB_OKCANCEL AlertAtOnce StapleAndFocus
  A5 MVX_DuplexMediaMessage MB_ICONQUESTION MB_OKCANCEL AlertAtOnce StapleAndOpen }
*Alert 2=CopiesAlerts: {
  HugeCopies MVX_StapleSortMessage MB_ICONEXCLAMATION MB_OK AlertAtOnce StapleAndFocus
  ManyCopies MVX_DuplexMediaMessage MB_ICONEXCLAMATION MB_OKCANCEL AlertAtOnce StapleAndFocus }
*Exclusive: {
  MVX_dmPaperSize NULL NULL NULL PaperAlerts Follow NULL NULL
  MVX_dmCopies NULL NULL NULL CopiesAlerts NULL NULL NULL }
)";

// The text of the message the print-method exceptions name (the test's
// message table gives it to MVX_LockedPaperMessage).
constexpr uint16_t kStoredJobText = 10011;

struct ControlCall {
  uint16_t control;
  uint32_t message;
  uintptr_t first;
};
std::vector<ControlCall> &control_calls() {
  static std::vector<ControlCall> list;
  return list;
}
intptr_t RecordControlMessage(SettingsContext *, PageDescriptor *, ControlDescriptor *control, uint32_t message,
                              uintptr_t first, intptr_t, void *) {
  control_calls().push_back({control ? control->id : uint16_t{0}, message, first});
  return 0;
}

// The sub-dialogs run through the hooks: what was asked, and what the
// dialog does while it is open before it ends with `end`.
struct SubDialogs {
  struct Run {
    uint16_t kindMask, pageId;
    HWND parent;
  };
  std::vector<Run> runs;
  std::function<void()> whileOpen;
  int end = IDCANCEL;
};
SubDialogs &sub_dialogs() {
  static SubDialogs dialogs;
  return dialogs;
}
int RunSubDialog(SettingsContext *, uint16_t kindMask, PageId pageId, HWND parent) {
  SubDialogs &d = sub_dialogs();
  d.runs.push_back({kindMask, pageId, parent});
  if (d.whileOpen) d.whileOpen();
  return d.end;
}

using ModelConflicts = melv::test::UiSettingsFixture;

class ChangesCommit : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    std::vector<std::string> problems;
    const DescriptionDiagnostics diagnostics{
        [](void *list, const DescriptionProblem *p) {
          static_cast<std::vector<std::string> *>(list)->push_back(std::to_string(p->line) + ": " + p->message);
        },
        &problems};
    image_ = RulFixUpDescription(
        RulBuildImage(RulParseDescriptionBytes(kDescription, sizeof kDescription - 1, &diagnostics)));
    ASSERT_NE(image_, nullptr);
    for (const std::string &p : problems) ADD_FAILURE() << p;
    model_ = ctx_->description;
    ctx_->description = image_;

    // The model's messages, but the locked-paper message reads as the
    // stored-job text and the stored-job message is not there at all.
    for (int i = 0; i < CfgGetMessageCount(ctx_); ++i) {
      ConstraintMessage row = *CfgGetMessageRow(ctx_, i);
      if (row.nameIndex == name_index("MVX_StoredJobUserPaperMessage")) continue;
      if (row.nameIndex == name_index("MVX_LockedPaperMessage")) row.text = kStoredJobText;
      messages_.push_back(row);
    }
    table_ = MessageTable{static_cast<int16_t>(messages_.size()), messages_.data()};
    models_messages_ = ctx_->messages;
    ctx_->messages = &table_;

    FeatureModuleVector *modules = ctx_->work->context.featureModules;
    ASSERT_TRUE(modules && modules->count > 0);
    modules->records[0].control = reinterpret_cast<void *>(RecordControlMessage);
    control_calls().clear();

    page_ = CfgFindPage(ctx_, PageId::MVX_IDD_PRESET);
    ASSERT_NE(page_, nullptr);
    window_ = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    UiSetPageWindow(page_, window_);
    for (int i = 0; i < page_->controlCount; ++i) {
      ControlDescriptor *control = CfgGetPageControl(page_, i);
      const bool list = control->id == ControlId::MVX_IDC_PRESET_ICONLIST;
      control->window = CreateWindowExW(0, list ? u"LISTBOX" : u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 20 * i, 80, 18,
                                        window_, reinterpret_cast<HMENU>(uintptr_t{control->id}), nullptr, nullptr);
      control->node = control->item ? RulGetItemNode(control->item->id, ctx_) : nullptr;
      for (int slot = 0; list && slot < 16; ++slot) SendMessageW(control->window, LB_ADDSTRING, 0, LPARAM(u"preset"));
    }
    ctx_->work->pages = UiPageState{};
    sub_dialogs() = SubDialogs{};
    UiHooks hooks = UiLibraryHooks();
    hooks.runSubDialog = RunSubDialog;
    UiSetHooks(&hooks);
    EventRecorder::answer() = [this](uint32_t event, uint64_t *record) -> uint32_t {
      if (event == kEventBeforeControlActions && record) action_arguments_.push_back({record[0], record[1]});
      return 0;
    };
  }
  void TearDown() override {
    for (int i = 0; page_ && i < page_->controlCount; ++i) {
      ControlDescriptor *control = CfgGetPageControl(page_, i);
      control->window = nullptr;
      control->node = nullptr;
    }
    if (page_) UiSetPageWindow(page_, nullptr);
    if (window_) DestroyWindow(window_);
    UiSetHooks(nullptr);
    if (ctx_) {
      ctx_->description = model_;
      ctx_->messages = models_messages_;
    }
    CfgFree(image_);
    UiSettingsFixture::TearDown();
  }

  static uint16_t name_index(const char *name) {
    const NameTableEntry *entry = CfgFindNameEntry(name);
    return entry ? static_cast<uint16_t>(entry->nameIndex) : 0;
  }
  static uint32_t option(const char *symbol) {
    const ValueNameEntry *entry = CfgFindValueSymbolByName(symbol);
    EXPECT_NE(entry, nullptr) << symbol;
    return entry ? entry->option : 0;
  }
  ControlDescriptor *control(ControlId id) { return CfgFindControlById(ctx_, page_, id); }
  uint32_t paper() { return CfgGetItemOption(ctx_, item::dmPaperSize); }
  // The private messages waiting in the page window's queue.
  std::vector<MSG> posted(uint32_t message) {
    std::vector<MSG> list;
    MSG msg;
    while (PeekMessageW(&msg, window_, message, message, PM_REMOVE)) list.push_back(msg);
    return list;
  }

  // Sets the paper without the rules, and forgets what was recorded.
  void start_from(const char *paperSymbol) {
    CfgSetItemOption(ctx_, item::dmPaperSize, option(paperSymbol));
    set(item::kdmFuncSelectStaple, 0);
    set(item::kdmFuncSelectPunch, 0);
    EventRecorder::events().clear();
    EventRecorder::commands().clear();
    control_calls().clear();
    action_arguments_.clear();
    PlatUserReset();
    SetFocus(control(ControlId::MVX_IDC_PRESET_EDIT_COPIES)->window);
  }
  std::vector<uint32_t> refusals() {
    std::vector<uint32_t> indexes;
    for (const ControlCall &call : control_calls())
      if (call.message == kUiChangeRefused) indexes.push_back(static_cast<uint32_t>(call.first));
    return indexes;
  }
  bool refused_event() { return !EventRecorder::only({kEventPageControlChanged}).empty(); }

  std::vector<std::pair<uint64_t, uint64_t>> action_arguments_;
  CompiledDescription *image_ = nullptr;
  CompiledDescription *model_ = nullptr;
  std::vector<ConstraintMessage> messages_;
  MessageTable table_{};
  const MessageTable *models_messages_ = nullptr;
  PageDescriptor *page_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(ChangesCommit, TheMessagesButtonsAndTheAnswerDecideWhetherAChangeStands) {
  ControlDescriptor *combo = control(ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE);
  ASSERT_NE(combo->node, nullptr);
  const uint32_t normal = option("IDS_PRNMETHOD_NORMAL");
  constexpr UINT kAsk = MB_OKCANCEL | MB_ICONEXCLAMATION;
  struct Case {
    const char *what;
    const char *paper;
    int answer;           // scripted; 0: none
    uint32_t method;      // kdmPrnMethod's option; 0: NORMAL
    const char *message;  // the alert's message; null: none fires
    UINT box;             // the box's style; 0: none shown
    int result;
    bool kept;       // the new paper stands
    bool listRan;    // the alert's actions: the staple and the focus
    bool actionRan;  // the node action: the punch, event 47, the command code
  };
  const Case cases[] = {
      {"no rule fires: the node action", "IDS_PAPER_A4", 0, 0, nullptr, 0, 0, true, false, true},
      {"OK/Cancel answered Cancel", "IDS_PAPER_LETTER", IDCANCEL, 0, "MVX_DuplexMediaMessage", kAsk, 1, false, false,
       false},
      {"OK/Cancel answered OK", "IDS_PAPER_LETTER", IDOK, 0, "MVX_DuplexMediaMessage", kAsk, 0, true, true, false},
      {"OK alone with the information icon", "IDS_PAPER_LEGAL", IDOK, 0, "MVX_StapleSortMessage",
       MB_OK | MB_ICONINFORMATION, 0, true, true, false},
      {"OK alone with the warning icon", "IDS_PAPER_A3", IDOK, 0, "MVX_StapleSortMessage", MB_OK | MB_ICONEXCLAMATION, 1,
       false, false, false},
      {"print method 56 and string 10011: Cancel accepted", "IDS_PAPER_B4", IDCANCEL, 56, "MVX_LockedPaperMessage", kAsk,
       0, true, true, false},
      {"print method 13360 does not excuse string 10011", "IDS_PAPER_B4", IDCANCEL, 13360, "MVX_LockedPaperMessage", kAsk,
       1, false, false, false},
      {"the normal print method: refused", "IDS_PAPER_B4", IDCANCEL, 0, "MVX_LockedPaperMessage", kAsk, 1, false, false,
       false},
      {"a message the table lacks shows nothing and refuses", "IDS_PAPER_TABLOID", 0, 0, "MVX_StoredJobUserPaperMessage",
       0, 1, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CfgSetItemOption(ctx_, item::kdmPrnMethod, c.method ? c.method : normal);
    start_from("IDS_PAPER_EXECUTIVE");
    if (c.answer) PlatUserAnswer(c.answer);
    EXPECT_EQ(UiSetControlValue(ctx_, page_, combo, option(c.paper)), c.result);
    EXPECT_EQ(paper(), option(c.kept ? c.paper : "IDS_PAPER_EXECUTIVE"));
    EXPECT_EQ(get(item::kdmFuncSelectStaple), c.listRan ? 1u : 0u);
    EXPECT_EQ(GetFocus() == control(ControlId::MVX_IDC_PRESET_CHOICE_PRINTTYPE)->window, c.listRan) << "the list's control";
    EXPECT_EQ(get(item::kdmFuncSelectPunch), c.actionRan ? 1u : 0u);
    EXPECT_EQ(action_arguments_.size(), c.actionRan ? 1u : 0u) << "event 47";
    EXPECT_EQ(EventRecorder::commands().size(), c.actionRan ? 1u : 0u) << "the control's command code";
    EXPECT_EQ(refused_event(), c.result == 1) << "event 42";
    const std::vector<uint32_t> refusal = c.result ? std::vector<uint32_t>{name_index(c.message)} : std::vector<uint32_t>{};
    EXPECT_EQ(refusals(), refusal) << "control event 32775 with the message's name index";
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), c.box ? 1u : 0u);
    if (!c.box) continue;
    EXPECT_EQ(shown[0].type, c.box);
    EXPECT_EQ(shown[0].owner, window_);
    EXPECT_EQ(std::u16string(shown[0].caption), std::u16string(CfgGetPrinterNamePlain(ctx_)));
    char16_t text[1025] = {};
    CfgLoadString(ctx_, CfgFindConstraintMessage(ctx_, static_cast<int16_t>(name_index(c.message)))->text, text, 1025, 1);
    EXPECT_EQ(std::u16string(shown[0].text), std::u16string(text));
  }
  start_from("IDS_PAPER_EXECUTIVE");
  UiSetControlValue(ctx_, page_, combo, option("IDS_PAPER_A4"));
  ASSERT_EQ(action_arguments_.size(), 1u);
  EXPECT_EQ(action_arguments_[0].first, reinterpret_cast<uintptr_t>(page_));
  EXPECT_EQ(action_arguments_[0].second, reinterpret_cast<uintptr_t>(combo->node));
}

// The numeric edit defers its message: the answer is taken as OK at once,
// so an OK/Cancel conflict keeps the value and an OK-only warning takes it
// back, and the page shows the message when it takes 32769.
TEST_F(ChangesCommit, TheNumericEditPostsItsMessageAndDecidesAtOnce) {
  ControlDescriptor *edit = control(ControlId::MVX_IDC_PRESET_EDIT_COPIES);
  ASSERT_NE(edit->node, nullptr);
  struct Case {
    const char *what;
    uint32_t copies;
    const char *message;  // of the posted entry; null: nothing posted
    int result;
    bool kept;
  } const cases[] = {
      {"no rule fires", 5, nullptr, 0, true},
      {"OK/Cancel: kept", 50, "MVX_DuplexMediaMessage", 0, true},
      {"OK alone, warning: taken back", 500, "MVX_StapleSortMessage", 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    start_from("IDS_PAPER_A4");
    set(item::dmCopies, 2);
    EXPECT_EQ(UiSetControlValue(ctx_, page_, edit, c.copies), c.result);
    EXPECT_EQ(get(item::dmCopies), c.kept ? c.copies : 2u);
    EXPECT_TRUE(boxes().empty()) << "nothing shown yet";
    const std::vector<MSG> deferred = posted(kUiShowDeferredConstraint);
    ASSERT_EQ(deferred.size(), c.message ? 1u : 0u);
    if (!c.message) continue;
    EXPECT_EQ(deferred[0].wParam, ControlId::MVX_IDC_PRESET_EDIT_COPIES);
    const auto *entry = reinterpret_cast<const AlertEntry *>(deferred[0].lParam);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->messageId, name_index(c.message));
    // The page shows it when it takes the message; its answer no longer
    // matters.
    EXPECT_NE(UiShowConstraintMessage(ctx_, entry, window_), 0);
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(get(item::dmCopies), c.kept ? c.copies : 2u);
  }
}

// On the page run as a dialog by the page procedure: the message the
// numeric edit posted is shown when the page takes it, over the page, and
// the kept value stays whatever the answer.
struct LivePage {
  SettingsContext *context;
  uint16_t pageId;
  int result = -1;
  uint64_t copiesAfterBox = 0;
  HWND pageWindow = nullptr;
};
class LiveChangesCommit : public ChangesCommit {
 protected:
  void SetUp() override {
    ChangesCommit::SetUp();
    UiSetPageWindow(page_, nullptr);
    const UiHooks hooks = UiLibraryHooks();  // sub-dialogs run as the library runs them
    UiSetHooks(&hooks);
  }
};

TEST_F(LiveChangesCommit, TheDeferredMessageIsShownWhenThePageTakesIt) {
  set(item::dmCopies, 2);
  LivePage live{ctx_, PageId::MVX_IDD_PRESET};
  PlatUserCall(
      [](void *data) {
        auto *l = static_cast<LivePage *>(data);
        PageDescriptor *page = CfgFindPage(l->context, static_cast<PageId>(l->pageId));
        l->pageWindow = UiGetPageRuntime(page).window;
        l->result = UiSetControlValue(l->context, page, CfgFindControlById(l->context, page, ControlId::MVX_IDC_PRESET_EDIT_COPIES), 50);
      },
      &live);
  PlatUserAnswer(IDCANCEL);
  PlatUserCall(
      [](void *data) {
        auto *l = static_cast<LivePage *>(data);
        l->copiesAfterBox = CfgGetItemValue(l->context, item::dmCopies);
      },
      &live);
  // The page's own Cancel command (the active window is the parent).
  PlatUserCall(
      [](void *data) {
        SendMessageW(static_cast<LivePage *>(data)->pageWindow, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      },
      &live);
  // A sheet page's template is a child dialog: it needs a parent.
  const int end = UiRunSubDialog(ctx_, kSubDialogSingle, PageId::MVX_IDD_PRESET, window_);
  EXPECT_EQ(end, IDCANCEL);
  EXPECT_EQ(PlatUserPendingSteps(), 0);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(live.result, 0);
  ASSERT_NE(live.pageWindow, nullptr);
  EXPECT_EQ(live.copiesAfterBox, 50u) << "kept while the message was shown and answered Cancel";
  const auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, live.pageWindow);
  EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
  EXPECT_EQ(shown[0].answer, IDCANCEL);
}

// A message with a caption string takes it instead of the printer name;
// words the description did not know show OK alone with the warning icon;
// an entry whose message is not in the table shows nothing.
TEST_F(ChangesCommit, AMessageBoxTakesTheMessagesCaptionAndKnownWordsOnly) {
  constexpr uint16_t kCaption = 372;
  for (ConstraintMessage &row : messages_)
    if (row.nameIndex == name_index("MVX_StapleSortMessage")) row.caption = kCaption;
  PlatUserAnswer(IDOK);
  AlertEntry entry{};
  entry.messageId = name_index("MVX_StapleSortMessage");
  entry.style = MB_ICONINFORMATION;
  entry.buttons = MB_OK;
  EXPECT_EQ(UiShowConstraintMessage(ctx_, &entry, window_), IDOK);
  char16_t caption[261] = {};
  CfgLoadString(ctx_, kCaption, caption, 261, 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(caption[0], 0);
  EXPECT_EQ(std::u16string(boxes()[0].caption), std::u16string(caption));

  // Words the description did not know: OK alone with the warning icon.
  entry.style = entry.buttons = 0xFFFF;
  PlatUserReset();
  EXPECT_EQ(UiShowConstraintMessage(ctx_, &entry, window_), IDOK);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
  EXPECT_FALSE(UiAlertAnswerAccepts(&entry, IDOK)) << "refused as a warning would be";

  entry.messageId = name_index("MVX_StoredJobUserPaperMessage");
  PlatUserReset();
  EXPECT_EQ(UiShowConstraintMessage(ctx_, &entry, window_), 0);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(UiShowConstraintMessage(ctx_, nullptr, window_), 0);
}

TEST_F(ChangesCommit, ACheckWithoutWritingLeavesTheItemAsItIs) {
  ControlDescriptor *combo = control(ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE);
  start_from("IDS_PAPER_LETTER");
  PlatUserAnswer(IDCANCEL);
  EXPECT_EQ(UiCommitControlValue(ctx_, page_, combo, option("IDS_PAPER_A4"), 0), 1);
  EXPECT_EQ(paper(), option("IDS_PAPER_LETTER")) << "the value given is not written, nothing is written back";
  EXPECT_EQ(boxes().size(), 1u);

  // Without a page nothing happens; without a node the value is written.
  start_from("IDS_PAPER_A4");
  EXPECT_EQ(UiSetControlValue(ctx_, nullptr, combo, option("IDS_PAPER_LETTER")), 0);
  EXPECT_EQ(paper(), option("IDS_PAPER_A4"));
  DescriptionNode *node = combo->node;
  combo->node = nullptr;
  EXPECT_EQ(UiSetControlValue(ctx_, page_, combo, option("IDS_PAPER_LETTER")), 0);
  combo->node = node;
  EXPECT_EQ(paper(), option("IDS_PAPER_LETTER"));
  EXPECT_TRUE(boxes().empty());
  EXPECT_TRUE(action_arguments_.empty());
}

// While a sheet applies, the evaluation runs under a snapshot of the item
// descriptors: what the evaluation changes there (here a computed item's
// provider marks a descriptor) is undone; the settings are not.
SettingsContext *g_probed = nullptr;
uint32_t MarkingProvider(SettingsContext *context, uint16_t id) {
  if (context == g_probed && id == item::MVX_FinMFPortSet)
    CfgMarkItemChanged(context, CfgFindDescriptor(context, item::kdmFuncSelectBooklet));
  return 0;
}

TEST_F(ChangesCommit, WhileASheetAppliesTheEvaluationsDescriptorChangesAreUndone) {
  CoreHooks hooks = CfgGetHooks();
  hooks.computeItemValue = MarkingProvider;
  CfgSetHooks(&hooks);
  g_probed = ctx_;
  const ItemDescriptor *booklet = CfgFindDescriptor(ctx_, item::kdmFuncSelectBooklet);
  ASSERT_NE(booklet, nullptr);
  for (const int applying : {0, 1}) {
    SCOPED_TRACE(applying);
    start_from("IDS_PAPER_EXECUTIVE");
    CfgClearChangeMarks(ctx_);
    ctx_->work->pages.applyInProgress = applying;
    EXPECT_EQ(UiSetControlValue(ctx_, page_, control(ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE), option("IDS_PAPER_A4")), 0);
    EXPECT_EQ(paper(), option("IDS_PAPER_A4")) << "the settings stand either way";
    EXPECT_EQ(get(item::kdmFuncSelectPunch), 1u) << "the node action ran";
    EXPECT_EQ((booklet->state & 3) != 0, applying == 0) << "the evaluation's mark";
  }
  g_probed = nullptr;
  ctx_->work->pages.applyInProgress = 0;
}

TEST_F(ChangesCommit, ARuleThatSwitchesThePresetLoadsItAndSelectsItInTheList) {
  ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), u"PresetList2Name", u"Third", CfgGetPrinterIniPath(ctx_)));
  ControlDescriptor *list = control(ControlId::MVX_IDC_PRESET_ICONLIST);
  ASSERT_NE(list, nullptr);
  CfgSetItemOption(ctx_, item::kdmPresetNo, kPresetOptionNone);
  start_from("IDS_PAPER_A4");
  EXPECT_EQ(UiSetControlValue(ctx_, page_, control(ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE), option("IDS_PAPER_B5")), 0);
  EXPECT_EQ(CfgGetItemOption(ctx_, item::kdmPresetNo), kPresetOptionFirst + 2);
  char16_t name[64] = {};
  CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmPresetName), name);
  EXPECT_EQ(std::u16string(name), u"Third") << "slot 2 loaded";
  EXPECT_EQ(SendMessageW(list->window, LB_GETCURSEL, 0, 0), 2);

  // A change that leaves the preset selects nothing.
  SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  start_from("IDS_PAPER_B5");
  EXPECT_EQ(UiSetControlValue(ctx_, page_, control(ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE), option("IDS_PAPER_A4")), 0);
  EXPECT_EQ(SendMessageW(list->window, LB_GETCURSEL, 0, 0), LB_ERR);
}

// A node action naming a dialog opens it over the page; a change made
// inside it to the same node does not open it again while it is open.
TEST_F(ChangesCommit, ARuleNamedDialogDoesNotOpenAgainFromInsideItself) {
  ControlDescriptor *combo = control(ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE);
  int nestedResult = -1;
  sub_dialogs().whileOpen = [&] {
    nestedResult = UiSetControlValue(ctx_, page_, combo, option("IDS_PAPER_EXECUTIVE"));
  };
  start_from("IDS_PAPER_A4");
  EXPECT_EQ(UiSetControlValue(ctx_, page_, combo, option("IDS_PAPER_EXECUTIVE")), 0);
  ASSERT_EQ(sub_dialogs().runs.size(), 1u);
  EXPECT_EQ(sub_dialogs().runs[0].kindMask, kSubDialogSingle);
  EXPECT_EQ(sub_dialogs().runs[0].pageId, 1004) << "FINISH";
  EXPECT_EQ(sub_dialogs().runs[0].parent, window_);
  EXPECT_EQ(nestedResult, 0);
  EXPECT_EQ(action_arguments_.size(), 1u) << "the nested change ran no action";
  EXPECT_EQ(ctx_->work->pages.ruleDialogOpen, 1);
  EXPECT_EQ(ctx_->work->pages.ruleDialogNode, combo->node);

  // Until the dialog-end bookkeeping releases the guard, the node's dialog
  // stays shut; another node's action runs.
  sub_dialogs().whileOpen = nullptr;
  EXPECT_EQ(UiRunNodeAction(ctx_, page_, combo->node, 0), 0);
  EXPECT_EQ(UiRunNodeAction(ctx_, page_, control(ControlId::MVX_IDC_PRESET_EDIT_COPIES)->node, 0), 0);
  EXPECT_EQ(sub_dialogs().runs.size(), 1u);
  ctx_->work->pages.ruleDialogOpen = 0;
  EXPECT_EQ(UiRunNodeAction(ctx_, page_, combo->node, 0), 1);
  EXPECT_EQ(sub_dialogs().runs.size(), 2u);
  // Without a page the dialog is not opened.
  ctx_->work->pages.ruleDialogOpen = 0;
  EXPECT_EQ(UiRunNodeAction(ctx_, nullptr, combo->node, 0), 0);
  EXPECT_EQ(sub_dialogs().runs.size(), 2u);
  EXPECT_EQ(UiRunNodeAction(nullptr, page_, combo->node, 0), 0);
  EXPECT_EQ(UiRunNodeAction(ctx_, page_, nullptr, 0), 0);
}

// The conflict prompt of a button writes nothing: the message, the list
// when the answer accepts, the dialog the list names.
TEST_F(ChangesCommit, TheConflictPromptOfAButtonWritesNothing) {
  DescriptionNode *node = control(ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE)->node;
  struct Case {
    const char *what;
    const char *paper;
    int answer;  // scripted; 0: no box
    int result;
    bool listRan;
    size_t dialogs;
  } const cases[] = {
      {"no rule fires", "IDS_PAPER_A4", 0, 0, false, 0},
      {"answered Cancel", "IDS_PAPER_A5", IDCANCEL, IDCANCEL, false, 0},
      {"answered OK: the list and its dialog", "IDS_PAPER_A5", IDOK, IDOK, true, 1},
      {"a list without a dialog", "IDS_PAPER_LETTER", IDOK, IDOK, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    start_from(c.paper);
    sub_dialogs().runs.clear();
    ctx_->work->pages.ruleDialogOpen = 0;
    if (c.answer) PlatUserAnswer(c.answer);
    EXPECT_EQ(UiPromptConstraintConflict(ctx_, page_, node), c.result);
    EXPECT_EQ(paper(), option(c.paper));
    EXPECT_EQ(boxes().size(), c.answer ? 1u : 0u);
    EXPECT_EQ(get(item::kdmFuncSelectStaple), c.listRan ? 1u : 0u);
    ASSERT_EQ(sub_dialogs().runs.size(), c.dialogs);
    if (c.dialogs) {
      EXPECT_EQ(sub_dialogs().runs[0].pageId, 1004);
    }
    EXPECT_EQ(ctx_->work->pages.ruleDialogOpen, c.dialogs ? 1 : 0);
    EXPECT_TRUE(refusals().empty());
  }
  EXPECT_EQ(UiPromptConstraintConflict(ctx_, page_, nullptr), 0);
}

TEST_F(ChangesCommit, CommandCodes) {
  CfgClearPendingUpdates(ctx_, kUiSaveAsNewUnderWay);
  EventRecorder::commands().clear();
  for (const uint32_t code : {1u, 3u, 4u}) EXPECT_EQ(UiExecuteCommand(ctx_, code, 0), 1);
  EXPECT_TRUE(EventRecorder::commands().empty()) << "the paper follow-ups are the UI's own";
  EXPECT_EQ(CfgGetPendingUpdates(ctx_) & kUiSaveAsNewUnderWay, 0u);
  EXPECT_EQ(UiExecuteCommand(ctx_, 2, 0), 1);
  EXPECT_NE(CfgGetPendingUpdates(ctx_) & kUiSaveAsNewUnderWay, 0u);
  EXPECT_TRUE(EventRecorder::commands().empty());
  for (const uint32_t code : {0u, 5u, 327u}) EXPECT_EQ(UiExecuteCommand(ctx_, code, 0), 1);
  EXPECT_EQ(EventRecorder::commands(), (std::vector<uint16_t>{0, 5, 327})) << "offered to the modules";
  EXPECT_EQ(UiExecuteCommand(nullptr, 327, 0), 0);
}

// The model's own description: duplex on transparencies fires DuplexMedia
// (OK/Cancel); OK keeps the duplex, sets plain paper and focuses the media
// choice of BASIC, Cancel takes the duplex back and leaves the media.
TEST_F(ModelConflicts, DuplexOnTransparenciesAnsweredOkSetsPlainPaper) {
  PageDescriptor *basic = CfgFindPage(ctx_, PageId::MVX_IDD_BASIC);
  ASSERT_NE(basic, nullptr);
  ControlDescriptor *media = CfgFindControlById(ctx_, basic, ControlId::MVX_IDC_PRESET_CHOICE_MEDIATYPE);
  ASSERT_NE(media, nullptr);
  HWND page = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
  HWND mediaWindow = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 80, 18, page, nullptr, nullptr,
                                     nullptr);
  HWND duplexWindow = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 20, 80, 18, page, nullptr, nullptr,
                                      nullptr);
  UiSetPageWindow(basic, page);
  media->window = mediaWindow;
  // A duplex choice on the page, bound as the page initialisation binds it.
  ControlDescriptor duplex{};
  duplex.id = 3320;
  duplex.kind = 0x2b;
  duplex.item = CfgFindDescriptor(ctx_, item::dmDuplex);
  duplex.node = RulGetItemNode(item::dmDuplex, ctx_);
  duplex.window = duplexWindow;
  ASSERT_NE(duplex.node, nullptr);
  const auto symbol = [](const char *name) { return CfgFindValueSymbolByName(name)->option; };
  struct Case {
    int answer;
    int result;
    const char *duplex, *media;
  } const cases[] = {
      {IDOK, 0, "IDS_DUPLEX_VERTICAL", "IDS_MEDIATYPE_PLAIN"},
      {IDCANCEL, 1, "IDS_DUPLEX_SIMPLEX", "IDS_MEDIATYPE_TRANSPARENCY"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    CfgSetItemOption(ctx_, item::dmDuplex, symbol("IDS_DUPLEX_SIMPLEX"));
    CfgSetItemOption(ctx_, item::dmMediaType, symbol("IDS_MEDIATYPE_TRANSPARENCY"));
    SetFocus(duplexWindow);
    PlatUserReset();
    PlatUserAnswer(c.answer);
    EXPECT_EQ(UiSetControlValue(ctx_, basic, &duplex, symbol("IDS_DUPLEX_VERTICAL")), c.result);
    EXPECT_EQ(CfgGetItemOption(ctx_, item::dmDuplex), symbol(c.duplex));
    EXPECT_EQ(CfgGetItemOption(ctx_, item::dmMediaType), symbol(c.media));
    EXPECT_EQ(GetFocus() == mediaWindow, c.result == 0) << "the media choice of BASIC";
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
  }
  media->window = nullptr;
  UiSetPageWindow(basic, nullptr);
  DestroyWindow(page);
}

// A press of a button bound to the paper's node: the node's action runs
// (the punch set) only when its conflict prompt found nothing to show,
// whatever the answer to the prompt.
TEST_F(ChangesCommit, AButtonRunsItsNodesActionOnlyWithoutAConflictPrompt) {
  ControlDescriptor button{};
  button.id = 2999;
  button.kind = kKindButton;
  button.node = control(ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE)->node;
  struct Case {
    const char *what;
    const char *paper;
    int answer;  // scripted; 0: no box
    bool actionRan;
  } const cases[] = {
      {"no rule fires", "IDS_PAPER_A4", 0, true},
      {"prompt cancelled", "IDS_PAPER_A5", IDCANCEL, false},
      {"prompt accepted", "IDS_PAPER_A5", IDOK, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    start_from(c.paper);
    ctx_->work->pages.ruleDialogOpen = 0;
    if (c.answer) PlatUserAnswer(c.answer);
    EXPECT_EQ(UiOnButtonCommand(ctx_, page_, &button, MAKEWPARAM(2999, BN_CLICKED), 0), 1);
    EXPECT_EQ(boxes().size(), c.answer ? 1u : 0u);
    EXPECT_EQ(get(item::kdmFuncSelectPunch), c.actionRan ? 1u : 0u);
    EXPECT_EQ(action_arguments_.size(), c.actionRan ? 1u : 0u);
    EXPECT_EQ(paper(), option(c.paper)) << "a button writes no value";
  }
}

}  // namespace

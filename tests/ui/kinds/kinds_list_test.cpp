// The list and combo kinds on real list and combo boxes of the window
// layer, with hand-made nodes whose choices a rule excludes or marks: which
// entries a fill adds, which entry shows the item's value (a 16-bit item
// compared in its low 16 bits), what a user's pick does (commit, the same
// value checked again, the "Information" note of a marked value), the
// drop-down request, the owner-drawn entries, the switch list and the
// preset icon list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/description/records.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "core/work/path_state.hpp"
#include "hand_rules.hpp"
#include "memory_surface.hpp"
#include "merge_helpers.hpp"
#include "plat/commctrl.h"
#include "subclass_page_fixture.hpp"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/features/presets/preset_list.hpp"
#include "ui64/kinds/list_kinds.hpp"
#include "ui64/resources/picture_drawing.hpp"
#include "ui64/resources/picture_library.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {
namespace kinds_list_test {

// Message id the drop-down test looks for in the combo window's queue. Only its presence matters,
// and the check takes it out with PM_REMOVE, so each round sees only its own post.
constexpr UINT kDropDownRequest = 32773;
// A control flag. Set in the "entries as pictures" case, it makes a picture list draw each entry's
// option id as a picture instead of text.
constexpr uint32_t kEntriesArePictures = 0x08000000u;
// Serves both as the control's note string id and as an option id. The note box raised for a
// marked pick is expected to show this string's text.
constexpr uint16_t kNoteText = 6;  // "Plain paper"

// One choice of a hand-made list node. The two flags decide whether its option goes into the
// excluded list, the marked list, or neither.
struct Choice {
  uint16_t option;
  bool excluded = false;
  bool marked = false;
};

class KindsListTest : public SubclassPageFixture {
 protected:
  // Events and the answer hook are static, so they are cleared here; otherwise a previous test's
  // records or hook would leak into this one. The picture library is installed because the drawing
  // tests compare against pictures it supplies.
  void SetUp() override {
    SubclassPageFixture::SetUp();
    EventRecorder::events().clear();
    EventRecorder::answer() = nullptr;
    // The hand-made rules hold while this item is 1.
    CfgSetItemOption(ctx_, kRuleSwitch, 1);
    // The path is written into a fixed buffer. SetUp stops at once if the library path cannot be
    // found, since every drawing check would then be meaningless.
    char16_t pictures[kPathBufferChars];
    ASSERT_TRUE(UiGetPictureLibraryPath(ctx_, pictures, kPathBufferChars));
    install_module(pictures, MELV_UI_PICTURES);
  }
  // The answer hook can be a lambda that captures a test's locals by reference, so it is dropped
  // before the base teardown. No later call can then reach a finished test's stack.
  void TearDown() override {
    EventRecorder::answer() = nullptr;
    SubclassPageFixture::TearDown();
  }

  // A list node whose choices' first conditions (excluded) and second
  // conditions (marked) hold as given.
  DescriptionNode *node(const std::vector<Choice> &list) {
    // The choices' options are split into three parallel lists. Every option appears once in
    // `options`, in the given order, and in `excluded` or `marked` only when its flag is set.
    std::vector<uint16_t> options, excluded, marked;
    for (const Choice &c : list) {
      options.push_back(c.option);
      if (c.excluded) excluded.push_back(c.option);
      if (c.marked) marked.push_back(c.option);
    }
    // Each listed condition is the fixture's `holds_`, which is true while kRuleSwitch is 1. A
    // listed option is therefore really excluded or marked under SetUp's settings.
    return list_.build(options, holds_.link(), excluded, kKindPickOne, marked);
  }
  ItemDescriptor *item_of(uint16_t id) { return CfgFindDescriptor(ctx_, id); }

  // A control of the kind on a window of the class, bound and attached.
  ControlDescriptor *control(uint16_t kind, uint16_t id, ItemDescriptor *bound, DescriptionNode *node,
                             DWORD style = 0) {
    // Both combo kinds get a COMBOBOX in drop-down-list style. Every other kind gets a LISTBOX
    // with LBS_NOTIFY, so selection changes are reported the way the routing code expects.
    const bool combo = kind == kKindCombo || kind == kKindDrawnCombo;
    ControlDescriptor *added = add(kind, id, combo ? u"COMBOBOX" : u"LISTBOX", {10, 10, 210, 150},
                                   style | (combo ? CBS_DROPDOWNLIST : LBS_NOTIFY));
    added->item = bound;
    added->node = node;
    // Attaching fills the control from its node and item. Every test therefore starts from the
    // entries the fill chose.
    UiAttachControl(ctx_, &page_, added);
    return added;
  }
  static bool is_combo(const ControlDescriptor *c) { return c->kind == kKindCombo || c->kind == kKindDrawnCombo; }
  // Reads each entry's item data, which the fill sets to the entry's option id. Comparing this
  // list with option ids therefore checks which choices became entries.
  static std::vector<uint32_t> entries(const ControlDescriptor *c) {
    const UINT count = is_combo(c) ? CB_GETCOUNT : LB_GETCOUNT;
    const UINT data = is_combo(c) ? CB_GETITEMDATA : LB_GETITEMDATA;
    std::vector<uint32_t> list;
    // The count is read once before the loop. The loop does not change the control, so it stays
    // valid throughout.
    for (LRESULT i = 0, n = SendMessageW(c->window, count, 0, 0); i < n; ++i)
      list.push_back(static_cast<uint32_t>(SendMessageW(c->window, data, static_cast<WPARAM>(i), 0)));
    return list;
  }
  // The buffer starts zeroed, so an entry without stored text comes back as an empty string. This
  // is what the picture-list case expects.
  static std::u16string text(const ControlDescriptor *c, int index) {
    char16_t buffer[256] = {};
    SendMessageW(c->window, is_combo(c) ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  // Returns -1 when nothing is selected. Both box kinds report no selection that way, and the
  // tests use -1 for that case.
  static int selection(const ControlDescriptor *c) {
    return static_cast<int>(SendMessageW(c->window, is_combo(c) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
  }
  // Passing -1 clears the selection, which the "no selection" cases rely on.
  static void select(const ControlDescriptor *c, int index) {
    SendMessageW(c->window, is_combo(c) ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  // A notification of the control as its page routes it.
  intptr_t notify(ControlDescriptor *c, uint16_t code) {
    // Packs the control id in the low word and the notification code in the high word, as a
    // WM_COMMAND from the control would. The control's window goes in lParam.
    return UiRouteControlCommand(ctx_, &page_, c, MAKEWPARAM(c->id, code), reinterpret_cast<LPARAM>(c->window));
  }
  // The user picks entry index: selected, then the change notified.
  intptr_t pick(ControlDescriptor *c, int index) {
    select(c, index);
    return notify(c, 1);
  }
  uint32_t option(uint16_t id) { return CfgGetItemOption(ctx_, id); }
  void set(uint16_t id, uint32_t value) { CfgSetItemOption(ctx_, id, value); }

  // The item the hand-made rules read. SetUp sets it to 1 so that `holds_` is true.
  static constexpr uint16_t kRuleSwitch = item::kdmHiddenFunc31;
  // Option ids without an option list: dmScale's value is its option id.
  static constexpr uint16_t kValueItem = item::dmScale;

  // The single condition shared by every excluded or marked choice that node() builds.
  Equals holds_{kRuleSwitch, 1};
  // Builder and owner of the hand-made nodes. Each node() call builds from it again.
  HandListNode list_;
};

TEST_F(KindsListTest, FillsAddTheAllowedChoicesUpToTheFirstZero) {
  // One fill scenario: the control kind, its style, the node's choices, and the entries, texts and
  // selection the fill should produce.
  struct Case {
    const char *name;
    uint16_t kind;
    DWORD style;
    std::vector<Choice> choices;
    std::vector<uint32_t> entries;
    std::vector<std::u16string> texts;
    int selection;  // with the item at 8
  } const cases[] = {
      {"combo: excluded left out, marked kept, selected",
       kKindCombo, 0, {{6}, {7, true}, {8, false, true}}, {6, 8}, {u"Plain paper", u"Glossy paper"}, 1},
      {"a second choice of 0 ends the list", kKindCombo, 0, {{8}, {0}, {6}, {7}}, {8}, {u"Glossy paper"}, 0},
      {"plain list: texts, nothing selected", kKindList, 0, {{6}, {7, true}, {8}}, {6, 8},
       {u"Plain paper", u"Glossy paper"}, -1},
      {"picture list: empty texts, selected", kKindPictureList, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
       {{6}, {8}}, {6, 8}, {u"", u""}, 1},
      {"drawn combo", kKindDrawnCombo, CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, {{8}, {9}}, {8, 9},
       {u"Glossy paper", u"Thick paper 1 (half speed)"}, 0},
      {"value not offered: no selection", kKindCombo, 0, {{6}, {7}}, {6, 7}, {u"Plain paper", u"Transparency"}, -1},
      {"everything excluded", kKindCombo, 0, {{6, true}, {8, true}}, {}, {}, -1},
  };
  // Each case adds a new control. Its id is 2500 plus the page's control count, so no two cases
  // share an id.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set(kValueItem, 8);
    ControlDescriptor *list = control(c.kind, static_cast<uint16_t>(2500 + page_.controlCount), item_of(kValueItem),
                                      node(c.choices), c.style);
    // In "a second choice of 0 ends the list", the choices {8}, {0}, {6}, {7} yield only the entry
    // 8. The zero stops the fill, and 6 and 7 never appear.
    EXPECT_EQ(entries(list), c.entries);
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(text(list, static_cast<int>(i)), c.texts[i]) << i;
    // A combo with the item at 8 selects the entry carrying 8, for example index 1 in the first
    // case. The plain list stays at -1 even though 8 is among its entries.
    EXPECT_EQ(selection(list), c.selection);
    // A second fill starts from an empty control.
    UiAttachControl(ctx_, &page_, list);
    // The entries must not be doubled. Attaching again clears the control before refilling it.
    EXPECT_EQ(entries(list), c.entries);
  }
}

TEST_F(KindsListTest, ControlsWithoutNodeOrItem) {
  // Checks the same two guards for four kinds: a control without a node, and a control without a
  // bound item.
  for (const uint16_t kind : {kKindCombo, kKindList, kKindPictureList, kKindPresetIconList}) {
    SCOPED_TRACE(kind);
    // Without a node: emptied, nothing added.
    ControlDescriptor *bare = control(kind, 2600, item_of(kValueItem), nullptr);
    SendMessageW(bare->window, is_combo(bare) ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"old"));
    // The "old" string added just before must be gone after this attach.
    UiAttachControl(ctx_, &page_, bare);
    EXPECT_TRUE(entries(bare).empty());
    // Without an item: left alone.
    ControlDescriptor *unbound = control(kind, 2601, nullptr, node({{6}}));
    SendMessageW(unbound->window, is_combo(unbound) ? CB_ADDSTRING : LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(u"old"));
    UiAttachControl(ctx_, &page_, unbound);
    EXPECT_EQ(entries(unbound).size(), 1u);
    // A selection-change command on the unbound control is refused with 0; no item exists to
    // commit to.
    EXPECT_EQ(UiRunControlCommand(ctx_, &page_, unbound, MAKEWPARAM(2601, 1), 0), 0);
  }
}

TEST_F(KindsListTest, TheItemsValueSelectsTheEntryCarryingIt) {
  // Every control offers 65535, 6 and 8, and entry 1 is selected before each refresh. A case that
  // keeps the selection therefore shows 1.
  struct Case {
    const char *name;
    uint16_t kind;
    int32_t value;
    int selection;  // entries 65535, 6, 8; entry 1 selected before
  } const cases[] = {
      {"combo: signed 16-bit -1 is 65535", kKindCombo, -1, 0},
      {"combo: 8", kKindCombo, 8, 2},
      {"combo: absent clears", kKindCombo, 7, -1},
      {"list: the full value, -1 is not 65535", kKindList, -1, -1},
      {"list: 8", kKindList, 8, 2},
      {"list: absent clears", kKindList, 7, -1},
      {"drawn combo: -1 is 65535", kKindDrawnCombo, -1, 0},
      {"drawn combo: absent keeps the selection", kKindDrawnCombo, 7, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case adds a new control with a fresh id; the node always holds 65535, 6 and 8.
    ControlDescriptor *list = control(c.kind, static_cast<uint16_t>(2500 + page_.controlCount), item_of(kValueItem),
                                      node({{65535}, {6}, {8}}));
    // Entry 1 is preselected, so "clears" (-1) and "keeps" (1) can be told apart after the
    // refresh.
    select(list, 1);
    // Writes the value straight into the item. For -1 the cast stores 0xFFFFFFFF.
    CfgWriteItemValue(ctx_, item_of(kValueItem), static_cast<uint32_t>(c.value));
    UiRefreshControl(ctx_, &page_, list);
    // Combos compare only the low 16 bits, so 0xFFFFFFFF matches 65535 at index 0. The plain list
    // compares the full value and finds nothing. For the absent 7, combos and lists clear, while
    // the drawn combo keeps index 1.
    EXPECT_EQ(selection(list), c.selection);
  }
}

TEST_F(KindsListTest, TheDrawnComboFollowsOnlyAChangedItem) {
  // The drawn combo offers 6 and 8. The item is then set to 8, which is entry 1.
  ControlDescriptor *combo = control(kKindDrawnCombo, 2500, item_of(kValueItem), node({{6}, {8}}));
  set(kValueItem, 8);
  ItemDescriptor *bound = item_of(kValueItem);
  select(combo, 0);
  // With the change bits cleared, the item counts as unchanged. The refresh that follows must
  // leave the manual selection of entry 0 in place, although the value is 8.
  bound->state &= static_cast<uint16_t>(~kStateChangeMask);
  UiRefreshControl(ctx_, &page_, combo);
  EXPECT_EQ(selection(combo), 0) << "unchanged since the last commit";
  // Setting the lowest state bit is enough for the next refresh to move to entry 1, which carries
  // 8.
  bound->state |= 1;
  UiRefreshControl(ctx_, &page_, combo);
  EXPECT_EQ(selection(combo), 1);
}

TEST_F(KindsListTest, APickIsCommittedOrNoted) {
  // Every control offers 6, 7 (marked) and 8, with the item at 6. Each case then varies the pick,
  // the note string and id, the notes record, and whether the page is current.
  struct Case {
    const char *name;
    uint16_t kind;
    bool current;         // the page is the context's current page
    int pick;             // entries 6, 7 (marked), 8; the item at 6
    uint16_t note;        // the control's note string
    uint32_t noteFlag;    // the list notes' flag; no record when ~0
    intptr_t answer;
    uint32_t value;       // the item afterwards
    int selection;
    size_t boxes;
    std::vector<uint32_t> events;  // 47 and 67 in order
  } const cases[] = {
      {"combo: a new value",
       kKindCombo,
       true,
       2,
       0,
       ~0u,
       1,
       8,
       2,
       0,
       {kEventBeforeControlActions, kEventComboValueChanged}},
      {"combo: the same value checked again", kKindCombo, true, 0, 0, ~0u, 1, 6, 0, 0, {kEventBeforeControlActions}},
      {"combo: marked with a note", kKindCombo, true, 1, kNoteText, 1, 1, 6, 0, 1, {}},
      {"combo: marked, no note string",
       kKindCombo,
       true,
       1,
       0,
       1,
       1,
       7,
       1,
       0,
       {kEventBeforeControlActions, kEventComboValueChanged}},
      {"combo: marked, note flag 0",
       kKindCombo,
       true,
       1,
       kNoteText,
       0,
       1,
       7,
       1,
       0,
       {kEventBeforeControlActions, kEventComboValueChanged}},
      {"combo: marked, no list notes",
       kKindCombo,
       true,
       1,
       kNoteText,
       ~0u,
       1,
       7,
       1,
       0,
       {kEventBeforeControlActions, kEventComboValueChanged}},
      {"combo: on a page not in front", kKindCombo, false, 2, 0, ~0u, 0, 6, 2, 0, {}},
      {"combo: no selection", kKindCombo, true, -1, 0, ~0u, 0, 6, -1, 0, {}},
      {"drawn combo: a new value",
       kKindDrawnCombo,
       true,
       2,
       0,
       ~0u,
       1,
       8,
       2,
       0,
       {kEventBeforeControlActions, kEventComboValueChanged}},
      {"list: a new value", kKindList, true, 2, 0, ~0u, 1, 8, 2, 0, {kEventBeforeControlActions}},
      {"list: the same value does nothing", kKindList, true, 0, 0, ~0u, 0, 6, 0, 0, {}},
      {"list: marked with a note", kKindList, true, 1, kNoteText, 1, 1, 6, 0, 1, {}},
      {"list: marked, no note string", kKindList, true, 1, 0, 1, 1, 7, 1, 0, {kEventBeforeControlActions}},
      {"picture list: a new value", kKindPictureList, true, 2, 0, ~0u, 1, 8, 2, 0, {kEventBeforeControlActions}},
  };
  // Each case builds its own control and notes record, then checks the answer, the stored value,
  // the selection, the events and the message boxes.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set(kValueItem, 6);
    // A fresh id per case, because every iteration adds a control to the page.
    ControlDescriptor *list = control(c.kind, static_cast<uint16_t>(2500 + page_.controlCount), item_of(kValueItem),
                                      node({{6}, {7, false, true}, {8}}));
    // A list-notes record carrying only the case's flag. It is local to this loop body.
    const ExtraListNotes notes{ExtraListNotes::kKind, 0, c.noteFlag, 0, nullptr};
    // ~0 in the case means no notes record at all. The control then has no extra data, as in
    // "marked, no list notes".
    list->extra = c.noteFlag == ~0u ? nullptr : &notes;
    list->note = c.note;
    // With a page id other than MVX_IDD_BASIC, this page is not the current one. The pick then
    // returns 0 and changes nothing, yet the selection the user made (index 2) stays.
    ctx_->pageId = c.current ? PageId::MVX_IDD_BASIC : PageId::MVX_IDD_BASIC + 1;
    // Resets the platform's user-interaction stubs so this case's message-box checks see only its
    // own boxes.
    PlatUserReset();
    EventRecorder::events().clear();
    // A marked pick with both a note string and a nonzero notes flag returns 1 but does not
    // commit. The value stays 6, the selection goes back to entry 0, and one note box appears
    // instead.
    EXPECT_EQ(pick(list, c.pick), c.answer);
    // The page id is restored at once, so the checks and the next case run with this page current
    // again.
    ctx_->pageId = PageId::MVX_IDD_BASIC;
    EXPECT_EQ(option(kValueItem), c.value);
    EXPECT_EQ(selection(list), c.selection);
    // Only these two events are kept, in the order they were raised. Combos add the value-changed
    // event on a real change; lists never raise it.
    EXPECT_EQ(EventRecorder::only({kEventBeforeControlActions, kEventComboValueChanged}), c.events);
    const std::vector<PlatMessageBoxRecord> shown = boxes();
    ASSERT_EQ(shown.size(), c.boxes);
    // The note box uses the "Information" caption and icon, and its text is the string named by
    // the control's note.
    if (c.boxes) {
      EXPECT_EQ(std::u16string(shown[0].caption), u"Information");
      EXPECT_EQ(text_of(shown[0]), u"Plain paper");
      EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    }
    // Clears the pointer to `notes` before that local goes out of scope at the end of the
    // iteration.
    list->extra = nullptr;
  }
}

TEST_F(KindsListTest, OpeningTheDropDownAtEntriesOneToThreeAsksTheModules) {
  // Five entries, 6 to 10, so indexes -1 and 4 fall on both sides of the range that posts a
  // request.
  ControlDescriptor *combo = control(kKindCombo, 2500, item_of(kValueItem), node({{6}, {7}, {8}, {9}, {10}}));
  for (int index = -1; index <= 4; ++index) {
    SCOPED_TRACE(index);
    select(combo, index);
    // The drop-down notification itself always answers 0. The effect checked is the posted
    // request.
    EXPECT_EQ(notify(combo, CBN_DROPDOWN), 0);
    MSG posted{};
    // Only a selection at index 1, 2 or 3 posts the request. PM_REMOVE takes it out so the next
    // index starts with an empty queue.
    const bool asked = PeekMessageW(&posted, combo->window, kDropDownRequest, kDropDownRequest, PM_REMOVE);
    EXPECT_EQ(asked, index >= 1 && index <= 3);
  }
}

// Pixels of a square of two surfaces that differ.
int Differing(HDC drawn, HDC expected, int left, int top, int side) {
  // Walks a side-by-side square from (left, top) and counts positions where the two surfaces'
  // pixels differ. 0 means the square is identical.
  int count = 0;
  for (int x = left; x < left + side; ++x)
    for (int y = top; y < top + side; ++y) count += GetPixel(drawn, x, y) != GetPixel(expected, x, y);
  return count;
}

// Pixels of a square that are not the colour.
int NotOfColour(HDC dc, int left, int top, int side, COLORREF colour) {
  // Counts pixels of the square that differ from the colour. 0 means the square is plain
  // background.
  int count = 0;
  for (int x = left; x < left + side; ++x)
    for (int y = top; y < top + side; ++y) count += GetPixel(dc, x, y) != colour;
  return count;
}

// Size of one entry's rectangle. The entry height also serves as the side of the square at the
// entry's left.
constexpr int kEntryWidth = 200;
constexpr int kEntryHeight = 16;
// The picture the notes record names for marked entries. The same number is also offered as an
// option in the owner-drawn test.
constexpr uint16_t kMarkPicture = 7003;

TEST_F(KindsListTest, OwnerDrawnEntriesOfCombosAndPictureLists) {
  // What the 16-by-16 square at the entry's left must contain: the start of the text, nothing, the
  // notes' picture, or the option's own picture.
  enum Square { kText, kFree, kMark, kOwnPicture };
  struct Case {
    const char *name;
    uint16_t kind;
    uint16_t id;       // 2937 has a picture row for 13137 (a picture the library lacks)
    uint32_t flags;
    uint16_t state;
    UINT itemState;
    int entry;         // entries 6, 7 (marked), 13137, 7003
    bool notes;        // a list-notes record with the flag and the mark picture
    int back;
    Square square;     // what the square at the entry's left shows
  } const cases[] = {
      {"combo: plain entry", kKindDrawnCombo, 2500, 0, 0, 0, 0, true, COLOR_WINDOW, kText},
      {"combo: selected", kKindDrawnCombo, 2500, 0, 0, ODS_SELECTED, 0, true, COLOR_HIGHLIGHT, kText},
      {"combo: disabled", kKindDrawnCombo, 2500, 0, 0x4, ODS_SELECTED, 0, true, COLOR_BTNFACE, kText},
      {"combo: marked with the notes' picture", kKindDrawnCombo, 2500, 0, 0, 0, 1, true, COLOR_WINDOW, kMark},
      {"combo: marked without notes", kKindDrawnCombo, 2500, 0, 0, 0, 1, false, COLOR_WINDOW, kText},
      {"combo: an entry picture leaves the square", kKindDrawnCombo, 2937, 0, 0, 0, 2, false, COLOR_WINDOW, kFree},
      {"picture list: text", kKindPictureList, 2501, 0, 0, 0, 0, true, COLOR_WINDOW, kText},
      {"picture list: marked", kKindPictureList, 2501, 0, 0, ODS_SELECTED, 1, true, COLOR_HIGHLIGHT, kMark},
      {"picture list: entries as pictures", kKindPictureList, 2501, kEntriesArePictures, 0, 0, 3, false,
       COLOR_WINDOW, kOwnPicture},
  };
  // Each case builds a new owner-drawn control over 6, 7 (marked), 13137 and 7003, then draws one
  // entry into a memory surface.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool combo = c.kind == kKindDrawnCombo;
    // Owner-drawn styles with stored strings, so the boxes keep the text the block below inserts.
    const DWORD style = combo ? CBS_OWNERDRAWFIXED | CBS_HASSTRINGS : LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
    ControlDescriptor *list =
        control(c.kind, c.id, item_of(kValueItem), node({{6}, {7, false, true}, {13137}, {7003}}), style);
    const UINT set = combo ? CB_SETITEMDATA : LB_SETITEMDATA;
    const UINT setText = combo ? CB_INSERTSTRING : LB_INSERTSTRING;
    const UINT remove = combo ? CB_DELETESTRING : LB_DELETESTRING;
    // Owner-drawn lists carry no texts of their own, option 13137 has no
    // string: give the entry one.
    {
      // The entry's item data is read before the delete, because removing an entry discards its
      // data. It is written back after the text is inserted at the same index.
      const auto data = static_cast<LPARAM>(entries(list)[static_cast<size_t>(c.entry)]);
      SendMessageW(list->window, remove, static_cast<WPARAM>(c.entry), 0);
      SendMessageW(list->window, setText, static_cast<WPARAM>(c.entry), reinterpret_cast<LPARAM>(u"Plain paper"));
      SendMessageW(list->window, set, static_cast<WPARAM>(c.entry), data);
    }
    // A notes record with flag 1 and the mark picture. The "without notes" cases leave the
    // control's extra data null instead.
    const ExtraListNotes notes{ExtraListNotes::kKind, 0, 1, kMarkPicture, nullptr};
    list->extra = c.notes ? &notes : nullptr;
    list->flags = c.flags;
    list->state = c.state;
    // The expected background for the case: window colour, highlight when selected, or button face
    // when the state has 0x4. The disabled case shows that 0x4 beats ODS_SELECTED.
    const COLORREF back = GetSysColor(c.back);
    // The surface starts in an odd colour, so any pixel the draw leaves alone stands out from the
    // expected background.
    MemorySurface surface(kEntryWidth, kEntryHeight, RGB(1, 2, 3));
    // Fields in DRAWITEMSTRUCT order: type, control id, entry index, action, entry state, window,
    // DC, rectangle and item data. The item data is the entry's option id.
    DRAWITEMSTRUCT draw{combo ? UINT{ODT_COMBOBOX} : UINT{ODT_LISTBOX}, list->id, static_cast<UINT>(c.entry),
                        ODA_DRAWENTIRE, c.itemState, list->window, surface.dc(), {0, 0, kEntryWidth, kEntryHeight},
                        entries(list)[static_cast<size_t>(c.entry)]};
    // The control answers 1 to a draw request meant for it.
    EXPECT_EQ(UiRunControlMessage(ctx_, &page_, list, WM_DRAWITEM, list->id, reinterpret_cast<LPARAM>(&draw)), 1);
    // The bottom-right pixel shows the background, so the fill covers the whole entry width.
    EXPECT_EQ(GetPixel(surface.dc(), kEntryWidth - 1, kEntryHeight - 1), back) << "filled to the right edge";
    // A second surface in the background colour. Only the picture cases draw onto it for
    // comparison.
    MemorySurface expected(kEntryWidth, kEntryHeight, back);
    switch (c.square) {
      case kText:
        EXPECT_GT(NotOfColour(surface.dc(), 0, 0, kEntryHeight, back), 0) << "the text starts at the left edge";
        break;
      case kFree:
        EXPECT_EQ(NotOfColour(surface.dc(), 0, 0, kEntryHeight, back), 0);
        EXPECT_GT(NotOfColour(surface.dc(), kEntryHeight, 0, kEntryHeight, back), 0) << "the text after it";
        break;
      case kMark: {
        // UiDrawPicture paints into the work area's paint DC, so that DC is pointed at the
        // expected surface for one call and cleared again afterwards.
        ctx_->work->pictures.paintDC = expected.dc();
        const RECT square{0, 0, kEntryHeight, kEntryHeight};
        UiDrawPicture(ctx_, &page_, list, nullptr, &square, MAKEINTRESOURCEW(kMarkPicture), kPictureTransparent, 0);
        ctx_->work->pictures.paintDC = nullptr;
        // Guards the comparison below: the reference square must really contain the picture, not
        // only background.
        EXPECT_GT(NotOfColour(expected.dc(), 0, 0, kEntryHeight, back), 0);
        EXPECT_EQ(Differing(surface.dc(), expected.dc(), 0, 0, kEntryHeight), 0) << "the notes' picture";
        break;
      }
      case kOwnPicture: {
        // The option's picture (7003) is drawn at the top-left of an entry-sized place. Only the
        // first square is compared.
        const PicturePlace place{expected.dc(), nullptr, {0, 0, kEntryWidth, kEntryHeight}, 0, 0};
        UiDrawThemedPicture(ctx_, &page_, place, MAKEINTRESOURCEW(7003), kPictureTransparent, 0);
        EXPECT_EQ(Differing(surface.dc(), expected.dc(), 0, 0, kEntryHeight), 0) << "the picture of the option id";
        break;
      }
    }
    // Drops the pointer to the local notes record and clears the disabled bit before the next case
    // builds its control.
    list->extra = nullptr;
    list->state = 0;
  }
}

TEST_F(KindsListTest, ListColoursAndTheFocusRectangle) {
  ControlDescriptor *list = control(kKindPictureList, 2500, item_of(kValueItem), node({{6}}),
                                    LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  // Sets the control's state, then zeroes DWLP_MSGRESULT so no earlier value can pass for this
  // answer. It returns the handler's result together with the brush it stored.
  const auto brush = [&](uint16_t state, HWND aimed) -> std::pair<intptr_t, LONG_PTR> {
    list->state = state;
    SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
    const intptr_t answer = UiRunControlMessage(ctx_, &page_, list, WM_CTLCOLORLISTBOX, 0,
                                                reinterpret_cast<LPARAM>(aimed));
    return {answer, GetWindowLongPtrW(window_, DWLP_MSGRESULT)};
  };
  // Enabled, the colour request for the list's own window yields the white stock brush.
  EXPECT_EQ(brush(0, list->window),
            std::make_pair(intptr_t{1}, reinterpret_cast<LONG_PTR>(GetStockObject(WHITE_BRUSH))));
  // With state 0x4 the list is painted with the system face-colour brush.
  EXPECT_EQ(brush(0x4, list->window),
            std::make_pair(intptr_t{1}, reinterpret_cast<LONG_PTR>(GetSysColorBrush(COLOR_BTNFACE))));
  // A face brush kept in the page state takes precedence over the system brush.
  state().faceBrush = CreateSolidBrush(RGB(9, 9, 9));
  EXPECT_EQ(brush(0x4, list->window), std::make_pair(intptr_t{1}, reinterpret_cast<LONG_PTR>(state().faceBrush)));
  // The brush is deleted and the pointer cleared, so nothing later hands out a deleted handle.
  DeleteObject(state().faceBrush);
  state().faceBrush = nullptr;
  // A colour request aimed at another window is not handled and answers 0.
  EXPECT_EQ(brush(0, window_).first, 0) << "another window's colours";
  list->state = 0;

  // A focus-only request draws the focus rectangle and nothing else.
  MemorySurface surface(kEntryWidth, kEntryHeight, RGB(1, 2, 3));
  // ODA_FOCUS with ODS_FOCUS asks only for the focus rectangle over the entry's rectangle.
  DRAWITEMSTRUCT draw{ODT_LISTBOX, list->id, 0, ODA_FOCUS, ODS_FOCUS, list->window, surface.dc(),
                      {0, 0, kEntryWidth, kEntryHeight}, 6};
  EXPECT_EQ(UiRunControlMessage(ctx_, &page_, list, WM_DRAWITEM, list->id, reinterpret_cast<LPARAM>(&draw)), 1);
  // The corner pixel lies on the focus rectangle's edge and must change.
  EXPECT_NE(GetPixel(surface.dc(), 0, 0), RGB(1, 2, 3));
  // The middle pixel stays in the prefill colour: the entry's background and text are not redrawn.
  EXPECT_EQ(GetPixel(surface.dc(), kEntryWidth / 2, kEntryHeight / 2), RGB(1, 2, 3));
}

TEST_F(KindsListTest, TheSelectedEntryOfAnOpenDropDownShowsItsHint) {
  ControlDescriptor *combo = control(kKindDrawnCombo, 2500, item_of(kValueItem), node({{6}, {8}}),
                                     CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  MemorySurface surface(kEntryWidth, kEntryHeight);
  // The same selected entry is drawn twice, first with the drop-down closed and then open. Only
  // the open case may create a hint.
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped);
    SendMessageW(combo->window, CB_SHOWDROPDOWN, dropped, 0);
    // Entry 1 (option 8) is drawn selected at top 32 inside the drop-down's own coordinates.
    DRAWITEMSTRUCT draw{ODT_COMBOBOX, combo->id, 1, ODA_DRAWENTIRE, ODS_SELECTED, combo->window, surface.dc(),
                        {0, 32, kEntryWidth, 48}, 8};
    UiRunControlMessage(ctx_, &page_, combo, WM_DRAWITEM, combo->id, reinterpret_cast<LPARAM>(&draw));
    EXPECT_EQ(state().hintWindow != nullptr, dropped);
    if (!dropped) continue;
    EXPECT_EQ(state().hintControlId, combo->id);
    ASSERT_NE(state().hintTimer, 0u);
    // The hint shows its text once its timer fires, so the page window is sent that timer message.
    SendMessageW(window_, WM_TIMER, state().hintTimer, 0);
    char16_t shown[64] = {};
    GetWindowTextW(state().hintWindow, shown, 64);
    EXPECT_EQ(std::u16string(shown), u"Glossy paper") << "the entry's own text";
    RECT hint{}, box{};
    GetWindowRect(state().hintWindow, &hint);
    GetWindowRect(combo->window, &box);
    // The hint sits right of the combo, at the drawn entry's height. Its top is the combo's bottom
    // plus the entry's top of 32.
    EXPECT_EQ(hint.left, box.right);
    EXPECT_EQ(hint.top, box.bottom + 32);
  }
  // Closes the drop-down so no open list outlasts the test.
  SendMessageW(combo->window, CB_SHOWDROPDOWN, FALSE, 0);
}

// The switch list: six switches of the hidden functions, one entry past
// the array's end.
class KindsSwitchListTest : public KindsListTest {
 protected:
  static LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PSM_CHANGED) changed().push_back(reinterpret_cast<HWND>(wParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // A function-local static, because the static window procedure has no fixture object to write
  // to. SetUp and the cases clear it.
  static std::vector<HWND> &changed() {
    static std::vector<HWND> list;
    return list;
  }
  void SetUp() override {
    KindsListTest::SetUp();
    changed().clear();
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = SheetProc;
    cls.lpszClassName = u"MelvSwitchListSheet";
    RegisterClassExW(&cls);
    // A popup that becomes the page window's parent, so a PSM_CHANGED sent to the page's parent
    // reaches SheetProc.
    sheet_ = CreateWindowExW(0, u"MelvSwitchListSheet", u"sheet", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                             nullptr);
    SetParent(window_, sheet_);
    // The six switch items start at 0, so every case can state the exact values it expects
    // afterwards.
    for (uint16_t i = 0; i < 6; ++i) set(static_cast<uint16_t>(item::kdmHiddenFunc0 + i), 0);
    // Seven entries over six switches: entry 4 (option 10) is marked, and entry 6 lies past the
    // zero that ends kSwitches.
    list_ = control(kKindSwitchList, 2817, item_of(kValueItem),
                    node({{6}, {7}, {8}, {9}, {10, false, true}, {11}, {12}}), LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
    // The list's extra data is the zero-ended array of switch item ids. Entry n switches the nth
    // item.
    list_->extra = kSwitches;
  }
  void TearDown() override {
    // Unparents the page before destroying the sheet, since destroying a parent window also
    // destroys its children.
    SetParent(window_, nullptr);
    DestroyWindow(sheet_);
    KindsListTest::TearDown();
  }
  // What the subclass hands over before the list's own handling.
  intptr_t hand(uint32_t message, uintptr_t first) {
    // Runs the list's handling of a message with `first` as wParam. An answer of 0 means the box's
    // default handling still runs.
    return UiRunControlMessage(ctx_, &page_, list_, message, first, 0);
  }
  std::vector<uint32_t> switches() {
    std::vector<uint32_t> values;
    for (uint16_t i = 0; i < 6; ++i) values.push_back(option(static_cast<uint16_t>(item::kdmHiddenFunc0 + i)));
    return values;
  }

  // Six item ids, then 0. The 0 marks the end; entries from index 6 on switch nothing.
  static constexpr uint16_t kSwitches[] = {item::kdmHiddenFunc0, item::kdmHiddenFunc1, item::kdmHiddenFunc2,
                                           item::kdmHiddenFunc3, item::kdmHiddenFunc4, item::kdmHiddenFunc5, 0};
  HWND sheet_ = nullptr;
  ControlDescriptor *list_ = nullptr;
};

TEST_F(KindsSwitchListTest, SpaceOrAClickSwitchesTheSelectedEntrysItem) {
  struct Case {
    const char *name;
    int selected;
    uint32_t message;
    uintptr_t first;
    uint16_t state;  // the control's state bits
    std::vector<uint32_t> after;
    // The cases run in order on shared items, so each case's values start from the previous case's
    // result. For example, "space again" turns the sixth switch off again.
    size_t changes;
  } const cases[] = {
      {"space on entry 5: the sixth item", 5, WM_CHAR, 32, 0, {0, 0, 0, 0, 0, 1}, 1},
      {"space again: back off", 5, WM_CHAR, 32, 0, {0, 0, 0, 0, 0, 0}, 1},
      {"a click on entry 0", 0, WM_LBUTTONUP, 0, 0, {1, 0, 0, 0, 0, 0}, 1},
      {"past the array's end: nothing", 6, WM_CHAR, 32, 0, {1, 0, 0, 0, 0, 0}, 1},
      {"nothing selected", -1, WM_CHAR, 32, 0, {1, 0, 0, 0, 0, 0}, 1},
      {"disabled", 1, WM_CHAR, 32, 0x4, {1, 0, 0, 0, 0, 0}, 1},
      {"another character", 1, WM_CHAR, 'a', 0, {1, 0, 0, 0, 0, 0}, 0},
  };
  // Each case clears the recorded changes, sets the selection and state, then hands over one
  // message.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    changed().clear();
    select(list_, c.selected);
    list_->state = c.state;
    EXPECT_EQ(hand(c.message, c.first), 0) << "the list's own handling goes on";
    EXPECT_EQ(switches(), c.after);
    // Any space or left-button release reports one change to the sheet, even when nothing flips
    // (past the end, no selection, disabled). Another character reports none.
    ASSERT_EQ(changed().size(), c.changes);
    if (c.changes) {
      // The change is reported for the page window.
      EXPECT_EQ(changed()[0], window_);
    }
  }
  list_->state = 0;
}

TEST_F(KindsSwitchListTest, TheListsWindowHandsSpaceAndReleaseOver) {
  // Messages sent to the list's window reach the same handling: a space turns entry 2's switch on,
  // and a button release turns it off again.
  select(list_, 2);
  SendMessageW(list_->window, WM_CHAR, u' ', 0);
  EXPECT_EQ(switches(), (std::vector<uint32_t>{0, 0, 1, 0, 0, 0}));
  SendMessageW(list_->window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(switches(), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(changed().size(), 2u);
}

// The hidden-functions dialog's own list: 96 switches, then the end.
TEST_F(KindsSwitchListTest, TheModelsSwitchListEndsAfterItsNinetySixItems) {
  // The context's own pages stand aside for the test's page.
  PageDescriptor *hidden = nullptr;
  // Looks among the saved pages for the page with id 1065, whose hidden-functions control supplies
  // the switch array.
  for (int16_t i = 0; i < saved_pages_->count; ++i)
    if (saved_pages_->rows[i].id == 1065) hidden = &saved_pages_->rows[i];
  ASSERT_NE(hidden, nullptr);
  ControlDescriptor *model = CfgFindControlById(ctx_, hidden, ControlId::MVX_IDC_HIDDEN_FUNC);
  ASSERT_NE(model, nullptr);
  std::vector<Choice> many;
  for (uint16_t o = 1; o <= 97; ++o) many.push_back({o});
  // The model control's switch array replaces the six-item test array.
  list_->extra = model->extra;
  UiAttachControl(ctx_, &page_, list_);
  node(many);
  // The attach after rebuilding the node must show all 97 choices. That is one entry more than the
  // 96 switches.
  UiAttachControl(ctx_, &page_, list_);
  ASSERT_EQ(entries(list_).size(), 97u);
  // A byte copy of the whole settings buffer. Switching entry 96 must leave every byte as it was.
  const std::vector<uint8_t> before(ctx_->buffer, ctx_->buffer + kSettingsBufferSize);
  select(list_, 96);
  hand(WM_CHAR, u' ');
  EXPECT_EQ(std::vector<uint8_t>(ctx_->buffer, ctx_->buffer + kSettingsBufferSize), before);
  // Entries 5, 37 and 69 are the sixth entry of each group of 32. Each flips the sixth switch of
  // its own group's items.
  for (const int entry : {5, 32 + 5, 64 + 5}) {
    select(list_, entry);
    hand(WM_CHAR, u' ');
  }
  EXPECT_EQ(option(item::kdmHiddenFunc5), 1u);
  EXPECT_EQ(option(item::kdmHidden2Func5), 1u);
  EXPECT_EQ(option(item::kdmHidden3Func5), 1u);
}

TEST_F(KindsSwitchListTest, EntriesShowTheirSwitchAndGreyWhenDisabledOrMarked) {
  // The reference pictures, drawn alone at the top-left corner.
  const auto reference = [&](uint16_t picture, COLORREF back) {
    auto surface = std::make_unique<MemorySurface>(200, 16, back);
    const PicturePlace place{surface->dc(), nullptr, {0, 0, 200, 16}, 0, 0};
    UiDrawThemedPicture(ctx_, &page_, place, MAKEINTRESOURCEW(picture), kPictureTransparent, 0);
    return surface;
  };
  struct Case {
    const char *name;
    int entry;
    uint32_t on;
    uint16_t state;
    uint16_t picture;
    int back;
  } const cases[] = {
      {"off", 0, 0, 0, 7001, COLOR_WINDOW},
      {"on", 0, 1, 0, 7003, COLOR_WINDOW},
      {"off, disabled", 0, 0, 0x4, 7002, COLOR_BTNFACE},
      {"on, disabled", 0, 1, 0x4, 7004, COLOR_BTNFACE},
      {"on, marked", 4, 1, 0, 7004, COLOR_BTNFACE},
      {"past the array: off", 6, 0, 0, 7001, COLOR_WINDOW},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Only entries that have a switch get a value. Entry 6 has none to set.
    if (c.entry < 6) set(kSwitches[c.entry], c.on);
    list_->state = c.state;
    MemorySurface surface(200, 16, RGB(1, 2, 3));
    DRAWITEMSTRUCT draw{ODT_LISTBOX, list_->id, static_cast<UINT>(c.entry), ODA_DRAWENTIRE, 0, list_->window,
                        surface.dc(), {0, 0, 200, 16}, entries(list_)[static_cast<size_t>(c.entry)]};
    EXPECT_EQ(UiRunControlMessage(ctx_, &page_, list_, WM_DRAWITEM, list_->id, reinterpret_cast<LPARAM>(&draw)), 1);
    // The background reaches the entry's bottom-right pixel, in the window or face colour as the
    // case expects.
    EXPECT_EQ(GetPixel(surface.dc(), 199, 15), GetSysColor(c.back));
    const auto expected = reference(c.picture, GetSysColor(c.back));
    // The reference must actually contain a picture; otherwise a blank draw would match.
    ASSERT_GT(NotOfColour(expected->dc(), 0, 0, 13, GetSysColor(c.back)), 0) << "the picture is drawn";
    int differing = 0;
    // Compares the 13-by-13 square of the drawn entry with the reference, pixel by pixel.
    for (int x = 0; x < 13; ++x)
      for (int y = 0; y < 13; ++y) differing += GetPixel(surface.dc(), x, y) != GetPixel(expected->dc(), x, y);
    EXPECT_EQ(differing, 0);
    // Another control's request is not this list's.
    EXPECT_EQ(UiRunControlMessage(ctx_, &page_, list_, WM_DRAWITEM, list_->id + 1, reinterpret_cast<LPARAM>(&draw)),
              0);
  }
  list_->state = 0;
}

// The preset icon list over three stored presets whose files carry the
// copies (11, 12, 13) and a paper source each.
class KindsPresetListTest : public KindsListTest {
 protected:
  void SetUp() override {
    KindsListTest::SetUp();
    // The copies join the preset set, as a description makes its items
    // members.
    item_of(item::dmCopies)->state |= 0x4;
    // Paper sources for presets 0, 1 and 2, written as text into each file.
    const char *sources[] = {"1", "3", "2"};
    for (int n = 0; n < 3; ++n) {
      // Each preset gets its own file, holding copies 11 + n and its source, and is registered
      // under the key PresetList plus n.
      const std::u16string path = file(u"preset" + Number(n) + u".nst");
      // The language value is read from the current settings, so the file matches the running
      // context.
      const std::string text = "[" + printer() + "]\r\nNstVersion=322\r\nNstMachine=90\r\nNstLanguage=" +
                               std::to_string(get(item::kdmLanguageID)) + "\r\nNstOSKind=0\r\n" +
                               field(item::dmCopies) + "=" + std::to_string(11 + n) + "\r\n" +
                               field(item::dmDefaultSource) + "=" + sources[n] + "\r\n";
      ASSERT_TRUE(put_file(path.c_str(), text));
      put_key(u"PresetList" + Number(n), path);
    }
    // Three presets stored. Several tests overwrite this count per case.
    put_key(u"Count", u"3");
    set(item::dmCopies, 1);
    set(item::dmDefaultSource, kAutoSource);
    set(item::kdmPresetNo, kPresetOptionFirst);
  }
  // Writes one key into the printer's section of the fixture's ini file. The test stops if the
  // write fails.
  void put_key(const std::u16string &key, const std::u16string &value) {
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), key.c_str(), value.c_str(), ini_.c_str()));
  }
  // A preset icon list bound to kdmPresetNo, always under the preset list's control id.
  ControlDescriptor *presets(DescriptionNode *presetNode) {
    return control(kKindPresetIconList, ControlId::MVX_IDC_PRESET_ICONLIST, item_of(item::kdmPresetNo), presetNode,
                   LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  }
  // The item's own node begins with "no preset" (118).
  DescriptionNode *preset_node(uint16_t excluded = 0, bool withNone = false) {
    // Offers 119 to 125, seven options. An `excluded` of 0 excludes none, since 0 is outside that
    // range.
    std::vector<Choice> list;
    if (withNone) list.push_back({118, false});
    for (uint16_t o = 119; o < 126; ++o) list.push_back({o, o == excluded});
    return node(list);
  }

  static constexpr uint32_t kAutoSource = 7170;  // option ids of the paper sources
  static constexpr uint32_t kSources[] = {7171, 7172, 7173};
};

TEST_F(KindsPresetListTest, TheListHoldsNoMoreEntriesThanStoredPresets) {
  struct Case {
    const char *name;
    const char16_t *count;
    uint16_t excluded;
    bool withNone;
    std::vector<uint32_t> entries;
    std::vector<std::u16string> texts;
    int selection;  // kdmPresetNo at 120
  } const cases[] = {
      {"three presets", u"3", 0, false, {119, 120, 121}, {u"PresetList0", u"PresetList1", u"PresetList2"}, 1},
      {"an excluded choice is no entry", u"3", 120, false, {119, 121, 122},
       {u"PresetList0", u"PresetList2", u"PresetList3"}, -1},
      {"none stored", u"0", 0, false, {}, {}, -1},
      {"no preset is no entry and takes no place", u"3", 0, true, {119, 120, 121},
       {u"PresetList0", u"PresetList1", u"PresetList2"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets the stored count and the preset item before building its list.
    put_key(u"Count", c.count);
    set(item::kdmPresetNo, 120);
    ControlDescriptor *list = presets(preset_node(c.excluded, c.withNone));
    EXPECT_EQ(entries(list), c.entries);
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(text(list, static_cast<int>(i)), c.texts[i]) << i;
    EXPECT_EQ(selection(list), c.selection);
  }
}

TEST_F(KindsPresetListTest, APickedPresetIsLoadedUnlessTheRulesRefuseIt) {
  // Choosing the third preset fires a warning with OK and Cancel.
  const Equals third{item::kdmPresetNo, 121};
  AlertEntry alert{};
  alert.judge1 = third.link();
  // Uses the first message row's name as the warning text. Only the box's presence is checked, not
  // its wording.
  alert.messageId = CfgGetMessageRow(ctx_, 0)->nameIndex;
  alert.style = MB_ICONEXCLAMATION;
  alert.buttons = MB_OKCANCEL;
  struct Case {
    const char *name;
    int entry;
    int answer;             // to the warning; 0 none shown
    uint32_t followAction;  // kdmHiddenFunc13
    uint32_t preset, copies;
    long beeps;
    std::vector<uint32_t> actions;  // the node's action (event 47)
  } const cases[] = {
      {"the second preset", 1, 0, 0, 120, 12, 0, {kEventBeforeControlActions}},
      {"the third, confirmed", 2, IDOK, 0, 121, 13, 0, {}},
      {"the third, refused: the first instead", 2, IDCANCEL, 0, 119, 11, 1, {}},
      {"refused, with the node's action", 2, IDCANCEL, 1, 119, 11, 1, {kEventBeforeControlActions}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set(item::dmCopies, 1);
    set(item::kdmPresetNo, kPresetOptionFirst);
    // kdmHiddenFunc13 decides whether a refused pick still raises the node's action.
    CfgSetItemOption(ctx_, item::kdmHiddenFunc13, c.followAction);
    DescriptionNode *presetNode = preset_node();
    // The alert is attached to the hand-made node's exclusive record before the control is built
    // from that node.
    list_.exclusive()->alert = RulLinkOf(&alert);
    ControlDescriptor *list = presets(presetNode);
    PlatUserReset();
    // The warning's answer is queued before the pick. Cases with 0 expect no warning at all.
    if (c.answer) PlatUserAnswer(c.answer);
    EventRecorder::events().clear();
    // A pick in a preset list answers 1 in every case, whether it is loaded, confirmed or refused.
    EXPECT_EQ(pick(list, c.entry), 1);
    EXPECT_EQ(option(item::kdmPresetNo), c.preset);
    EXPECT_EQ(get(item::dmCopies), c.copies);
    EXPECT_EQ(boxes().size(), c.answer ? 1u : 0u);
    EXPECT_EQ(PlatUserBeepCount(), c.beeps);
    // The selection follows the preset finally set: its index is the preset's distance from
    // kPresetOptionFirst.
    EXPECT_EQ(selection(list), static_cast<int>(c.preset - kPresetOptionFirst));
    EXPECT_EQ(EventRecorder::only({kEventBeforeControlActions}), c.actions);
    // Nothing selected, or another notification: nothing done.
    select(list, -1);
    // Neither a selection change with nothing selected nor a double-click does anything; both
    // answer 0.
    EXPECT_EQ(notify(list, 1), 0);
    EXPECT_EQ(notify(list, LBN_DBLCLK), 0);
  }
}

TEST_F(KindsPresetListTest, DrawingAnEntryShowsItsPresetAndLeavesEverySettingAsItWas) {
  struct Seen {
    uint64_t copies;
    uint32_t source;
  };
  std::vector<Seen> seen;
  // Records the copies and the paper source each time the before-actions event is raised, which
  // happens while an entry is drawn. The hook therefore sees the entry's preset loaded.
  EventRecorder::answer() = [&](uint32_t event, uint64_t *) {
    if (event == kEventBeforeControlActions) seen.push_back({get(item::dmCopies), option(item::dmDefaultSource)});
    return 0u;
  };
  // One list serves every case. Each draw shows entry 1, which carries 120, the second preset.
  ControlDescriptor *list = presets(preset_node());
  struct Case {
    const char *name;
    UINT action, itemState;
    uint16_t state;
    uint32_t source;  // the paper source the picture is drawn with
    int strip;        // the colour of the name's strip
  } const cases[] = {
      {"not selected", ODA_DRAWENTIRE, 0, 0, kSources[1], -1},
      {"selected: the current paper source", ODA_DRAWENTIRE, ODS_SELECTED, 0, kAutoSource, COLOR_HIGHLIGHT},
      {"selected by a change of selection", ODA_SELECT, ODS_SELECTED, 0, kSources[1], COLOR_HIGHLIGHT},
      {"disabled", ODA_DRAWENTIRE, 0, 0x4, kSources[1], COLOR_BTNFACE},
  };
  // The settings buffer before any draw. Each case must leave it exactly as it was.
  const std::vector<uint8_t> before(ctx_->buffer, ctx_->buffer + kSettingsBufferSize);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    list->state = c.state;
    MemorySurface surface(80, 60, RGB(1, 2, 3));
    DRAWITEMSTRUCT draw{ODT_LISTBOX, list->id, 1, c.action, c.itemState, list->window, surface.dc(), {0, 0, 80, 60},
                        120};
    EXPECT_EQ(UiRunControlMessage(ctx_, &page_, list, WM_DRAWITEM, list->id, reinterpret_cast<LPARAM>(&draw)), 1);
    // Exactly one event per draw, so the preset is loaded once for each drawn entry.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].copies, 12u) << "the entry's preset loaded";
    EXPECT_EQ(seen[0].source, c.source);
    EXPECT_EQ(std::vector<uint8_t>(ctx_->buffer, ctx_->buffer + kSettingsBufferSize), before);
    // A pixel near the bottom lies in the strip with the preset's name.
    EXPECT_EQ(GetPixel(surface.dc(), 40, 58), c.strip < 0 ? RGB(255, 255, 255) : GetSysColor(c.strip));
    // The place above the strip is left untouched while no picture control is linked.
    EXPECT_EQ(GetPixel(surface.dc(), 40, 20), RGB(1, 2, 3)) << "above the strip: the printer picture's place";
  }
  list->state = 0;
  EventRecorder::answer() = nullptr;

  // Linked to a picture control: its picture fills the place above the
  // strip.
  std::vector<Choice> picture{{7003}};
  // A picture control showing 7003 through the value item, linked below by id from the preset
  // list.
  ControlDescriptor *printer = add(kKindValuePicture, 2600, u"STATIC", {300, 10, 380, 60});
  printer->item = item_of(kValueItem);
  printer->node = node(picture);
  list->link = static_cast<int16_t>(printer->id);
  set(kValueItem, 7003);
  const std::vector<uint8_t> showing(ctx_->buffer, ctx_->buffer + kSettingsBufferSize);
  MemorySurface surface(80, 60, RGB(1, 2, 3));
  DRAWITEMSTRUCT draw{ODT_LISTBOX, list->id, 1, ODA_DRAWENTIRE, 0, list->window, surface.dc(), {0, 0, 80, 60}, 120};
  UiRunControlMessage(ctx_, &page_, list, WM_DRAWITEM, list->id, reinterpret_cast<LPARAM>(&draw));
  // With the link set, the top-left 40-by-40 area now holds the linked control's picture.
  EXPECT_GT(NotOfColour(surface.dc(), 0, 0, 40, RGB(1, 2, 3)), 0);
  EXPECT_EQ(std::vector<uint8_t>(ctx_->buffer, ctx_->buffer + kSettingsBufferSize), showing);
}

// An entry's name is kept with its cached preset and drawn from there; a
// renamed preset drops it, so the new name is drawn, exactly as a draw that
// reads the ini would show it.
TEST_F(KindsPresetListTest, AnEntryIsDrawnWithItsPresetsNameAsStoredNow) {
  // A stored name for the second preset, which entry 1 draws.
  put_key(u"PresetList1Name", u"Alpha");
  ControlDescriptor *list = presets(preset_node());
  // Draws entry 1 and returns the pixels of rows 40 to 59, the part holding the name's strip.
  const auto strip = [&] {
    MemorySurface surface(80, 60, RGB(1, 2, 3));
    DRAWITEMSTRUCT draw{ODT_LISTBOX, list->id, 1, ODA_DRAWENTIRE, 0, list->window, surface.dc(), {0, 0, 80, 60},
                        120};
    UiRunControlMessage(ctx_, &page_, list, WM_DRAWITEM, list->id, reinterpret_cast<LPARAM>(&draw));
    std::vector<COLORREF> pixels;
    for (int y = 40; y < 60; ++y)
      for (int x = 0; x < 80; ++x) pixels.push_back(GetPixel(surface.dc(), x, y));
    return pixels;
  };
  const auto kept = [&] {
    char16_t name[64] = {};
    return CfgPresetImageName(ctx_, u"PresetList1", name, 64, kPresetImageLoad) ? std::u16string(name) : u"<none>";
  };
  // The first draw reads "Alpha" and keeps it with the cached preset.
  const std::vector<COLORREF> alpha = strip();
  EXPECT_EQ(kept(), u"Alpha");
  EXPECT_EQ(strip(), alpha) << "drawn again from the cache";
  // Renaming preset 1 drops the kept name, so the next draw must read the new one.
  PgWritePresetEntry(ctx_, 0, 1, u"Omega Omega", u"");
  EXPECT_EQ(kept(), u"<none>");
  const std::vector<COLORREF> omega = strip();
  // A different name gives a different strip, which shows that the new name was drawn.
  EXPECT_NE(omega, alpha);
  EXPECT_EQ(kept(), u"Omega Omega");
  // A stored image without a name read with it keeps none: the ini serves.
  CfgPresetImageCache(ctx_, u"PresetList1", kPresetImageStore);
  EXPECT_EQ(kept(), u"<none>");
  EXPECT_EQ(strip(), omega);
}

}  // namespace kinds_list_test
}  // namespace
}  // namespace melv::test

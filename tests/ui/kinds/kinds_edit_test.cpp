// The edit kinds on real edits of the window layer: typed numbers read with
// the node's decimals (and never wrapped round by an overflow), text edits
// that cut what they store to the item's size, keep or trim blanks and
// store line breaks as "\n", and the numeric edit that takes back a digit
// which would make a length overflow.
#include <gtest/gtest.h>

#include <string>

#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/units.hpp"
#include "merge_helpers.hpp"
#include "subclass_page_fixture.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/kinds/edit_kinds.hpp"
#include "ui64/kinds/number_parse.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

constexpr uint32_t kLengthInDots = 0x80000000u;
constexpr uint32_t kKeepBlanks = 0x00800000u;
constexpr uint32_t kCapAt260 = 0x00400000u;

class KindsEditTest : public SubclassPageFixture {
 protected:
  void SetUp() override {
    SubclassPageFixture::SetUp();
    EventRecorder::events().clear();
    EventRecorder::answer() = nullptr;
  }
  void TearDown() override {
    EventRecorder::answer() = nullptr;
    SubclassPageFixture::TearDown();
  }

  // An edit of the kind whose item and node are set before its attach.
  ControlDescriptor *edit(uint16_t kind, ItemDescriptor *bound, DescriptionNode *node, uint32_t flags = 0,
                          DWORD style = 0) {
    ControlDescriptor *control = add(kind, static_cast<uint16_t>(2300 + page_.controlCount), u"EDIT",
                                     {10, 10, 300, 60}, style);
    control->item = bound;
    control->node = node;
    control->flags = flags;
    UiAttachControl(ctx_, &page_, control);
    return control;
  }
  DescriptionNode *string_node(uint16_t maxLength, uint16_t display = 0) {
    limits_ = StringLimits{0, maxLength, kCharsetMultiByte, display};
    string_node_.kind = kKindString;
    string_node_.values = &limits_;
    return &string_node_;
  }
  // A numeric node: maximum digits, divisor, range.
  DescriptionNode *number_node(int16_t digits, int16_t divisor, int32_t minimum, int32_t maximum) {
    range_ = NumericRange{};
    range_.param1 = digits;
    range_.param2 = divisor;
    range_.minimum = minimum;
    range_.maximum = maximum;
    number_node_.kind = kKindNumeric;
    number_node_.values = &range_;
    return &number_node_;
  }
  // kdmUserID's storage seen as a narrow text item of the byte size.
  ItemDescriptor *text_item(uint32_t bytes) {
    ItemDescriptor *user = nullptr;
    CfgGetItemValue(ctx_, item::kdmUserID, &user);
    text_item_ = *user;
    text_item_.sizeWord = (user->sizeWord & ~0xFFFFu) | bytes;
    return &text_item_;
  }
  ItemDescriptor *item_of(uint16_t id) {
    ItemDescriptor *found = nullptr;
    CfgGetItemValue(ctx_, id, &found);
    return found;
  }
  std::u16string item_text(ItemDescriptor *bound) {
    std::u16string text(SizeOfWord(bound->sizeWord) + 1, u'\0');
    CfgReadItemText(ctx_, bound, text.data());
    return text.c_str();
  }
  // A notification of the edit as its page routes it.
  intptr_t notify(ControlDescriptor *control, uint16_t code) {
    return UiRouteControlCommand(ctx_, &page_, control, MAKEWPARAM(control->id, code),
                                 reinterpret_cast<LPARAM>(control->window));
  }
  // Types the characters one by one, routing each change as the page
  // would and letting a taken-back character act before the next.
  void type(ControlDescriptor *control, const std::u16string &text) {
    for (char16_t c : text) {
      SendMessageW(control->window, WM_CHAR, c, 0);
      notify(control, EN_CHANGE);
      drain();
    }
  }
  static std::u16string window_text(HWND window) {
    char16_t buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
  }
  static uint32_t limit_of(HWND window) { return static_cast<uint32_t>(SendMessageW(window, EM_GETLIMITTEXT, 0, 0)); }

  StringLimits limits_{};
  DescriptionNode string_node_{};
  NumericRange range_{};
  DescriptionNode number_node_{};
  ItemDescriptor text_item_{};
};

TEST_F(KindsEditTest, NumbersAreReadWithTheDivisorsDecimals) {
  struct Case {
    const char16_t *text;
    uint32_t divisor;
    bool decimalComma;
    int32_t expected;
  } cases[] = {
      {u"12", 10, false, 120},
      {u"1.25", 10, false, 12},  // cut, not rounded
      {u"-3.5", 10, false, -35},
      {u"x7", 10, false, 70},
      {u"", 10, false, 0},
      {u"mm", 10, false, 0},
      {u"1.5", 100, false, 150},
      {u"3.9", 1, false, 3},
      {u"3.9", 0, false, 3},
      {u"12,5", 10, true, 125},
      {u"12,5", 10, false, 120},  // reading stops after the whole part
      {u"2147483647", 1, false, 2147483647},
      {u"214748364.7", 10, false, 2147483647},
      // Past the largest signed 32-bit number: 0, never a wrapped value.
      {u"2147483648", 1, false, 0},
      {u"214748364.8", 10, false, 0},
      {u"21474836.48", 100, false, 0},
      {u"99999999999999999999", 1, false, 0},
      {u"-2147483648", 1, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    CfgSetItemValue(ctx_, item::kdmLanguageID, c.decimalComma ? 2 : 0);
    EXPECT_EQ(UiParseNumber(c.text, c.divisor, ctx_), c.expected);
  }
  EXPECT_TRUE(UiParseNumberChecked(u"2147483648", 1, ctx_).overflow);
  EXPECT_FALSE(UiParseNumberChecked(u"0", 1, ctx_).overflow);
}

// Typing into a metric or inch length edit: the digit that would make the
// length's dots overflow is taken back, the largest length stays.
TEST_F(KindsEditTest, LengthEditsTakeBackTheDigitThatOverflows) {
  struct Case {
    const char *name;
    uint32_t unit;  // kdmDspUnit: 0 metric, 1 inches
    std::u16string typed;
    std::u16string shown;
    int32_t units;  // the length kept, in display units
  } cases[] = {
      {"metric, one digit too many", 0, u"45455071", u"4545507", 45455070},
      {"metric, the largest", 0, u"45455070", u"45455070", 454550700},
      {"inches, one digit too many", 1, u"1789570", u"178957", 17895700},
      {"inches, the largest", 1, u"1789569", u"1789569", 178956900},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CfgSetItemValue(ctx_, item::kdmDspUnit, c.unit);
    ControlDescriptor *control = edit(kKindNumericEdit, item_of(item::kdmPaperFreeSizeLength),
                                      number_node(12, 10, 0, INT32_MAX), kLengthInDots);
    SetWindowTextW(control->window, u"");
    type(control, c.typed);
    EXPECT_EQ(window_text(control->window), c.shown);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmPaperFreeSizeLength), CfgDisplayUnitsToItemDots(ctx_, 0, c.units));
    DestroyWindow(control->window);
    page_.controlCount = 0;
  }
}

TEST_F(KindsEditTest, NumericEditsWriteTypedValuesOfNumberItemsOnly) {
  ControlDescriptor *control = edit(kKindNumericEdit, item_of(item::dmCopies), number_node(3, 1, 1, 999));
  EXPECT_EQ(limit_of(control->window), 3u);
  SetWindowTextW(control->window, u"");
  type(control, u"25");
  EXPECT_EQ(CfgGetItemValue(ctx_, item::dmCopies), 25u);
  // Each change that took a new value was offered to the modules.
  EXPECT_EQ(EventRecorder::only({kEventEditValueTyped}).size(), 2u);
  EventRecorder::events().clear();
  EXPECT_EQ(notify(control, EN_CHANGE), 0) << "the item holds the value already";
  EXPECT_TRUE(EventRecorder::only({kEventEditValueTyped}).empty());

  control->state = 1;  // hidden: its typing is not taken
  SetWindowTextW(control->window, u"7");
  EXPECT_EQ(notify(control, EN_CHANGE), 0);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::dmCopies), 25u);

  ControlDescriptor *text = edit(kKindNumericEdit, text_item(9), number_node(3, 1, 0, 999));
  const std::u16string before = item_text(text->item);
  SetWindowTextW(text->window, u"42");
  EXPECT_EQ(notify(text, EN_CHANGE), 0) << "a text item takes no number";
  EXPECT_EQ(item_text(text->item), before);
}

// The edit shows the item's value formatted with the node's decimals, but
// leaves text that already says it, and the user's typing, alone.
TEST_F(KindsEditTest, NumericValueIsShownWithoutDisturbingTyping) {
  ControlDescriptor *control = edit(kKindNumericEdit, item_of(item::dmCopies), number_node(5, 10, 0, 9999));
  CfgSetItemValue(ctx_, item::dmCopies, 125);
  UiRefreshControl(ctx_, &page_, control);
  EXPECT_EQ(window_text(control->window), u"12.5");

  ItemDescriptor *copies = item_of(item::dmCopies);
  copies->state = static_cast<uint16_t>(copies->state & ~kStateChangeMask);
  SetWindowTextW(control->window, u"12.50");
  UiRefreshControl(ctx_, &page_, control);
  EXPECT_EQ(window_text(control->window), u"12.50") << "the text says the value already";

  SetFocus(control->window);
  SetWindowTextW(control->window, u"1");
  copies->state = static_cast<uint16_t>(copies->state & ~kStateChangeMask);
  CfgSetItemValue(ctx_, item::dmCopies, 10);
  copies->state = static_cast<uint16_t>(copies->state & ~kStateChangeMask);
  UiRefreshControl(ctx_, &page_, control);
  EXPECT_EQ(window_text(control->window), u"1") << "the user is typing";
  SetFocus(nullptr);

  // A module's value in display units is shown in place of a length's.
  CfgSetItemValue(ctx_, item::kdmDspUnit, 0);
  ControlDescriptor *length = edit(kKindNumericEdit, item_of(item::kdmPaperFreeSizeLength),
                                   number_node(6, 10, 0, INT32_MAX), kLengthInDots);
  EventRecorder::answer() = [](uint32_t event, uint64_t *record) -> uint32_t {
    if (event == kEventEditValueQuery) record[1] = 2540;
    return 0;
  };
  SetWindowTextW(length->window, u"");
  UiRefreshControl(ctx_, &page_, length);
  EXPECT_EQ(window_text(length->window), u"254.0");
}

// A unit suffix: shown after the number, counted in the text limit only
// while the text ends with it.
TEST_F(KindsEditTest, TheUnitSuffixFollowsTheNumber) {
  constexpr int16_t kMillimetres = 153;  // "mm"
  DescriptionNode *node = number_node(4, 1, 0, 9999);
  range_.format = kMillimetres;
  ControlDescriptor *control = edit(kKindNumericEdit, item_of(item::dmCopies), node);
  EXPECT_EQ(limit_of(control->window), 6u);
  CfgSetItemValue(ctx_, item::dmCopies, 12);
  UiRefreshControl(ctx_, &page_, control);
  EXPECT_EQ(window_text(control->window), u"12mm");
  struct Case {
    const char16_t *text;
    uint32_t limit;
  } cases[] = {{u"12mm", 6}, {u"12", 4}, {u"m", 4}};
  for (const Case &c : cases) {
    SetWindowTextW(control->window, c.text);
    EXPECT_EQ(notify(control, EN_UPDATE), 0);
    EXPECT_EQ(limit_of(control->window), c.limit);
  }
}

TEST_F(KindsEditTest, NumericEditCommitsWhenTheFocusLeaves) {
  ControlDescriptor *control = edit(kKindNumericEdit, item_of(item::dmCopies), number_node(5, 1, 1, 999));
  CfgSetItemValue(ctx_, item::dmCopies, 3);
  SetWindowTextW(control->window, u"12");
  EXPECT_EQ(UiOnNumericEditMessage(ctx_, &page_, control, WM_KILLFOCUS, 0, 0), 0);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::dmCopies), 12u);
  EXPECT_EQ(control->item->state & kStateChangeMask, 1) << "the next refresh formats it anew";
  EXPECT_TRUE(EventRecorder::only({kEventEditValueCommitted}).empty()) << "no module answered event 40";

  // What is left typed outside the node's range goes to the nearer limit.
  for (const auto &[text, kept] : {std::pair{u"5000", 999u}, std::pair{u"", 1u}, std::pair{u"-4", 1u}}) {
    SetWindowTextW(control->window, text);
    UiOnNumericEditMessage(ctx_, &page_, control, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::dmCopies), kept) << std::string(text, text + std::char_traits<char16_t>::length(text));
  }

  // A module's current value makes the write an answer to it.
  EventRecorder::answer() = [](uint32_t event, uint64_t *record) -> uint32_t {
    if (event == kEventEditValueShow) record[1] = 5;
    return 0;
  };
  SetWindowTextW(control->window, u"13");
  UiOnNumericEditMessage(ctx_, &page_, control, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(EventRecorder::only({kEventEditValueCommitted}).size(), 1u);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::dmCopies), 13u);
}

TEST_F(KindsEditTest, TextEditLimitsComeFromTheNodeOrTheItem) {
  struct Case {
    const char *name;
    bool node;
    uint16_t maxLength;
    uint32_t flags;
    uint32_t expected;
  } cases[] = {
      {"the node's length", true, 40, 0, 40},
      {"capped at 260 by the flag", true, 300, kCapAt260, 260},
      {"not capped without it", true, 300, 0, 300},
      {"no node: the item's bytes less one", false, 0, 0, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ControlDescriptor *control = edit(kKindEdit, text_item(9), c.node ? string_node(c.maxLength) : nullptr, c.flags);
    EXPECT_EQ(limit_of(control->window), c.expected);
    DestroyWindow(control->window);
    page_.controlCount = 0;
  }
  ItemDescriptor *wide = item_of(item::dmDeviceName);  // 64 bytes of wide text
  ControlDescriptor *control = edit(kKindEditAlt, wide, nullptr);
  EXPECT_EQ(limit_of(control->window), 31u);
}

TEST_F(KindsEditTest, PasswordNodesHideTheirText) {
  struct Case {
    uint16_t display;
    char16_t expected;
  } cases[] = {{kDisplayPassword, u'*'}, {kDisplayPassword | kDisplayShowCapital, 0}, {0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.display);
    ControlDescriptor *control = edit(kKindEdit, text_item(9), string_node(8, c.display));
    EXPECT_EQ(SendMessageW(control->window, EM_GETPASSWORDCHAR, 0, 0), c.expected);
    DestroyWindow(control->window);
    page_.controlCount = 0;
  }
}

TEST_F(KindsEditTest, TextEditsStoreWhatTheItemHolds) {
  // An 8-byte item holds the first seven of ten letters typed.
  ControlDescriptor *control = edit(kKindEdit, text_item(8), nullptr);
  SendMessageW(control->window, EM_LIMITTEXT, 0, 0);
  SetWindowTextW(control->window, u"ABCDEFGHIJ");
  EXPECT_EQ(notify(control, EN_CHANGE), 1);
  EXPECT_EQ(item_text(control->item), u"ABCDEFG");
  EXPECT_EQ(window_text(control->window), u"ABCDEFGHIJ") << "the window keeps it until refreshed";
  UiRefreshControl(ctx_, &page_, control);
  EXPECT_EQ(window_text(control->window), u"ABCDEFG");

  // A summary edit (it carries list notes) is written by its feature page.
  const ExtraListNotes notes{ExtraListNotes::kKind, 0, 0, 0, nullptr};
  control->extra = &notes;
  SetWindowTextW(control->window, u"summary");
  UiRefreshControl(ctx_, &page_, control);
  EXPECT_EQ(window_text(control->window), u"summary");
}

TEST_F(KindsEditTest, BlanksAreTrimmedWhenTheFocusLeavesUnlessKept) {
  struct Case {
    const char *name;
    uint32_t flags;
    std::u16string stored;
  } cases[] = {{"trimmed", 0, u"word"}, {"kept", kKeepBlanks, u"  word  "}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ControlDescriptor *control = edit(kKindEdit, text_item(16), nullptr, c.flags);
    SetWindowTextW(control->window, u"  word  ");
    notify(control, EN_CHANGE);
    EXPECT_EQ(notify(control, EN_KILLFOCUS), 0);
    EXPECT_EQ(item_text(control->item), c.stored);
    EXPECT_EQ(window_text(control->window), c.stored);
    DestroyWindow(control->window);
    page_.controlCount = 0;
  }
}

TEST_F(KindsEditTest, MultiLineEditsStoreLineBreaksAsBackslashN) {
  ControlDescriptor *control = edit(kKindEdit, text_item(32), nullptr, 0, ES_MULTILINE);
  SetWindowTextW(control->window, u"first\r\nsecond");
  notify(control, EN_CHANGE);
  EXPECT_EQ(item_text(control->item), u"first\\nsecond");
  SetWindowTextW(control->window, u"");
  UiRefreshControl(ctx_, &page_, control);
  EXPECT_EQ(window_text(control->window), u"first\r\nsecond");
}

TEST_F(KindsEditTest, EditsWithoutAnItemAreLeftAlone) {
  ControlDescriptor *control = edit(kKindEdit, nullptr, nullptr);
  SetWindowTextW(control->window, u"free");
  EXPECT_EQ(notify(control, EN_CHANGE), 0);
  UiRefreshControl(ctx_, &page_, control);
  EXPECT_EQ(window_text(control->window), u"free");
  ControlDescriptor *number = edit(kKindNumericEdit, nullptr, nullptr);
  EXPECT_EQ(notify(number, EN_CHANGE), 0);
  EXPECT_EQ(UiOnNumericEditMessage(ctx_, &page_, number, WM_KILLFOCUS, 0, 0), 0);
}

}  // namespace
}  // namespace melv::test

// What the page's edits take through the control subclass: text edits
// count typed and pasted text in bytes of the system code page against
// their item's size, numeric edits take the language's decimal separator
// and step their value with the arrow keys within their node's range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/units.hpp"
#include "fresh_root.hpp"
#include "plat/memory.h"
#include "subclass_page_fixture.hpp"
#include "ui64/subclass/text_input.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

class SubclassInputTest : public SubclassPageFixture {
 protected:
  void TearDown() override {
    write_platform_ini("");
    SubclassPageFixture::TearDown();
  }

  // A text edit bound to an item of the byte size, its node a string node.
  ControlDescriptor *text_edit(uint32_t bytes, uint16_t charset = kCharsetMultiByte) {
    text_item_.sizeWord = bytes;
    limits_ = StringLimits{0, static_cast<uint16_t>(bytes), charset, 0};
    text_node_.kind = kKindString;
    text_node_.values = &limits_;
    ControlDescriptor *edit = add(kKindEdit, 2301, u"EDIT", {10, 10, 200, 30});
    edit->item = &text_item_;
    edit->node = &text_node_;
    return edit;
  }
  // A numeric edit on dmCopies with the range given.
  ControlDescriptor *numeric_edit(int32_t minimum, int32_t maximum, uint32_t flags = 0) {
    range_ = NumericRange{};
    range_.minimum = minimum;
    range_.maximum = maximum;
    number_node_.kind = kKindNumeric;
    number_node_.values = &range_;
    ControlDescriptor *edit = add(kKindNumericEdit, 2263, u"EDIT", {10, 40, 200, 60});
    CfgGetItemValue(ctx_, item::dmCopies, &edit->item);
    edit->node = &number_node_;
    edit->flags = flags;
    return edit;
  }

  static void type(HWND edit, const std::u16string &text) {
    for (char16_t c : text) SendMessageW(edit, WM_CHAR, c, 0);
  }
  static std::u16string text_of(HWND window) {
    char16_t buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
  }
  static void put_on_clipboard(const std::u16string &text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    auto *chars = static_cast<char16_t *>(GlobalLock(block));
    std::copy(text.begin(), text.end(), chars);
    chars[text.size()] = 0;
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
  }
  static int value_applied_events() {
    return static_cast<int>(EventRecorder::only({kEventEditValueApplied}).size());
  }

  ItemDescriptor text_item_{};
  StringLimits limits_{};
  DescriptionNode text_node_{};
  NumericRange range_{};
  DescriptionNode number_node_{};
};

// What a 16-byte text item takes, counted in bytes of the system code page.
TEST_F(SubclassInputTest, TextEditsCountBytesOfTheSystemCodePage) {
  const char16_t kanji = u'\u6f22';  // two bytes in code page 932
  struct Case {
    const char *name;
    const char *codePage;
    std::u16string before;  // typed first
    bool selectAll;         // then everything selected
    std::u16string typed;
    std::u16string expected;
  } cases[] = {
      {"fifteen ASCII characters fill it", "1252", u"", false, u"ABCDEFGHIJKLMNOPQ", u"ABCDEFGHIJKLMNO"},
      {"seven double-byte characters and one single", "932", u"", false,
       std::u16string(8, kanji) + u"ab", std::u16string(7, kanji) + u"a"},
      {"a double byte does not fit one byte's room", "932", u"ABCDEFGHIJKLMN", false, std::u16string(1, kanji) + u"Z",
       u"ABCDEFGHIJKLMNZ"},
      {"typing over a selection counts the text without it", "1252", u"ABCDEFGHIJKLMNO", true, u"XYZ", u"XYZ"},
      {"backspace always passes", "1252", u"ABCDEFGHIJKLMNO", false, u"\b", u"ABCDEFGHIJKLMN"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write_platform_ini(std::string("[system]\nansi_code_page = ") + c.codePage + "\n");
    ControlDescriptor *edit = text_edit(16);
    type(edit->window, c.before);
    if (c.selectAll) SendMessageW(edit->window, EM_SETSEL, 0, -1);
    type(edit->window, c.typed);
    EXPECT_EQ(text_of(edit->window), c.expected);
    DestroyWindow(edit->window);
    page_.controlCount = 0;
  }
}

TEST_F(SubclassInputTest, AsciiTextEditsTakeOnlyLettersAndDigits) {
  ControlDescriptor *edit = text_edit(16, kCharsetAscii);
  type(edit->window, u"a-b c.9_Z\u00e9");
  EXPECT_EQ(text_of(edit->window), u"abc9Z");
}

// A paste into a full edit is refused unless it replaces a selection, and
// one that would not fit in place of the selection is refused too.
TEST_F(SubclassInputTest, PastesIntoAFullEditNeedASelection) {
  struct Case {
    const char *name;
    std::u16string before;
    bool selectAll;
    std::u16string pasted;
    std::u16string expected;
  } cases[] = {
      {"full, nothing selected", u"ABCDEFGHIJKLMNO", false, u"QQ", u"ABCDEFGHIJKLMNO"},
      {"full, all selected", u"ABCDEFGHIJKLMNO", true, u"QQ", u"QQ"},
      {"room left", u"ABC", false, u"QQ", u"ABCQQ"},
      {"more than the room left", u"ABCDEFGHIJKLM", false, u"QQQ", u"ABCDEFGHIJKLM"},
      {"more than the whole item in place of a selection", u"ABC", true, u"0123456789ABCDEF", u"ABC"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    put_on_clipboard(c.pasted);
    ControlDescriptor *edit = text_edit(16);
    type(edit->window, c.before);
    if (c.selectAll) SendMessageW(edit->window, EM_SETSEL, 0, -1);
    SendMessageW(edit->window, WM_PASTE, 0, 0);
    EXPECT_EQ(text_of(edit->window), c.expected);
    DestroyWindow(edit->window);
    page_.controlCount = 0;
  }
}

// The decimal separator follows the UI language: a comma for the
// languages 2-15, a point for the others.
TEST_F(SubclassInputTest, NumericEditsTakeTheLanguagesDecimalSeparator) {
  struct Case {
    uint32_t language;
    std::u16string expected;
  } cases[] = {{2, u"1,5"}, {15, u"1,5"}, {0, u"1.5"}, {16, u"1.5"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.language);
    CfgSetItemValue(ctx_, item::kdmLanguageID, c.language);
    ControlDescriptor *edit = numeric_edit(1, 999);
    type(edit->window, u"1,.5a");
    EXPECT_EQ(text_of(edit->window), c.expected);
    EXPECT_EQ(UiIsNumericCharacter(ctx_, 0x300 | '7'), 1) << "only the low 8 bits count";
    DestroyWindow(edit->window);
    page_.controlCount = 0;
  }
}

TEST_F(SubclassInputTest, ArrowKeysStepANumericEditWithinItsRange) {
  const auto step = static_cast<int32_t>(CfgDisplayUnitsToItemDots(ctx_, 0, 1));
  ASSERT_GT(step, 1) << "a length steps by one display unit in dots";
  struct Case {
    const char *name;
    uint32_t flags;
    int32_t value;
    UINT key;
    int32_t expected;
    int events;
  } cases[] = {
      {"up by one", 0, 10, VK_UP, 11, 1},
      {"down by one", 0, 10, VK_DOWN, 9, 1},
      {"up at the maximum changes nothing", 0, 20, VK_UP, 20, 0},
      {"down at the minimum changes nothing", 0, 1, VK_DOWN, 1, 0},
      {"a length steps by a display unit", kControlLengthInDots, 10, VK_UP, 10 + step, 1},
      {"one below the maximum lands on it", kControlLengthInDots, 19, VK_UP, 20, 1},
      {"stepping switched off", 0x200000, 10, VK_UP, 10, 0},
      {"other keys do not step", 0, 10, VK_LEFT, 10, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ControlDescriptor *edit = numeric_edit(1, 20, c.flags);
    CfgWriteItemOption(ctx_, edit->item, static_cast<uint32_t>(c.value));
    drain();
    EventRecorder::events().clear();
    paints() = 0;
    SendMessageW(edit->window, WM_KEYDOWN, c.key, 0);
    drain();
    EXPECT_EQ(static_cast<int32_t>(CfgReadItemOption(ctx_, edit->item)), c.expected);
    EXPECT_EQ(value_applied_events(), c.events);
    EXPECT_EQ(paints(), c.events) << "a step asks the page to refresh";
    DestroyWindow(edit->window);
    page_.controlCount = 0;
  }
}

// A window without its control record answers 0 to everything; one whose
// page has no context behaves as the plain control.
TEST_F(SubclassInputTest, WithoutRecordOrContextTheWindowIsLeftAlone) {
  HWND bare = CreateWindowExW(0, u"EDIT", u"text", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, window_, nullptr, nullptr,
                              nullptr);
  SetWindowLongPtrW(bare, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiControlWindowProc));
  EXPECT_EQ(SendMessageW(bare, WM_GETTEXTLENGTH, 0, 0), 0);
  DestroyWindow(bare);

  ControlDescriptor *edit = text_edit(4);
  SetWindowLongPtrW(window_, DWLP_USER, 0);
  type(edit->window, u"ABCDEF");
  EXPECT_EQ(text_of(edit->window), u"ABCDEF") << "no context: no limit";
  SetWindowLongPtrW(window_, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx_));
  type(edit->window, u"G");
  EXPECT_EQ(text_of(edit->window), u"ABCDEF") << "a full edit again under its context";
}

}  // namespace
}  // namespace melv::test

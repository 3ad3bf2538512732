// The UI's message boxes: the request's checks, how the text is composed
// from the resource string, its insert and the texts around it, the
// caption, the style and the answer the user gives.
#include <gtest/gtest.h>

#include <string>

#include "ui64/pending/ui_hooks.hpp"
#include "ui64/context/ui_message_box.hpp"
#include "ui_settings_fixture.hpp"

namespace {

// One %s conversion, which a text insert fills.
constexpr uint16_t kRefusedText = 10023;  // "... %s ..."
constexpr uint16_t kLockedText = 10204;   // no insert
// Used as a caption id: the caption is taken from that string rather than from the printer name.
constexpr uint16_t kPlainPaper = 6;
// No string has this id, so the box shows with empty text.
constexpr uint16_t kMissingText = 65000;

class UiMessageBox : public melv::test::UiSettingsFixture {};

TEST_F(UiMessageBox, ARequestWithoutWhatItsInsertNeedsIsRefusedWithoutABox) {
  const uint16_t numbers[1] = {7};
  // The null request and the two partly filled ones must each be refused with 0.
  const MessageBoxRequest *const none = nullptr;
  MessageBoxRequest noKind;
  noKind.textId = kLockedText;
  // An insert with no kind is refused.
  noKind.insert = u"x";
  MessageBoxRequest noNumbers;
  noNumbers.textId = kLockedText;
  noNumbers.insertKind = kUiInsertNumbers;
  // A numbers insert with no count is refused.
  noNumbers.insert = numbers;
  for (const MessageBoxRequest *request : {none, static_cast<const MessageBoxRequest *>(&noKind), static_cast<const MessageBoxRequest *>(&noNumbers)}) {
    EXPECT_EQ(UiShowMessageBox(ctx_, request, nullptr), 0);
  }
  // The refusals record no box at all.
  EXPECT_TRUE(boxes().empty());
}

TEST_F(UiMessageBox, TheTextIsComposedFromTheStringItsInsertAndTheTextsAroundIt) {
  const uint16_t numbers[2] = {3, 4};
  const struct {
    const char *name;
    MessageBoxRequest request;
    std::u16string text;
    std::u16string caption;
  } cases[] = {
      {"plain", {kLockedText}, u"This setting is locked.", u"Kestro A"},
      {"text insert", {kRefusedText, 0, 0x30, 0, nullptr, kUiInsertText, 0, u"D:\\a.nst"},
       u"The settings file D:\\a.nst was not written for this printer and cannot be read.", u"Kestro A"},
      // A string whose conversions the insert cannot serve is shown as it is.
      {"numbers for a text", {kRefusedText, 0, 0x30, 0, nullptr, kUiInsertNumbers, 2, numbers},
       u"The settings file %s was not written for this printer and cannot be read.", u"Kestro A"},
      {"leading and trailing", {kLockedText, 0, 0x30, 0, u"First", 0, 0, nullptr, u"Last"},
       u"First\r\n\r\nThis setting is locked.\r\n\r\nLast\r\n\r\n", u"Kestro A"},
      {"caption string", {kLockedText, kPlainPaper}, u"This setting is locked.", u"Plain paper"},
      {"missing string", {kMissingText}, u"", u"Kestro A"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with no recorded boxes and no scripted answer.
    PlatUserReset();
    EXPECT_EQ(UiShowMessageBox(ctx_, &c.request, nullptr), IDOK);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(text_of(shown[0]), c.text);
    EXPECT_EQ(std::u16string(shown[0].caption), c.caption);
  }
}

TEST_F(UiMessageBox, TheShortFormsGiveTheirStyleAndTheUsersAnswer) {
  const struct {
    const char *name;
    int (*show)(SettingsContext *, uint16_t);
    // 0 leaves the box to its default answer, IDOK.
    int answer;  // scripted; 0: none
    UINT type;
    int expected;
  } cases[] = {
      {"ok", [](SettingsContext *c, uint16_t id) { return UiMessageBoxOk(c, nullptr, id); }, 0, 0x30, IDOK},
      {"ok/cancel, cancelled",
       [](SettingsContext *c, uint16_t id) { return UiMessageBoxOkCancel(c, nullptr, id); }, IDCANCEL, 0x31,
       IDCANCEL},
      {"ok/cancel, default", [](SettingsContext *c, uint16_t id) { return UiMessageBoxOkCancel(c, nullptr, id); },
       0, 0x31, IDOK},
      {"styled", [](SettingsContext *c, uint16_t id) { return UiMessageBoxStyled(c, nullptr, id, 0x10, 1); },
       IDCANCEL, 0x11, IDCANCEL},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlatUserReset();
    // The scripted answer is what the box returns; without one, OK/Cancel still answers IDOK.
    if (c.answer) PlatUserAnswer(c.answer);
    EXPECT_EQ(c.show(ctx_, kLockedText), c.expected);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, c.type);
    EXPECT_EQ(text_of(shown[0]), u"This setting is locked.");
  }
}

TEST(UiHooksTable, TheSubDialogIsNotConfirmedUntilASlotIsSet) {
  // Before any hooks are installed, the sub-dialog call answers 0.
  EXPECT_EQ(UiRunSubDialog(nullptr, kSubDialogSingle, kPrinterOptionPage, nullptr), 0);
  UiHooks hooks{};
  // The slot returns IDOK only for this kind and page, so success shows that both arrived
  // unchanged.
  hooks.runSubDialog = [](SettingsContext *, uint16_t kind, uint16_t page, HWND) {
    return kind == kSubDialogSingle && page == kPrinterOptionPage ? IDOK : 0;
  };
  UiSetHooks(&hooks);
  EXPECT_EQ(UiRunSubDialog(nullptr, kSubDialogSingle, kPrinterOptionPage, nullptr), IDOK);
  // Setting null hooks clears the table again, so the call goes back to answering 0 and later
  // tests see no slot.
  UiSetHooks(nullptr);
  EXPECT_EQ(UiRunSubDialog(nullptr, kSubDialogSingle, kPrinterOptionPage, nullptr), 0);
}

}  // namespace

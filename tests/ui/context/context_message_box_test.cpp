// The UI's message boxes: the request's checks, how the text is composed
// from the resource string, its insert and the texts around it, the
// caption, the style and the answer the user gives.
#include <gtest/gtest.h>

#include <string>

#include "core/dialog_ids.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/context/ui_message_box.hpp"
#include "companions.hpp"
#include "core/driver_folder.hpp"
#include "plat/dialog.h"
#include "plat/memory.h"
#include "ui_settings_fixture.hpp"

namespace {
namespace context_message_box_test {

// Its string has one %s conversion, which a text insert fills.
constexpr uint16_t kRefusedText = 10023;  // "... %s ..."
constexpr uint16_t kLockedText = 10204;   // no insert
// Used as a caption id, so a string id is also what names the box.
constexpr uint16_t kPlainPaper = 6;
// An id with no string in the resource library: the box still shows, with empty text.
constexpr uint16_t kMissingText = 65000;

class UiMessageBox : public melv::test::UiSettingsFixture {};

TEST_F(UiMessageBox, ARequestWithoutWhatItsInsertNeedsIsRefusedWithoutABox) {
  const uint16_t numbers[1] = {7};
  // The null request, noKind (an insert but no kind) and noNumbers (numbers but no count) must
  // each give 0 and show nothing.
  const MessageBoxRequest *const none = nullptr;
  MessageBoxRequest noKind;
  noKind.textId = kLockedText;
  noKind.insert = u"x";
  MessageBoxRequest noNumbers;
  noNumbers.textId = kLockedText;
  noNumbers.insertKind = kUiInsertNumbers;
  noNumbers.insert = numbers;
  // The casts give the initializer list one element type, so the null pointer and the two
  // addresses can share a loop.
  for (const MessageBoxRequest *request : {none, static_cast<const MessageBoxRequest *>(&noKind), static_cast<const MessageBoxRequest *>(&noNumbers)}) {
    EXPECT_EQ(UiShowMessageBox(ctx_, request, nullptr), 0);
  }
  // No box may be recorded for any of the three, so the refusal happens before anything is shown.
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
    // Clears the recorded boxes and any scripted answer, so each case sees exactly its own single
    // box.
    PlatUserReset();
    // With no scripted answer the platform's box answers IDOK.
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
    // 0 leaves the box unscripted, so it returns its default, IDOK.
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
    // The answer is scripted before the call, because the box returns as soon as it is shown.
    if (c.answer) PlatUserAnswer(c.answer);
    EXPECT_EQ(c.show(ctx_, kLockedText), c.expected);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, c.type);
    // Every short form shows the same string, so only the style and the answer differ between
    // cases.
    EXPECT_EQ(text_of(shown[0]), u"This setting is locked.");
  }
}

// The same boxes over the tests' own formats.
class UiMessageBoxFormats : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    // Puts the test strings module at the context's resource library path, so ids 60001 and above
    // resolve to the tests' own format strings.
    melv::test::install_module(CfgGetResourceDllPath(ctx_), MELV_UI_TEST_STRINGS);
  }
};

TEST_F(UiMessageBoxFormats, EachConversionTakesTheNextInsertTheRequestCarriesAndNoMore) {
  const uint16_t numbers[9] = {7, 8, 9, 10, 11, 12, 13, 14, 15};
  const uint16_t wide[1] = {0xFFFF};
  const struct {
    const char *name;
    MessageBoxRequest request;
    std::u16string text;
  } cases[] = {
      {"two numbers", {60001, 0, 0x30, 0, nullptr, kUiInsertNumbers, 2, numbers}, u"First 7, second 8."},
      {"count 9: the first only", {60001, 0, 0x30, 0, nullptr, kUiInsertNumbers, 9, numbers}, u"First 7, second ."},
      {"zero-extended", {60001, 0, 0x30, 0, nullptr, kUiInsertNumbers, 1, wide}, u"First 65535, second ."},
      {"one text for two", {60002, 0, 0x30, 0, nullptr, kUiInsertText, 0, u"x"}, u"x and "},
      {"no insert: as it is", {60002}, u"%s and %s"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlatUserReset();
    EXPECT_EQ(UiShowMessageBox(ctx_, &c.request, nullptr), IDOK);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(text_of(shown[0]), c.text);
  }
}

TEST_F(UiMessageBoxFormats, ANamedCaptionIsTakenEvenWhenEmptyAndANullOwnerIsTheActiveWindow) {
  HWND active = CreateWindowExW(0, u"STATIC", u"front", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(active, nullptr);
  // Makes this window the active one, which the simple form should pick up as the owner when it is
  // given none.
  SetActiveWindow(active);
  MessageBoxRequest request;
  request.textId = 60003;
  // A named caption id is used even when it resolves to nothing; the printer name is only the
  // fallback for id 0.
  request.captionId = 60999;  // no such string: an empty caption, not the printer name
  EXPECT_EQ(UiShowMessageBox(ctx_, &request, nullptr), IDOK);
  // The simple form with OK/Cancel buttons: the printer name as caption, the active window as
  // owner and style 0x31.
  EXPECT_EQ(UiMessageBoxSimple(ctx_, nullptr, 60003, kUiButtonsOkCancel), IDOK);
  const auto shown = boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(std::u16string(shown[0].caption), u"");
  EXPECT_EQ(shown[0].owner, nullptr);  // the full form takes the owner as given
  EXPECT_EQ(std::u16string(shown[1].caption), u"Kestro A");
  EXPECT_EQ(shown[1].owner, active);
  EXPECT_EQ(shown[1].type, 0x31u);
  DestroyWindow(active);
}

TEST_F(UiMessageBox, TheSystemErrorBoxShowsTheSystemsTextUnderThePrinterName) {
  char16_t *expected = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text into expected, which is why
  // it is freed with LocalFree at the end.
  ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPWSTR>(&expected), 0, nullptr),
            0u);
  // The return is 1 whether a box is shown or not, so only the record of boxes tells the two cases
  // apart.
  EXPECT_EQ(UiShowSystemErrorBox(ctx_, ERROR_ACCESS_DENIED, nullptr), 1);
  // A code the system has no text for shows nothing.
  EXPECT_EQ(UiShowSystemErrorBox(ctx_, 0x7FFFFFF0u, nullptr), 1);
  const auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(text_of(shown[0]), std::u16string(expected));
  EXPECT_EQ(std::u16string(shown[0].caption), u"Kestro A");
  // The system error box uses only the warning icon, with no extra buttons bits.
  EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_ICONWARNING));
  LocalFree(expected);
}

TEST(UiHooksTable, TheSubDialogIsNotConfirmedUntilASlotIsSet) {
  // With no hooks installed the call returns 0, not IDOK.
  EXPECT_EQ(UiRunSubDialog(nullptr, kSubDialogSingle, PageId::MVX_IDD_DIALOG_OPTION, nullptr), 0);
  UiHooks hooks{};
  // The slot confirms only this kind and page, so the IDOK below proves that the arguments reached
  // it unchanged.
  hooks.runSubDialog = [](SettingsContext *, uint16_t kind, PageId page, HWND) {
    return kind == kSubDialogSingle && page == PageId::MVX_IDD_DIALOG_OPTION ? IDOK : 0;
  };
  UiSetHooks(&hooks);
  EXPECT_EQ(UiRunSubDialog(nullptr, kSubDialogSingle, PageId::MVX_IDD_DIALOG_OPTION, nullptr), IDOK);
  // Clearing the hooks restores the 0 answer, and it leaves no slot set for the tests that follow.
  UiSetHooks(nullptr);
  EXPECT_EQ(UiRunSubDialog(nullptr, kSubDialogSingle, PageId::MVX_IDD_DIALOG_OPTION, nullptr), 0);
}

}  // namespace context_message_box_test
}  // namespace

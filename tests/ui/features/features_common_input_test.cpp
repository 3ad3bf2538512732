// What the common pages' edit fields take: typed characters and pasted
// clipboard texts through the module's control callback, and the paste
// judgement over clipboard blocks that end without a terminator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "fresh_root.hpp"
#include "plat/dialog.h"
#include "plat/memory.h"
#include "plat/window.h"
#include "ui64/features/common/common_input.hpp"
#include "ui64/features/common/common_module.hpp"

namespace melv::test {
namespace {

// The cases below send each control under one of these pages. The page decides the rule, as the
// user id judged on kInit shows: there only its first 8 bytes count.
constexpr PageId kInit = PageId::MVX_IDD_DIALOG_INIT, kPrintType = PageId::MVX_IDD_DIALOG_PRINTTYPE,
                 kAdvanced = PageId::MVX_IDD_ADVANCED, kAuthPassword = PageId::MVX_IDD_DIALOG_ATPASSWORD_INPUT,
                 kNetworkKey = PageId::MVX_IDD_DIALOG_NETWORK_KEY_INPUT,
                 kAuthentication = PageId::MVX_IDD_DIALOG_AUTHENTICATION, kDiskLimit = PageId::MVX_IDD_DIALOG_DISKLIMIT;

// Puts bytes of the ANSI code page on the clipboard as CF_TEXT.
void SetClipboardText(const std::string &text) {
  // A failed assertion here returns from this helper only, not from the calling test.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // One byte more than the text, so the terminating zero is copied too. For example, "ab-12" makes
  // a 6-byte block.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  // The block is unlocked before it is handed over. Once SetClipboardData succeeds, the clipboard
  // owns the handle, so the helper never frees it.
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
}

// Builds throwaway page and control descriptors that hold only their ids, and calls the module's
// control callback with a null context. The answer therefore rests only on the page, the control,
// the message and its first parameter. The cases read 1 as swallowed and 0 as passed on.
intptr_t Send(PageId pageId, ControlId controlId, uint32_t message, uintptr_t first = 0) {
  PageDescriptor page{};
  page.id = pageId;
  ControlDescriptor control{};
  control.id = controlId;
  return PgCommonOnControl(nullptr, &page, &control, message, first, 0, nullptr);
}

class CommonInputTest : public ::testing::Test {
 protected:
  // Tests may write an ANSI code page into the platform ini. Emptying it after each test puts the
  // next one back on the default code page, which the single-byte expectations further down rely
  // on.
  void TearDown() override { write_platform_ini(""); }
};

// The module reads the clipboard when WM_PASTE arrives, so each case fills it first. "abcd1234-;!"
// passes because only its first 8 bytes are judged, while "abcd 234" is refused for the space
// within them.
TEST_F(CommonInputTest, PastesAreJudgedPerField) {
  struct Case {
    const char *name;
    PageId page;
    ControlId control;
    std::string clipboard;
    intptr_t swallowed;
  };
  const std::vector<Case> cases = {
      {"user id with a hyphen", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID, "ab-12", 1},
      {"user id of four letters and digits", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID, "aB3z", 0},
      {"user id judged on its first 8 bytes", kInit, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID, "abcd1234-;!", 0},
      {"user id with a space in its first 8 bytes", kInit, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID, "abcd 234", 1},
      {"print-type password", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD, "abc", 1},
      {"stored password", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_STORED, "", 1},
      {"authentication password", kAuthentication, ControlId::MVX_IDC_AUTHENTICATION_EDIT_PASSWORD, "abc", 1},
      {"network key on the advanced page", kAdvanced, ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY, "key", 1},
      {"disk limit", kDiskLimit, ControlId::MVX_IDC_DISKLIMIT_EDIT_LIMIT, "100", 1},
      {"network key entry dialog", kNetworkKey, ControlId::MVX_IDC_NETWORK_KEY_EDIT_KEY, "any\x01text", 0},
      {"authentication password entry dialog", kAuthPassword, ControlId::MVX_IDC_ATPASSWORD_EDIT_PASSWORD, "a\"b", 0},
      {"owner name with a double quote", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER, "ab\"c", 1},
      {"owner name double quote past 16 bytes", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER,
       "0123456789abcdef\"", 0},
      {"job-merge name double quote within 65 bytes", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME,
       std::string(64, 'x') + "\"", 1},
      {"document name double quote past 17 bytes", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_DOCUMENT,
       std::string(17, 'x') + "\"", 0},
      {"document name without a quote", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME_SAVE, "report", 0},
      {"user name with a colon", kAuthentication, ControlId::MVX_IDC_AUTHENTICATION_EDIT_USERNAME, "ab:c", 1},
      {"user name with a control character", kAuthentication, ControlId::MVX_IDC_AUTHENTICATION_EDIT_USERNAME, "ab\tc",
       1},
      {"plain user name", kAuthentication, ControlId::MVX_IDC_AUTHENTICATION_EDIT_USERNAME, "user.name", 0},
      {"user name's refused byte past 128 bytes", kAuthentication, ControlId::MVX_IDC_AUTHENTICATION_EDIT_USERNAME,
       std::string(128, 'u') + ":", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetClipboardText(c.clipboard);
    EXPECT_EQ(Send(c.page, c.control, WM_PASTE), c.swallowed);
  }
}

TEST_F(CommonInputTest, PastesGoThroughWhenTheClipboardCannotBeRead) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  // An empty clipboard has no text to judge, so the paste goes through.
  EXPECT_EQ(Send(kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID, WM_PASTE), 0);
  // Another owner holds the clipboard open.
  SetClipboardText("a-b");
  // This open keeps the clipboard busy, so the module cannot open it. Even the refused "a-b" then
  // passes.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(Send(kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID, WM_PASTE), 0);
  CloseClipboard();
  // Once the clipboard is closed, the same "a-b" is read and swallowed, so the pass just before
  // came from the busy clipboard, not from the text.
  EXPECT_EQ(Send(kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID, WM_PASTE), 1);
}

TEST_F(CommonInputTest, DoubleBytePairsHideTheirTrailByte) {
  // 0x81 leads a pair in code page 932 and its trail may be any byte.
  struct Case {
    const char *name;
    const char *codePage;
    ControlId control;
    std::string clipboard;
    intptr_t swallowed;
  };
  const std::vector<Case> cases = {
      {"pair without a quote in 932", "932", ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER,
       "\x81\x40"
       "abc",
       0},
      {"quote after a full pair in 932", "932", ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER, "\x81\x40\"", 1},
      {"pair and quote in a job-merge name", "932", ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME, "\x88\x9f\"", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets its code page before filling the clipboard and sending the paste.
    write_platform_ini(std::string("[system]\nansi_code_page = ") + c.codePage + "\n");
    SetClipboardText(c.clipboard);
    EXPECT_EQ(Send(kPrintType, c.control, WM_PASTE), c.swallowed);
  }
  write_platform_ini("[system]\nansi_code_page = 932\n");
  // The pair 0x81 0x40 is refused in a user name as a whole, whatever its trail byte is.
  SetClipboardText("ab\x81\x40");
  EXPECT_EQ(Send(kAuthentication, ControlId::MVX_IDC_AUTHENTICATION_EDIT_USERNAME, WM_PASTE), 1)
      << "a user name takes no double-byte character";
}

// For WM_CHAR the first parameter is the character code. For example, the network key takes 'k'
// and backspace (8) but swallows tab and 0xE9.
TEST_F(CommonInputTest, TypedCharactersArePerField) {
  struct Case {
    const char *name;
    PageId page;
    ControlId control;
    uint32_t character;
    intptr_t swallowed;
  };
  const std::vector<Case> cases = {
      {"network key: printable", kAdvanced, ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY, 'k', 0},
      {"network key: backspace", kAdvanced, ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY, 8, 0},
      {"network key: tab", kAdvanced, ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY, '\t', 1},
      {"network key: past ASCII", kAdvanced, ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY, 0xE9, 1},
      {"key entry: delete character", kNetworkKey, ControlId::MVX_IDC_NETWORK_KEY_EDIT_KEY, 127, 1},
      {"user name: colon", kAuthentication, ControlId::MVX_IDC_AUTHENTICATION_EDIT_USERNAME, ':', 1},
      {"user name: letter", kAuthentication, ControlId::MVX_IDC_AUTHENTICATION_EDIT_USERNAME, 'u', 0},
      {"password: double quote", kAuthentication, ControlId::MVX_IDC_AUTHENTICATION_EDIT_PASSWORD, '"', 0},
      {"password: control character", kAuthPassword, ControlId::MVX_IDC_ATPASSWORD_EDIT_PASSWORD, 1, 1},
      {"owner name: double quote", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER, '"', 1},
      {"job-merge name: double quote", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME, '"', 1},
      {"job-merge name: colon", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME, ':', 0},
      {"print-type password: anything", kPrintType, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD, '"', 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Send(c.page, c.control, WM_CHAR, c.character), c.swallowed);
  }
  // A control id that no filter knows gets 0, so even a double quote goes through.
  EXPECT_EQ(Send(kPrintType, ControlId{9999}, WM_CHAR, '"'), 0) << "a field without a filter";
}

// The clipboard block may end without a terminator; nothing past it is read.
TEST_F(CommonInputTest, PasteJudgementStaysWithinTheBlock) {
  // Calls PgPasteRefused directly with the block, its size and the byte limit of the field.
  struct Case {
    const char *name;
    PasteRule rule;
    std::vector<uint8_t> block;
    size_t limit;
    bool refused;
  };
  // Judging stops at the first zero, at the block's end or at the limit, whichever comes first.
  // {'a','b','-'} with limit 2 checks only 'a' and 'b', so it passes.
  const std::vector<Case> cases = {
      {"unterminated letters", PasteRule::AsciiAlnum, {'a', 'b', 'c'}, 8, false},
      {"refused byte before the terminator", PasteRule::AsciiAlnum, {'a', '-', 0}, 8, true},
      {"refused byte after the terminator", PasteRule::AsciiAlnum, {'a', 0, '-'}, 8, false},
      {"refused byte past the limit", PasteRule::AsciiAlnum, {'a', 'b', '-'}, 2, false},
      {"unterminated quote", PasteRule::NoQuote, {'x', '"'}, 16, true},
      {"empty block", PasteRule::NameSingleByte, {}, 128, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A block of exactly its bytes, so a read past it shows under the sanitizer.
    auto *block = new uint8_t[c.block.size() + (c.block.empty() ? 1 : 0)];
    if (!c.block.empty()) std::memcpy(block, c.block.data(), c.block.size());
    EXPECT_EQ(PgPasteRefused(c.rule, block, c.block.size(), c.limit), c.refused);
    delete[] block;
  }
  const uint8_t quoteTrail[] = {'a', 0x81, '"', 'b'};
  // Without a double-byte code page, 0x81 is a single byte, so the quote after it is judged and
  // refused.
  EXPECT_TRUE(PgPasteRefused(PasteRule::NoQuote, quoteTrail, sizeof quoteTrail, 16)) << "no pairs in 1252";
  write_platform_ini("[system]\nansi_code_page = 932\n");
  // In 932, 0x81 leads a pair and takes the quote as its trail byte, so no quote is seen; 'b' is
  // then judged on its own.
  EXPECT_FALSE(PgPasteRefused(PasteRule::NoQuote, quoteTrail, sizeof quoteTrail, 16)) << "a pair's trail is no quote";
  const uint8_t leadBeforeEnd[] = {'x', 0x81, 0, '"'};  // the terminator is no trail byte
  // The zero ends the text even right after a lead byte, so the quote past it is never read.
  EXPECT_FALSE(PgPasteRefused(PasteRule::NoQuote, leadBeforeEnd, sizeof leadBeforeEnd, 16));
  const uint8_t lead[] = {'x', 0x81};  // a lead byte whose trail lies past the block
  // The lead byte is the block's last, and its trail would lie past the block; nothing more is
  // read and the paste is not refused.
  EXPECT_FALSE(PgPasteRefused(PasteRule::NoQuote, lead, sizeof lead, 16));
}

}  // namespace
}  // namespace melv::test

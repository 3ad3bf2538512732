// What the common pages' edit fields take: typed characters and pasted
// clipboard texts through the module's control callback, and the paste
// judgement over clipboard blocks that end without a terminator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fresh_root.hpp"
#include "plat/dialog.h"
#include "plat/memory.h"
#include "plat/window.h"
#include "ui64/features/common/common_input.hpp"
#include "ui64/features/common/common_module.hpp"

namespace melv::test {
namespace {

constexpr uint16_t kInit = 1010, kPrintType = 1019, kAdvanced = 4019, kAuthPassword = 4020, kNetworkKey = 4021,
                   kAuthentication = 4022, kDiskLimit = 4029;

// Puts bytes of the ANSI code page on the clipboard as CF_TEXT.
void SetClipboardText(const std::string &text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
}

intptr_t Send(uint16_t pageId, uint16_t controlId, uint32_t message, uintptr_t first = 0) {
  PageDescriptor page{};
  page.id = pageId;
  ControlDescriptor control{};
  control.id = controlId;
  return PgCommonOnControl(nullptr, &page, &control, message, first, 0, nullptr);
}

class CommonInputTest : public ::testing::Test {
 protected:
  void TearDown() override { write_platform_ini(""); }
};

TEST_F(CommonInputTest, PastesAreJudgedPerField) {
  struct Case {
    const char *name;
    uint16_t page, control;
    std::string clipboard;
    intptr_t swallowed;
  };
  const std::vector<Case> cases = {
      {"user id with a hyphen", kPrintType, 2241, "ab-12", 1},
      {"user id of four letters and digits", kPrintType, 2241, "aB3z", 0},
      {"user id judged on its first 8 bytes", kInit, 2241, "abcd1234-;!", 0},
      {"user id with a space in its first 8 bytes", kInit, 2241, "abcd 234", 1},
      {"print-type password", kPrintType, 2245, "abc", 1},
      {"stored password", kPrintType, 3108, "", 1},
      {"authentication password", kAuthentication, 3006, "abc", 1},
      {"network key on the advanced page", kAdvanced, 2988, "key", 1},
      {"disk limit", kDiskLimit, 3110, "100", 1},
      {"network key entry dialog", kNetworkKey, 2999, "any\x01text", 0},
      {"authentication password entry dialog", kAuthPassword, 2996, "a\"b", 0},
      {"owner name with a double quote", kPrintType, 2423, "ab\"c", 1},
      {"owner name double quote past 16 bytes", kPrintType, 2423, "0123456789abcdef\"", 0},
      {"job-merge name double quote within 65 bytes", kPrintType, 2243, std::string(64, 'x') + "\"", 1},
      {"document name double quote past 17 bytes", kPrintType, 2532, std::string(17, 'x') + "\"", 0},
      {"document name without a quote", kPrintType, 3107, "report", 0},
      {"user name with a colon", kAuthentication, 3003, "ab:c", 1},
      {"user name with a control character", kAuthentication, 3003, "ab\tc", 1},
      {"plain user name", kAuthentication, 3003, "user.name", 0},
      {"user name's refused byte past 128 bytes", kAuthentication, 3003, std::string(128, 'u') + ":", 0},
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
  EXPECT_EQ(Send(kPrintType, 2241, WM_PASTE), 0);
  // Another owner holds the clipboard open.
  SetClipboardText("a-b");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(Send(kPrintType, 2241, WM_PASTE), 0);
  CloseClipboard();
  EXPECT_EQ(Send(kPrintType, 2241, WM_PASTE), 1);
}

TEST_F(CommonInputTest, DoubleBytePairsHideTheirTrailByte) {
  // 0x81 leads a pair in code page 932 and its trail may be any byte.
  struct Case {
    const char *name;
    const char *codePage;
    uint16_t control;
    std::string clipboard;
    intptr_t swallowed;
  };
  const std::vector<Case> cases = {
      {"pair without a quote in 932", "932", 2423, "\x81\x40" "abc", 0},
      {"quote after a full pair in 932", "932", 2423, "\x81\x40\"", 1},
      {"pair and quote in a job-merge name", "932", 2243, "\x88\x9f\"", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write_platform_ini(std::string("[system]\nansi_code_page = ") + c.codePage + "\n");
    SetClipboardText(c.clipboard);
    EXPECT_EQ(Send(kPrintType, c.control, WM_PASTE), c.swallowed);
  }
  write_platform_ini("[system]\nansi_code_page = 932\n");
  SetClipboardText("ab\x81\x40");
  EXPECT_EQ(Send(kAuthentication, 3003, WM_PASTE), 1) << "a user name takes no double-byte character";
}

TEST_F(CommonInputTest, TypedCharactersArePerField) {
  struct Case {
    const char *name;
    uint16_t page, control;
    uint32_t character;
    intptr_t swallowed;
  };
  const std::vector<Case> cases = {
      {"network key: printable", kAdvanced, 2988, 'k', 0},
      {"network key: backspace", kAdvanced, 2988, 8, 0},
      {"network key: tab", kAdvanced, 2988, '\t', 1},
      {"network key: past ASCII", kAdvanced, 2988, 0xE9, 1},
      {"key entry: delete character", kNetworkKey, 2999, 127, 1},
      {"user name: colon", kAuthentication, 3003, ':', 1},
      {"user name: letter", kAuthentication, 3003, 'u', 0},
      {"password: double quote", kAuthentication, 3006, '"', 0},
      {"password: control character", kAuthPassword, 2996, 1, 1},
      {"owner name: double quote", kPrintType, 2423, '"', 1},
      {"job-merge name: double quote", kPrintType, 2243, '"', 1},
      {"job-merge name: colon", kPrintType, 2243, ':', 0},
      {"print-type password: anything", kPrintType, 2245, '"', 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Send(c.page, c.control, WM_CHAR, c.character), c.swallowed);
  }
  EXPECT_EQ(Send(kPrintType, 9999, WM_CHAR, '"'), 0) << "a field without a filter";
}

// The clipboard block may end without a terminator; nothing past it is read.
TEST_F(CommonInputTest, PasteJudgementStaysWithinTheBlock) {
  struct Case {
    const char *name;
    PasteRule rule;
    std::vector<uint8_t> block;
    size_t limit;
    bool refused;
  };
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
  EXPECT_TRUE(PgPasteRefused(PasteRule::NoQuote, quoteTrail, sizeof quoteTrail, 16)) << "no pairs in 1252";
  write_platform_ini("[system]\nansi_code_page = 932\n");
  EXPECT_FALSE(PgPasteRefused(PasteRule::NoQuote, quoteTrail, sizeof quoteTrail, 16)) << "a pair's trail is no quote";
  const uint8_t leadBeforeEnd[] = {'x', 0x81, 0, '"'};  // the terminator is no trail byte
  EXPECT_FALSE(PgPasteRefused(PasteRule::NoQuote, leadBeforeEnd, sizeof leadBeforeEnd, 16));
  const uint8_t lead[] = {'x', 0x81};  // a lead byte whose trail lies past the block
  EXPECT_FALSE(PgPasteRefused(PasteRule::NoQuote, lead, sizeof lead, 16));
}

}  // namespace
}  // namespace melv::test

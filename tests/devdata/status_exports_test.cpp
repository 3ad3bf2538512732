// The status-text, device-name and help-file exports as a status monitor
// calls them: info trees of the monitor's own records, texts in code page
// 932 after PatSetLocale("JP").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code_page.hpp"
#include "devdata/devdata.h"
#include "plat/errors.h"
#include "plat/memory.h"
#include "plat/testing.h"
#include "plat/text.h"
#include "child_process.hpp"
#include "record_owner.hpp"

namespace {

using devdata_test::cp932;
using devdata_test::OwnedRecord;
using devdata_test::add_status;
using devdata_test::InfoTree;

// Every test here first selects "JP". Its texts are therefore compared as code page 932 bytes,
// through cp932() of the UTF-8 expectations.
class DevdataStatusExports : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PatSetLocale("JP")); }
};

TEST_F(DevdataStatusExports, TextsOfTheMostImportantStatuses) {
  // Each case gives the statuses to put in the tree as code and detail pairs, the no-response
  // flag, the text kind (1 short, 2 long in these cases) and the expected text in UTF-8.
  const struct {
    const char *name;
    uint32_t type;
    std::vector<std::pair<int32_t, const char *>> statuses;
    bool no_response;
    uint8_t kind;
    std::string expected;
  } cases[] = {
      {"toner, short", 1, {{10001, ""}, {40010, ""}}, false, 1, "ﾄﾅｰなし"},
      {"toner, long", 1, {{10001, ""}, {40010, ""}}, false, 2,
       "ﾄﾅｰがなくなりました。\n下記の個所を開けて、ﾄﾅｰを補給してください。\n前ｶﾊﾞｰ"},
      {"two trays", 1, {{41202, ""}, {41302, ""}}, false, 2,
       "用紙がありません。\n下記の個所の用紙給紙ﾄﾚｲに用紙を補給してください。\nﾄﾚｲ1・ﾄﾚｲ2"},
      {"service call", 1, {{40800, "ERR SC541"}}, false, 2,
       "電源を一度切ってから入れ直してください。\n再度ｴﾗｰが発生したときには、お手数ですがｻｰﾋﾞｽにご連絡ください。\nSC541"},
      {"second view", 0x80000001u, {{10006, ""}}, false, 2, "ﾄﾅｰがもうすぐなくなります。\nﾄﾅｰをご用意ください。"},
      {"a pattern priority loses", 1, {{41102, ""}, {41300, ""}}, false, 2,
       "用紙給紙ﾄﾚｲがありません。または、正しくｾｯﾄされていません。\n下記の個所を確認してください。\nﾄﾚｲ2"},
      {"one jam, two places", 1, {{42000, ""}}, false, 2,
       "用紙がつまっています。\n下記の個所のｶﾊﾞｰを開けて、用紙を取り除いてください。\n給紙ﾄﾚｲ・前ｶﾊﾞｰ"},
      {"no response", 1, {}, true, 2, "機器からの応答がありません。\n電源ｺｰﾄﾞ／ｹｰﾌﾞﾙ／電源などを確認してください。"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    InfoTree tree;
    for (const auto &[code, detail] : c.statuses) add_status(tree.base, code, detail);
    tree.base->bNoResponse = c.no_response;
    char text[512];
    uint32_t size = sizeof text;
    // The 5 set here shows that a successful call resets the last error to 0 rather than leaving
    // it.
    SetLastError(5);
    EXPECT_EQ(PatGetStatusString(c.type, tree.node(), 3, c.kind, text, &size), 1);
    EXPECT_EQ(GetLastError(), 0u);
    const std::string expected = cp932(c.expected);
    EXPECT_EQ(std::string(text), expected);
    // On success the size comes back as the bytes written plus the terminating NUL. A 7-byte text
    // reports 8.
    EXPECT_EQ(size, expected.size() + 1);
  }
}

TEST_F(DevdataStatusExports, StatusStringSizesAndErrors) {
  InfoTree toner;
  add_status(toner.base, 40010);
  const std::string expected = cp932("ﾄﾅｰなし");
  const auto needed = static_cast<uint32_t>(expected.size() + 1);
  char text[64];
  // These cases show the size protocol. A null buffer, with or without a size, and a buffer one
  // byte short all fail with 122 and report the needed size (text plus NUL). Only an exact fit
  // succeeds.
  const struct {
    const char *name;
    char *buffer;
    uint32_t size;
    uint32_t error;
    uint32_t size_after;
  } cases[] = {
      {"null buffer, size 0", nullptr, 0, 122, needed},
      {"null buffer with a size", nullptr, 64, 122, needed},
      {"one byte short", text, needed - 1, 122, needed},
      {"exactly", text, needed, 0, needed},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // "kept" is restored before each case, so a failing call that touched the buffer would show.
    std::strcpy(text, "kept");
    uint32_t size = c.size;
    EXPECT_EQ(PatGetStatusString(1, toner.node(), 3, 1, c.buffer, &size), c.error == 0 ? 1 : 0);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(size, c.size_after);
    EXPECT_EQ(std::string(text), c.error == 0 ? expected : "kept");
  }

  // Failures leave the caller's buffer and size alone.
  InfoTree empty, config(1);
  // Each failure leaves both size and buffer as passed. Kind 3 and an empty tree give
  // PAT_ERROR_MISSING. Type 0x8000, which has no priority table, gives ERROR_NOT_ENOUGH_MEMORY in
  // either view.
  const struct {
    const char *name;
    uint32_t type;
    const QueryInfo *tree;
    uint8_t kind;
    uint32_t error;
  } failures[] = {
      {"no status at all", 1, empty.node(), 2, PAT_ERROR_MISSING},
      {"text kind 3", 1, toner.node(), 3, PAT_ERROR_MISSING},
      {"a type without priorities", 0x8000, config.node(), 1, ERROR_NOT_ENOUGH_MEMORY},
      {"class 0x8000 in the second view", 0x80008000u, config.node(), 1, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const auto &f : failures) {
    SCOPED_TRACE(f.name);
    std::strcpy(text, "kept");
    uint32_t size = sizeof text;
    EXPECT_EQ(PatGetStatusString(f.type, f.tree, 3, f.kind, text, &size), 0);
    EXPECT_EQ(GetLastError(), f.error);
    EXPECT_EQ(size, sizeof text);
    EXPECT_STREQ(text, "kept");
  }
}

// Every allocation of the choice fails in turn: 8, nothing kept, nothing
// leaked; then the call goes through.
TEST_F(DevdataStatusExports, StatusStringSurvivesEveryFailedAllocation) {
  InfoTree tree;
  // Of these two statuses the jam 42000 is the one chosen, as the expected long text below shows.
  add_status(tree.base, 42000);
  add_status(tree.base, 40010);
  // The count of live blocks before the loop is the baseline each round must return to.
  const LONG live = PlatTestLiveBlocks();
  // Round n makes the nth allocation fail, until a round succeeds. Each failing round must return
  // 8, keep "kept" and leak no block. The bound of 100 stops the loop if the call never succeeds.
  for (LONG n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 100);
    char text[512] = "kept";
    uint32_t size = sizeof text;
    PlatTestFailAllocation(n, FALSE);
    const int32_t result = PatGetStatusString(1, tree.node(), 3, 2, text, &size);
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(PlatTestLiveBlocks(), live);
    if (result == 1) {
      EXPECT_EQ(std::string(text),
                cp932("用紙がつまっています。\n下記の個所のｶﾊﾞｰを開けて、用紙を取り除いてください。\n給紙ﾄﾚｲ・前ｶﾊﾞｰ"));
      // Success only from round 2 on proves the call needs at least one allocation, so at least
      // one failure path was exercised.
      EXPECT_GT(n, 1);
      break;
    }
    EXPECT_EQ(GetLastError(), 8u);
    EXPECT_STREQ(text, "kept");
  }
}

TEST_F(DevdataStatusExports, DeviceNames) {
  // For kind 3 the key is an option code carried in the pointer itself, not a string.
  const auto option = [](uintptr_t code) { return reinterpret_cast<const void *>(code); };
  // Kinds 1 and 2 look up trays and bins by English name with tag 0x97. Kind 3 looks up option
  // codes with tag 0x96. A wrong tag or an unknown name gives 87, while an unknown option code
  // gives PAT_ERROR_MISSING. A code with bits above 32 is not cut down to 994 but reported
  // missing.
  const struct {
    const char *name;
    uint32_t kind;
    const void *key;
    uint8_t tag;
    uint32_t error;
    std::string expected;
  } cases[] = {
      {"tray", 1, "Tray 2", 0x97, 0, "ﾄﾚｲ2"},
      {"bypass tray", 1, "Bypass Tray", 0x97, 0, "手差しﾄﾚｲ"},
      {"bin", 2, "Standard Tray", 0x97, 0, "本体ﾄﾚｲ"},
      {"option", 3, option(994), 0x96, 0, "両面ﾕﾆｯﾄ"},
      {"wireless option", 3, option(999), 0x96, 0, "IEEE 802.11b(無線LAN)"},
      {"unknown tray", 1, "Tray 9", 0x97, 87, ""},
      {"a tray asked as a bin", 2, "Tray 1", 0x97, 87, ""},
      {"unknown option", 3, option(996), 0x96, PAT_ERROR_MISSING, ""},
      {"an option code beyond 32 bits", 3, option(uintptr_t{0x100000000} + 994), 0x96, PAT_ERROR_MISSING, ""},
      {"wrong tag for a tray", 1, "Tray 1", 0x96, 87, ""},
      {"wrong tag for an option", 3, option(994), 0x97, 87, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    char text[256] = "kept";
    uint32_t size = sizeof text;
    SetLastError(5);
    EXPECT_EQ(PatGetDeviceName(c.kind, c.key, c.tag, text, &size), c.error == 0 ? 1 : 0);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(std::string(text), c.error == 0 ? cp932(c.expected) : "kept");
    // On failure the size stays as passed; on success it is the cp932 length plus the NUL.
    EXPECT_EQ(size, c.error == 0 ? cp932(c.expected).size() + 1 : sizeof text);
  }
  // The size protocol, and a null buffer that claims room.
  const auto needed = static_cast<uint32_t>(cp932("ﾄﾚｲ1").size() + 1);
  // With a null buffer and size 0 the call reports the 5 bytes "ﾄﾚｲ1" needs: three one-byte
  // half-width katakana, "1" and the NUL.
  uint32_t size = 0;
  EXPECT_EQ(PatGetDeviceName(1, "Tray 1", 0x97, nullptr, &size), 0);
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(size, needed);
  // A 4-byte buffer is one short of those 5, so the call fails with 122 and leaves "abc"
  // unwritten.
  char small[4] = "abc";
  size = sizeof small;
  EXPECT_EQ(PatGetDeviceName(1, "Tray 1", 0x97, small, &size), 0);
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(size, needed);
  EXPECT_STREQ(small, "abc");
  // Unlike PatGetStatusString, a null buffer that claims room fails here with 87, and the size
  // stays 16.
  size = 16;
  EXPECT_EQ(PatGetDeviceName(1, "Tray 1", 0x97, nullptr, &size), 0);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(size, 16u);
}

// On success the help file name is always the empty string, so the needed size is 1, just the NUL.
TEST_F(DevdataStatusExports, HelpFileNameIsEmpty) {
  OwnedRecord record;
  add_status(record, 40010);
  char text[8] = "kept";
  // A 1-byte buffer holds that NUL. Size 0, with or without a buffer, gives 122 and reports 1. A
  // null buffer with a size gives 87 and keeps the size. A type without priorities gives
  // PAT_ERROR_MISSING before any size is set.
  const struct {
    const char *name;
    uint32_t type;
    char *buffer;
    uint32_t size;
    uint32_t error;
    uint32_t size_after;
  } cases[] = {
      {"a buffer", 1, text, sizeof text, 0, 1},
      {"one byte", 0x80000001u, text, 1, 0, 1},
      {"size 0", 1, text, 0, 122, 1},
      {"null buffer, size 0", 1, nullptr, 0, 122, 1},
      {"null buffer with a size", 1, nullptr, 1, 87, 1},
      {"no priorities for the type", 0x8000, text, sizeof text, PAT_ERROR_MISSING, sizeof text},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(text, "kept");
    uint32_t size = c.size;
    EXPECT_EQ(PatGetStatusHelpFileName(c.type, record.info(), nullptr, c.buffer, &size), c.error == 0 ? 1 : 0);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(size, c.error == 87 ? c.size : c.size_after);
    EXPECT_STREQ(text, c.error == 0 ? "" : "kept");
  }
  uint32_t size = sizeof text;
  // A failed first allocation makes the call fail with 8.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(PatGetStatusHelpFileName(1, record.info(), nullptr, text, &size), 0);
  PlatTestFailAllocation(0, FALSE);
  EXPECT_EQ(GetLastError(), 8u);
}

}  // namespace

namespace {

// Each byte becomes two lowercase hex digits, so byte-exact texts printed by the child process
// compare as plain ASCII, whatever their code page. A pair buffer of 3 holds the two digits and
// snprintf's NUL.
std::string hex(const std::string &bytes) {
  std::string out;
  char pair[3];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    out += pair;
  }
  return out;
}

// In a new process the library's language is the user default until
// PatSetLocale: its texts come through the layer's neutral-language
// fallback in the settings' ANSI code page, then in 932.
TEST(DevdataStatusLocale, BeforeAnyLocaleTextsAreInTheSettingsCodePage) {
  const std::string short_text = "ﾄﾅｰなし";
  const std::string long_text = "ﾄﾅｰがなくなりました。\n下記の個所を開けて、ﾄﾅｰを補給してください。\n前ｶﾊﾞｰ";
  // After PatSetLocale the child prints the same cp932 bytes whatever the settings say.
  const std::string after = "after short=" + hex(cp932(short_text)) + " long=" + hex(cp932(long_text));
  // Each settings file is written before a fresh child process starts with both libraries. It must
  // print a "before" line in that settings code page, then the "after" line in 932.
  for (const auto &c : devdata_test::kSettingsCodePages) {
    SCOPED_TRACE(c.ini);
    melv::test::write_platform_ini(c.ini);
    const auto run = melv::test::run_program(MELV_DEVDATA_LOCALE_HOST, {MELV_LIBMELVPLAT, MELV_LIBDEVDATA});
    ASSERT_EQ(run.code(), 0) << run.err << run.out;
    const std::string before = "before short=" + hex(devdata_test::in_code_page(c.code_page, short_text)) +
                               " long=" + hex(devdata_test::in_code_page(c.code_page, long_text));
    EXPECT_EQ(run.out, before + "\n" + after + "\n");
    // Stderr may carry output, but none of it may hold "ERROR".
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
  }
  // In code page 1252 all five characters of the short text are unmapped and become '?'. So the
  // settings' code page really changes the "before" bytes.
  EXPECT_EQ(devdata_test::in_code_page(1252, short_text), "?????");
}

}  // namespace

// Status choice, detail rows and status texts, read from a resource-only
// copy of the library's own string tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code_page.hpp"
#include "companions.hpp"
#include "devdata/devdata.h"
#include "fresh_root.hpp"
#include "info_record.hpp"
#include "narrow_text.hpp"
#include "plat/errors.h"
#include "plat/platform.h"
#include "plat/text.h"
#include "record_owner.hpp"
#include "status_select.hpp"
#include "status_text.hpp"

namespace {

using devdata_test::cp932;
using devdata_test::in_code_page;
using devdata_test::OwnedRecord;

// A null detail leaves the status node's detail as PatAddEngineStatus made it.
struct Status {
  int32_t code;
  const char *detail;
};

// A record holding the statuses in order.
void fill(OwnedRecord &record, const std::vector<Status> &statuses, bool no_response = false) {
  // Each status is added in order. For a detail, fill walks to the list's last node, the one just
  // added, and copies at most the node's size minus one bytes into it.
  for (const Status &s : statuses) {
    ASSERT_TRUE(PatAddEngineStatus(record.info(), s.code));
    if (s.detail == nullptr) continue;
    auto *node = record->pEngineStatus;
    while (node->pNext != nullptr) node = reinterpret_cast<PatEngineStatusNode *>(node->pNext);
    std::strncpy(node->szDetail, s.detail, sizeof node->szDetail - 1);
  }
  // The no-response flag is not a list entry. Selection still reports it as code -254, shown below
  // as 4294967042, which is 2^32 − 254.
  record->bNoResponse = no_response ? 1 : 0;
}

// Owns a PatArray for one test scope and frees it when the scope ends, even after a failed ASSERT.
struct ArrayOwner {
  PatArray *array;
  explicit ArrayOwner(uint32_t element_size) : array(PatCreateArray(element_size, 4, 1)) {}
  ~ArrayOwner() { PatFreeArray(array); }
};

// Arrays are read from index 1 through PatArrayCount, so the first element is at 1.
std::vector<uint32_t> codes_of(const PatArray *array) {
  std::vector<uint32_t> codes;
  for (uint32_t i = 1; i <= PatArrayCount(array); ++i) codes.push_back(*static_cast<uint32_t *>(PatArrayGet(array, i)));
  return codes;
}

std::vector<std::pair<int32_t, int32_t>> rows_of(const PatArray *array) {
  std::vector<std::pair<int32_t, int32_t>> rows;
  for (uint32_t i = 1; i <= PatArrayCount(array); ++i) {
    const auto *row = static_cast<const PatStatusDetail *>(PatArrayGet(array, i));
    rows.emplace_back(row->message, row->location);
  }
  return rows;
}

// A 'y' in a pattern matches any one character, but lengths must agree: the six-character "411020"
// and the four-character "4110" both fail against "411yy".
TEST(DevdataStatus, CodesMatchPatternsAndRankByTheTable) {
  EXPECT_EQ(PatMatchCode("41102", "411yy"), 1);
  EXPECT_EQ(PatMatchCode("41102", "412yy"), 0);
  EXPECT_EQ(PatMatchCode("411020", "411yy"), 0);
  EXPECT_EQ(PatMatchCode("4110", "411yy"), 0);
  EXPECT_EQ(PatMatchCode("41100", "41100"), 1);

  // Type 1 and 0x80000001 return the same table pointer. 0x8000, 0x80008000 and 0x00010001 have
  // none.
  const auto *table = PatFindPriorityTable(1);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(PatFindPriorityTable(0x80000001u), table);
  EXPECT_EQ(PatFindPriorityTable(0x8000), nullptr);
  EXPECT_EQ(PatFindPriorityTable(0x80008000u), nullptr);
  EXPECT_EQ(PatFindPriorityTable(0x00010001u), nullptr);
  const struct {
    int32_t code;
    int found;
    uint16_t priority;
  } cases[] = {{10001, 1, 10000}, {-254, 1, 1},       {41102, 1, 4650}, {41100, 1, 4600}, {45077, 1, 4700},
               {46399, 1, 4800},  {30993, 1, 7050},   {40800, 1, 4100}, {12345, 0, 65535}, {-1, 0, 65535},
               {30619, 0, 65535}, {466000, 0, 65535}};
  for (const auto &c : cases) {
    // The priority starts at 7 so the call is seen to write 65535 even when no entry matches.
    uint16_t priority = 7;
    EXPECT_EQ(PatFindPriority(*table, c.code, &priority), c.found) << c.code;
    EXPECT_EQ(priority, c.priority) << c.code;
  }
  for (int32_t code : {10002, 40001, 40800, 49999}) EXPECT_EQ(PatIsErrorStatus(code), 1) << code;
  for (int32_t code : {10001, 40000, 50000, 30400, -254}) EXPECT_EQ(PatIsErrorStatus(code), 0) << code;
}

// Selection keeps every status that shares the best (lowest) priority value, sorted by code in
// ascending order, duplicates included. Unknown codes all share 65535, so two of them are kept,
// but any known code beats them. No response, as -254 with priority 1, beats everything.
TEST(DevdataStatus, SelectionKeepsTheBestPriorityInAscendingOrder) {
  const struct {
    const char *name;
    std::vector<Status> statuses;
    bool no_response;
    std::vector<uint32_t> chosen;
  } cases[] = {
      {"toner beats ready", {{10001, nullptr}, {40010, nullptr}}, false, {40010}},
      {"a pattern priority loses", {{41102, nullptr}, {41300, nullptr}}, false, {41300}},
      {"equal priorities, ascending", {{30400, nullptr}, {41302, nullptr}, {41202, nullptr}}, false, {41202, 41302}},
      {"no response beats everything", {{10001, nullptr}, {40800, nullptr}}, true, {4294967042u}},
      {"no response alone", {}, true, {4294967042u}},
      {"nothing", {}, false, {}},
      {"unknown codes share 65535", {{99999, nullptr}, {88888, nullptr}}, false, {88888, 99999}},
      {"an unknown code loses to a known one", {{99999, nullptr}, {10001, nullptr}}, false, {10001}},
      {"the same code twice", {{42000, nullptr}, {42000, nullptr}}, false, {42000, 42000}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord record;
    fill(record, c.statuses, c.no_response);
    // Both views share one priority table, so each case must choose the same codes for both.
    for (uint32_t type : {1u, 0x80000001u}) {
      ArrayOwner codes(sizeof(uint32_t));
      EXPECT_EQ(PatSelectStatus({type, record.info(), 932}, codes.array), 0u);
      EXPECT_EQ(codes_of(codes.array), c.chosen);
    }
  }
  OwnedRecord record;
  fill(record, {{40010, nullptr}});
  ArrayOwner codes(sizeof(uint32_t));
  // A type without a table fails with PAT_ERROR_MISSING and adds nothing to the array.
  EXPECT_EQ(PatSelectStatus({0x8000, record.info(), 932}, codes.array), PAT_ERROR_MISSING);
  EXPECT_EQ(PatSelectStatus({0x80008000u, record.info(), 932}, codes.array), PAT_ERROR_MISSING);
  EXPECT_EQ(PatArrayCount(codes.array), 0u);
}

TEST(DevdataStatus, DetailRowsByView) {
  OwnedRecord plain, duplex;
  fill(plain, {{40800, "ERR SC541"}});
  // The duplex record carries an option node with wId 1 in its device list. The 40100 cases show
  // this moves the location row from 10 to 11.
  auto *option = reinterpret_cast<PatOptionNode *>(PatAlloc(sizeof(PatOptionNode)));
  option->wId = 1;
  PatAddToInfoList(duplex.info(), "pDeviceInfo", reinterpret_cast<PatNode *>(option));
  using Rows = std::vector<std::pair<int32_t, int32_t>>;
  // Rows are (message, location) pairs. An exact row wins over a pattern row and may carry a
  // message other than the code: 41300 yields 1041300, while 41302 falls to the 41300 pattern. A
  // code with no row, or one a view lacks, such as 40200 in the second view, yields no rows.
  const struct {
    const char *name;
    uint32_t type;
    PrnInfoEx *record;
    int32_t code;
    Rows rows;
  } cases[] = {
      {"two rows of one code", 1, plain.info(), 42000, {{42000, 6}, {42000, 9}}},
      {"42004 too", 1, plain.info(), 42004, {{42004, 8}, {42004, 10}}},
      {"an exact row beats the pattern", 1, plain.info(), 41300, {{1041300, 2}}},
      {"a pattern row", 1, plain.info(), 41302, {{41300, 2}}},
      {"bypass tray pattern", 1, plain.info(), 41199, {{41100, 5}}},
      {"no response", 1, plain.info(), -254, {{-254, 0}}},
      {"duplex cover without the unit", 1, plain.info(), 40100, {{40100, 10}}},
      {"duplex cover with the unit", 1, duplex.info(), 40100, {{40100, 11}}},
      {"second view, duplex cover", 0x80000001u, duplex.info(), 40100, {{40100, 11}}},
      {"service call", 1, plain.info(), 40800, {{40800, 0}}},
      {"unknown code", 1, plain.info(), 12345, {}},
      {"second view", 0x80000001u, plain.info(), 10006, {{10006, 0}}},
      {"second view lacks 40200", 0x80000001u, plain.info(), 40200, {}},
      {"first view has 40200", 1, plain.info(), 40200, {{40200, 9}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ArrayOwner rows(sizeof(PatStatusDetail));
    EXPECT_EQ(PatGetDetailedStatusText({c.type, c.record, 932}, c.code, rows.array), 0u);
    EXPECT_EQ(rows_of(rows.array), c.rows);
  }
  ArrayOwner rows(sizeof(PatStatusDetail));
  ASSERT_EQ(PatGetDetailedStatusText({1, plain.info(), 932}, 40800, rows.array), 0u);
  // The row's text holds only the service-call code cut from the detail "ERR SC541".
  EXPECT_STREQ(static_cast<PatStatusDetail *>(PatArrayGet(rows.array, 1))->text, "SC541");

  // A detail text that fills its node without a terminator is read to the
  // node's end and cut to the row's 255 characters.
  OwnedRecord full;
  fill(full, {{40800, nullptr}});
  // The detail node is filled to its last byte: "SC", then '7's, with no terminator.
  std::memcpy(full->pEngineStatus->szDetail, "SC", 2);
  std::memset(full->pEngineStatus->szDetail + 2, '7', sizeof full->pEngineStatus->szDetail - 2);
  ArrayOwner cut(sizeof(PatStatusDetail));
  ASSERT_EQ(PatGetDetailedStatusText({1, full.info(), 932}, 40800, cut.array), 0u);
  // "SC" plus 253 sevens is the row's 255-character limit.
  EXPECT_EQ(std::string(static_cast<PatStatusDetail *>(PatArrayGet(cut.array, 1))->text), "SC" + std::string(253, '7'));
}

// Copies are cut before a character that does not fit, never inside one.
TEST(DevdataStatus, CopiesStopOnCharacterBoundaries) {
  // The bytes are a, b, ﾄ (one byte), な (two bytes) and c, six in all.
  const std::string text = "ab" + cp932("ﾄな") + "c";  // a, b, one byte, two bytes, c
  const struct {
    size_t size;
    std::string expected;
  } cases[] = {{1, ""}, {3, "ab"}, {4, "ab" + cp932("ﾄ")}, {5, "ab" + cp932("ﾄ")}, {6, "ab" + cp932("ﾄな")},
               {7, text}, {64, text}};
  for (const auto &c : cases) {
    char out[64];
    // The 'x' fill makes a missing terminator show up as trailing x's in the string compare.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(PatAppendWhole(932, out, c.size, 0, text.data(), text.size()), c.expected.size()) << c.size;
    EXPECT_EQ(std::string(out), c.expected) << c.size;
  }
  // UTF-8 as the code page in use: a three-byte character stays whole.
  char out[8];
  // Size 5 leaves 4 bytes: "ab" plus the three-byte character would need 5, so only 2 bytes are
  // copied.
  EXPECT_EQ(PatAppendWhole(CP_UTF8, out, 5, 0, "ab\xE3\x81\x82", 5), 2u);

  // "SC" is looked for character by character: 0x83 0x53 is one character.
  const std::string tricky = "ERR SC1 \x83SC";
  char code[16];
  EXPECT_EQ(PatCopyServiceCallCode(932, tricky.data(), tricky.size(), code, sizeof code), 0u);
  EXPECT_STREQ(code, "SC1 \x83SC");
  EXPECT_EQ(PatCopyServiceCallCode(1252, tricky.data(), tricky.size(), code, sizeof code), 0u);
  EXPECT_STREQ(code, "SC");
  // No "SC" still succeeds, with an empty code.
  EXPECT_EQ(PatCopyServiceCallCode(932, "no code", 7, code, sizeof code), 0u);
  EXPECT_STREQ(code, "");
  // A 302-character code is cut to 15 characters, leaving room for the NUL in the 16-byte buffer.
  const std::string long_code = "SC" + std::string(300, '9');
  EXPECT_EQ(PatCopyServiceCallCode(932, long_code.data(), long_code.size(), code, sizeof code), 0u);
  EXPECT_EQ(std::string(code), long_code.substr(0, 15));
  // A null source or destination fails with 87.
  EXPECT_EQ(PatCopyServiceCallCode(932, nullptr, 0, code, sizeof code), 87u);
  EXPECT_EQ(PatCopyServiceCallCode(932, "SC", 2, nullptr, 4), 87u);
}

// Texts from a copy of the library's string tables.
class DevdataStatusTexts : public ::testing::Test {
 protected:
  // Each test loads its own fresh copy of the text probe and frees it in TearDown.
  void SetUp() override {
    melv::test::install_module(u"C:\\Monitor\\texts.dll", MELV_DEVDATA_TEXT_PROBE);
    module_ = LoadLibraryW(u"C:\\Monitor\\texts.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // Opening a source for a language must succeed. Its code page is then checked by the caller.
  PatTextSource source(LANGID language) {
    PatTextSource s{};
    EXPECT_EQ(PatOpenTextSource(module_, language, s), 0u);
    return s;
  }
  // The status text of a record, short or long.
  std::string text(const PatTextSource &s, uint32_t type, OwnedRecord &record, int kind, uint32_t expected_error = 0) {
    // The 'x' fill shows whether the composed text, even an empty one on failure, is terminated.
    char out[kPatStatusTextSize];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(PatComposeStatusText(s, type, *record.info(), kind, out), expected_error);
    return out;
  }
  HMODULE module_ = nullptr;
};

TEST_F(DevdataStatusTexts, ShortAndLongTextsWithTheirLocations) {
  // Language 0x0411 opens with code page 932.
  const PatTextSource japanese = source(0x0411);
  EXPECT_EQ(japanese.code_page, 932u);
  const std::string check = "下記の個所を確認してください。\n";
  const struct {
    const char *name;
    uint32_t type;
    std::vector<Status> statuses;
    bool no_response;
    int kind;
    std::string expected;  // UTF-8
  } cases[] = {
      {"toner, short", 1, {{10001, nullptr}, {40010, nullptr}}, false, 1, "ﾄﾅｰなし"},
      {"toner, long", 1, {{10001, nullptr}, {40010, nullptr}}, false, 2,
       "ﾄﾅｰがなくなりました。\n下記の個所を開けて、ﾄﾅｰを補給してください。\n前ｶﾊﾞｰ"},
      {"two trays", 1, {{41202, nullptr}, {41302, nullptr}}, false, 2,
       "用紙がありません。\n下記の個所の用紙給紙ﾄﾚｲに用紙を補給してください。\nﾄﾚｲ1・ﾄﾚｲ2"},
      {"tray not set", 1, {{41102, nullptr}, {41300, nullptr}}, false, 2,
       "用紙給紙ﾄﾚｲがありません。または、正しくｾｯﾄされていません。\n" + check + "ﾄﾚｲ2"},
      {"jam at two places", 1, {{42000, nullptr}}, false, 2,
       "用紙がつまっています。\n下記の個所のｶﾊﾞｰを開けて、用紙を取り除いてください。\n給紙ﾄﾚｲ・前ｶﾊﾞｰ"},
      {"service call, long", 1, {{40800, "ERR SC541"}}, false, 2,
       "電源を一度切ってから入れ直してください。\n再度ｴﾗｰが発生したときには、お手数ですがｻｰﾋﾞｽにご連絡ください。\nSC541"},
      {"service call, short", 1, {{40800, "ERR SC541"}}, false, 1, "ｻｰﾋﾞｽｺｰﾙ"},
      {"no response", 1, {}, true, 2,
       "機器からの応答がありません。\n電源ｺｰﾄﾞ／ｹｰﾌﾞﾙ／電源などを確認してください。"},
      {"no response, short", 1, {{40010, nullptr}}, true, 1, "通信不可"},
      {"second view, toner low", 0x80000001u, {{10006, nullptr}}, false, 2,
       "ﾄﾅｰがもうすぐなくなります。\nﾄﾅｰをご用意ください。"},
      {"second view, fuser", 0x80000001u, {{40100, nullptr}}, false, 2,
       "定着ﾕﾆｯﾄがありません。または、正しくｾｯﾄされていません。\n下記の個所のｶﾊﾞｰを開けて、定着ﾕﾆｯﾄを確認してください。\n後ろｶﾊﾞｰ"},
      {"cover with an ideographic space", 1, {{40261, nullptr}}, false, 2,
       "ｶﾊﾞｰが開いています。\n下記の個所のｶﾊﾞｰを閉めてください。\n両面ﾕﾆｯﾄｶﾊﾞｰ\u3000"},
      {"offline", 1, {{10002, nullptr}}, false, 1, "ｵﾌﾗｲﾝ"},
      {"PDL error", 1, {{40979, nullptr}}, false, 1, "PDLｴﾗｰ"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord record;
    fill(record, c.statuses, c.no_response);
    EXPECT_EQ(text(japanese, c.type, record, c.kind), cp932(c.expected));
  }
  // Half-width katakana are single bytes of code page 932.
  OwnedRecord record;
  fill(record, {{40979, nullptr}});
  // Each half-width katakana is one byte in 932, so "ｴﾗｰ" adds exactly three bytes after "PDL".
  EXPECT_EQ(text(japanese, 1, record, 1), "PDL\xB4\xD7\xB0");
}

TEST_F(DevdataStatusTexts, WithoutATextTheErrorIsPassedOn) {
  const PatTextSource japanese = source(0x0411);
  OwnedRecord empty, unknown, toner;
  fill(unknown, {{12345, nullptr}});
  fill(toner, {{40010, nullptr}});
  // Every failure still leaves a terminated empty text. An empty record, an unknown code, kind 3
  // and a null module give PAT_ERROR_MISSING. Type 0x8000 gives ERROR_NOT_ENOUGH_MEMORY, as in the
  // export.
  EXPECT_EQ(text(japanese, 1, empty, 2, PAT_ERROR_MISSING), "");
  EXPECT_EQ(text(japanese, 1, unknown, 1, PAT_ERROR_MISSING), "");
  EXPECT_EQ(text(japanese, 1, toner, 3, PAT_ERROR_MISSING), "");
  EXPECT_EQ(text(japanese, 0x80000001u, toner, 1), cp932("ﾄﾅｰなし"));
  EXPECT_EQ(text(japanese, 0x8000, toner, 1, ERROR_NOT_ENOUGH_MEMORY), "");
  PatTextSource no_module = japanese;
  no_module.module = nullptr;
  EXPECT_EQ(text(no_module, 1, toner, 1, PAT_ERROR_MISSING), "");
  PatTextSource unknown_language{};
  // A language the source cannot map fails with PAT_ERROR_LOCALE.
  EXPECT_EQ(PatOpenTextSource(module_, 0x7C11, unknown_language), PAT_ERROR_LOCALE);
}

// A "%s" whose location list would fill the buffer is dropped; plain text
// is cut on a character boundary.
TEST_F(DevdataStatusTexts, SmallBuffersCutWholeCharacters) {
  const PatTextSource japanese = source(0x0411);
  ArrayOwner rows(sizeof(PatStatusDetail));
  // Location 9 gives "前ｶﾊﾞｰ", as the location-list cases show.
  const PatStatusDetail toner{40010, 9, {}};
  ASSERT_TRUE(PatArrayAppend(rows.array, &toner));
  const std::string full =
      cp932("ﾄﾅｰがなくなりました。\n下記の個所を開けて、ﾄﾅｰを補給してください。\n");
  const std::string location = cp932("前ｶﾊﾞｰ");
  // Sizes count the NUL. One byte short of text, location and NUL drops the whole location list,
  // not part of it. ﾄﾅｰ takes 3 bytes and が 2 more. At size 6, five bytes fit "ﾄﾅｰが". At size 5
  // only four remain, so が is dropped. At size 2 only ﾄ fits.
  const struct {
    size_t size;
    std::string expected;
  } cases[] = {
      {full.size() + location.size() + 1, full + location},
      {full.size() + location.size(), full},  // the list would reach the end
      {full.size() + 1, full},
      {7, cp932("ﾄﾅｰが")},  // "な" needs two more bytes
      {6, cp932("ﾄﾅｰが")},
      {5, cp932("ﾄﾅｰ")},
      {2, cp932("ﾄ")},
      {1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    char out[kPatStatusTextSize];
    ASSERT_EQ(PatStatusStringWorker(japanese, 1, rows.array, 2, out, c.size), 0u);
    EXPECT_EQ(std::string(out), c.expected);
  }
  char name[4];
  // 手 and し take two bytes each, so a 4-byte buffer, with 3 bytes for text, holds only 手.
  EXPECT_EQ(PatLoadLocaleString(japanese, 5004, name, sizeof name), 0u);  // 手差しﾄﾚｲ
  EXPECT_EQ(std::string(name), cp932("手"));
}

TEST_F(DevdataStatusTexts, LocationListsInTableOrder) {
  const PatTextSource japanese = source(0x0411);
  // Duplicate locations are merged and the names follow the table's order, not the rows', joined
  // by "・". Location 0 adds nothing. An unknown location such as 13 fails the whole list with
  // PAT_ERROR_MISSING and an empty text, even though location 2 came first.
  const struct {
    std::vector<std::pair<int32_t, int32_t>> rows;
    uint32_t error;
    std::string expected;
  } cases[] = {
      {{{1, 9}, {1, 6}, {1, 9}}, 0, "給紙ﾄﾚｲ・前ｶﾊﾞｰ"},
      {{{1, 0}}, 0, ""},
      {{{1, 12}, {1, 1}, {1, 5}}, 0, "ﾄﾚｲ1・手差しﾄﾚｲ・両面ﾕﾆｯﾄｶﾊﾞｰ"},
      {{{1, 2}, {1, 13}}, PAT_ERROR_MISSING, ""},
  };
  for (const auto &c : cases) {
    ArrayOwner rows(sizeof(PatStatusDetail));
    for (const auto &[message, location] : c.rows) {
      const PatStatusDetail row{message, location, {}};
      PatArrayAppend(rows.array, &row);
    }
    char out[64];
    EXPECT_EQ(PatBuildLocationText(japanese, rows.array, out, sizeof out), c.error);
    EXPECT_EQ(std::string(out), cp932(c.expected));
  }
}

TEST_F(DevdataStatusTexts, NamesOfTraysBinsAndOptions) {
  const PatTextSource japanese = source(0x0411);
  char out[kPatNameSize];
  const struct {
    uint32_t kind;
    const char *english;
    std::string expected;
  } names[] = {{1, "Tray 1", "ﾄﾚｲ1"}, {1, "Tray 4", "ﾄﾚｲ4"}, {1, "Bypass Tray", "手差しﾄﾚｲ"}, {2, "Standard Tray", "本体ﾄﾚｲ"}};
  for (const auto &n : names) {
    EXPECT_EQ(PatLoadTrayName(japanese, n.kind, n.english, out, sizeof out), 0u) << n.english;
    EXPECT_EQ(std::string(out), cp932(n.expected));
  }
  // Names must match exactly and belong to the kind asked. A tray name asked as a bin, a bin name
  // asked as a tray and a lowercase "tray 1" all give 87.
  EXPECT_EQ(PatLoadTrayName(japanese, 2, "Tray 1", out, sizeof out), 87u);
  EXPECT_EQ(PatLoadTrayName(japanese, 1, "Standard Tray", out, sizeof out), 87u);
  EXPECT_EQ(PatLoadTrayName(japanese, 1, "tray 1", out, sizeof out), 87u);
  EXPECT_EQ(PatLoadOptionName(japanese, 999, out, sizeof out), 0u);
  EXPECT_EQ(std::string(out), cp932("IEEE 802.11b(無線LAN)"));
  EXPECT_EQ(PatLoadOptionName(japanese, 1001, out, sizeof out), 0u);
  EXPECT_EQ(std::string(out), cp932("ｷﾞｶﾞﾋﾞｯﾄｲｰｻﾈｯﾄ"));
  // An unknown option code fails with PAT_ERROR_MISSING and leaves an empty name.
  EXPECT_EQ(PatLoadOptionName(japanese, 996, out, sizeof out), PAT_ERROR_MISSING);
  EXPECT_STREQ(out, "");
}

// Before a locale is selected the language is 0x0400: the strings come
// through the layer's neutral-language fallback and in the settings' code
// page.
TEST_F(DevdataStatusTexts, TheUserDefaultLanguageTakesTheSettingsCodePage) {
  for (const auto &c : devdata_test::kSettingsCodePages) {
    SCOPED_TRACE(c.ini);
    // The settings file is rewritten before the source is opened. Language 0x0400 then takes its
    // code page from those settings.
    melv::test::write_platform_ini(c.ini);
    const PatTextSource neutral = source(0x0400);
    EXPECT_EQ(neutral.code_page, c.code_page);
    OwnedRecord record;
    fill(record, {{40979, nullptr}, {10001, nullptr}});
    EXPECT_EQ(text(neutral, 1, record, 1), in_code_page(c.code_page, "PDLｴﾗｰ"));
    OwnedRecord trays;
    fill(trays, {{41202, nullptr}, {41302, nullptr}});
    EXPECT_EQ(text(neutral, 1, trays, 2),
              in_code_page(c.code_page,
                           "用紙がありません。\n下記の個所の用紙給紙ﾄﾚｲに用紙を補給してください。\nﾄﾚｲ1・ﾄﾚｲ2"));
  }
  // In 1252 the three half-width katakana have no mapping and become '?', so each settings code
  // page gives different bytes.
  EXPECT_EQ(in_code_page(1252, "PDLｴﾗｰ"), "PDL???");
}

}  // namespace

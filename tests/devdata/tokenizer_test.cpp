// The PJL tokenizer's token sequences, including the corners where a reply
// block is abandoned, and the sticky end of the text; the reply tables'
// look-up by the hash of the keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pjl_tokenizer.hpp"
#include "reply_dispatch.hpp"

namespace {

// The tokens of a text as "kind:text" (one-character tokens as their kind
// only), a syntax error as "!13"; stops after the first kind 255.
std::string tokens_of(std::string_view text, size_t size = 33) {
  PatTokenizer tokenizer{};
  PatTokenInit(tokenizer, text.data(), text.size());
  std::string out;
  for (int guard = 0; guard < 500; ++guard) {
    char token[100];
    int kind = 0;
    if (PatNextToken(tokenizer, token, size, kind) != 0) {
      out += "!13 ";
      continue;
    }
    out += std::to_string(kind);
    if (kind != 3 && kind != 14 && kind != 15 && kind != 255) out += std::string(":") + token;
    if (kind == 255) return out;
    out += ' ';
  }
  return out + "(no end)";
}

TEST(DevdataTokenizer, Sequences) {
  const struct {
    const char *name;
    std::string text;
    const char *expected;
  } cases[] = {
      {"INFO CONFIG with CR LF, a ']' before CR LF",
       "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY2\r\nDUPLEX\r\nMEMORY=65536\r\n\f",
       "1:@PJL 2:INFO 4:CONFIG 3 8:IN TRAYS 10:2 11:ENUMERATED 3 15 12:INTRAY1 3 15 12:INTRAY2 3 8:DUPLEX 3 "
       "8:MEMORY 9:65536 3 14 255"},
      {"LOCKED after an INQUIRE", "@PJL INQUIRE INTRAY1\nLOCKED\n\f",
       "1:@PJL 2:INQUIRE 4:INTRAY1 3 8:LOCKED 3 14 255"},
      {"the query frame", "\x1b%-12345X@PJL\r\n@PJL INFO CONFIG\r\n@PJL INQUIRE INTRAY1\r\n\x1b%-12345X",
       "1:@PJL 3 1:@PJL 2:INFO 4:CONFIG 3 1:@PJL 2:INQUIRE 4:INTRAY1 3 255"},
      {"items with values", "@PJL INFO CONFIG\r\nVERSION [1 ENUMERATED]\r\n\tZPDL=\"1.0 b\"\r\n\f",
       "1:@PJL 2:INFO 4:CONFIG 3 8:VERSION 10:1 11:ENUMERATED 3 15 12:ZPDL 13:1.0 b 3 14 255"},
      {"a category with ':' and '='", "@PJL INFO X:Y\r\n@PJL INFO Z=5\r\n",
       "1:@PJL 2:INFO 5:X 6:Y 3 1:@PJL 2:INFO 4:Z 7:5 3 !13 255"},
      {"'=' inside brackets abandons the block", "@PJL INFO CONFIG\r\nIN TRAYS [3 A=B]\r\n\f@PJL INQUIRE INTRAY1\r\n",
       "1:@PJL 2:INFO 4:CONFIG 3 8:IN TRAYS 10:3 11:A 1:@PJL 2:INQUIRE 4:INTRAY1 3 !13 255"},
      {"a bracket without its close", "@PJL INFO CONFIG\r\nIN TRAYS [1 ENUMERATED\r\n\f",
       "1:@PJL 2:INFO 4:CONFIG 3 8:IN TRAYS 10:1 11:ENUMERATED !13 255"},
      {"a form feed ends a word", "@PJL INQUIRE INTRAY1\r\nLOCKED\f@PJL INQUIRE INTRAY2\r\nX\r\n\f",
       "1:@PJL 2:INQUIRE 4:INTRAY1 3 8:LOCKED 1:@PJL 2:INQUIRE 4:INTRAY2 3 8:X 3 14 255"},
      {"a form feed where a line end is due", "@PJL INFO CONFIG\r\nMEMORY=1\f@PJL INFO X\r\n",
       "1:@PJL 2:INFO 4:CONFIG 3 8:MEMORY 9:1 14 1:@PJL 2:INFO 4:X 3 !13 255"},
      {"a value not followed by a line feed", "@PJL INFO C\r\nV [1 E]\r\n\tA=B C\r\n\f@PJL INFO D\r\n",
       "1:@PJL 2:INFO 4:C 3 8:V 10:1 11:E 3 15 12:A 13:B 1:@PJL 2:INFO 4:D 3 !13 255"},
      {"a quote left open", "@PJL INFO C\r\nA=\"abc", "1:@PJL 2:INFO 4:C 3 8:A 9:abc !13 255"},
      {"a NUL ends the text", std::string("@PJL INFO C\r\n\f") + '\0' + "@PJL INFO D\r\n", "1:@PJL 2:INFO 4:C 3 14 255"},
      {"no @PJL at all", "INFO CONFIG\r\n", "255"},
      {"empty", "", "255"},
      {"a lone @PJL at the end", "@PJL", "1:@PJL !13 255"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tokens_of(c.text), c.expected);
  }
}

TEST(DevdataTokenizer, TokensAreCutToTheBuffer) {
  EXPECT_EQ(tokens_of("@PJL INFO CONFIGURATION\r\n", 4), "1:@PJ 2:INF 4:CON 3 !13 255");
  EXPECT_EQ(tokens_of("@PJL INFO C\r\nNAME   WITH   SPACES   \r\n\f", 8), "1:@PJL 2:INFO 4:C 3 8:NAME 3 14 255")
      << "trailing spaces go after the cut";
}

// At the end every read gives kind 255 and the cursor stays, in any state.
TEST(DevdataTokenizer, EndIsSticky) {
  const std::string text = "@PJL INFO C\r\nA=\"open";
  PatTokenizer tokenizer{};
  PatTokenInit(tokenizer, text.data(), text.size());
  char token[8];
  int kind = 0;
  for (int i = 0; i < 6; ++i) PatNextToken(tokenizer, token, sizeof token, kind);
  EXPECT_EQ(tokenizer.cursor, text.size());
  for (int state = kPatStateCommand; state <= kPatStateItemValue; ++state) {
    SCOPED_TRACE(state);
    tokenizer.state = static_cast<PatTokenizerState>(state);
    EXPECT_EQ(PatReadWord(tokenizer, token, sizeof token, 8), kPatTokenEnd);
    PatNextToken(tokenizer, token, sizeof token, kind);
    EXPECT_EQ(kind, kPatTokenEnd);
    EXPECT_EQ(tokenizer.cursor, text.size());
  }
}

}  // namespace

namespace {

// The rows a scan of the table finds for five keys, in table order.
std::vector<size_t> ScannedRows(const PatReplyTable &table, const char *const keys[5]) {
  std::vector<size_t> rows;
  for (size_t at = 0; at < table.count; ++at) {
    bool equal = true;
    for (int slot = 0; slot < 5 && equal; ++slot) equal = std::strcmp(table.rows[at].keys[slot], keys[slot]) == 0;
    if (equal) rows.push_back(at);
  }
  return rows;
}

std::vector<size_t> LookedUpRows(const PatReplyTable &table, const char *const keys[5]) {
  std::vector<size_t> rows;
  PatKey views[5];
  for (int slot = 0; slot < 5; ++slot) views[slot] = PatKey{keys[slot], std::strlen(keys[slot])};
  PatForEachReplyRow(table, views, PatKeysHash(views),
                     [&](const PatReplyRow &row) { rows.push_back(static_cast<size_t>(&row - table.rows)); });
  return rows;
}

}  // namespace

// The look-up by hash finds exactly the rows a scan of the table finds, in
// table order (rows with equal keys, such as INTRAY2's tray and paper feed
// unit, both), and nothing for keys no row has, whatever their hash.
TEST(DevdataReplyTables, TheLookupFindsWhatAScanFinds) {
  for (const PatReplyTable *table : {&kPatReplyTable, &kPatDefaultTable}) {
    for (size_t at = 0; at < table->count; ++at) {
      const char *const *keys = table->rows[at].keys;
      SCOPED_TRACE(std::string(keys[0]) + " " + keys[1] + " " + keys[2] + " " + keys[3]);
      EXPECT_EQ(LookedUpRows(*table, keys), ScannedRows(*table, keys));
    }
    const char *const unknown[][5] = {
        {"INFO", "CONFIG", "IN TRAYS", "INTRAY9", ""},
        {"INFO", "", "", "", ""},
        {"", "", "", "", ""},
        {"INQUIRE", "INTRAY1", "LOCKED", "", ""},
        {"INFO", "CONFIG", "IN TRAYS", "", "INTRAY1"},  // a key in another slot
    };
    for (const auto &keys : unknown) EXPECT_EQ(LookedUpRows(*table, keys), ScannedRows(*table, keys));
  }
  const char *const intray2[5] = {"INFO", "CONFIG", "IN TRAYS", "INTRAY2", ""};
  EXPECT_EQ(LookedUpRows(kPatReplyTable, intray2).size(), 2u);
}

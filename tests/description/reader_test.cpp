// The description reader: statements, the scanning operations, tokens and
// the word tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/description/reader.hpp"
#include "core/model_database.hpp"
#include "description_helpers.hpp"
#include "fresh_root.hpp"

namespace melv::test {
namespace {

// Every read of a text: "K|O|Q|V@line" for a statement, "malformed@line:
// why" and, last, "end" or "dropped@line".
std::vector<std::string> read_all(std::string_view text) {
  // The statement is created once and reused for every read, so each read's parts are turned into
  // a string at once, before the next RulReadStatement call can change them.
  DescriptionSource source;
  RulOpenSourceBytes(&source, text.data(), text.size());
  DescriptionStatement statement;
  // RulCreateStatement reports success with 1; the loop below relies on the statement's part
  // storage existing.
  EXPECT_EQ(RulCreateStatement(&statement), 1);
  std::vector<std::string> reads;
  for (;;) {
    // A malformed statement does not end the loop: the reader resumes after it, so later
    // statements in the same text are still reported.
    const int result = RulReadStatement(&statement, &source);
    if (result == kReadStatement) {
      reads.push_back(std::string(statement.keyword.text) + "|" + statement.option.text + "|" +
                      statement.qualifier.text + "|" + statement.value.text + "@" +
                      std::to_string(source.statementLine));
    } else if (result == kReadMalformed) {
      reads.push_back("malformed@" + std::to_string(source.problemLine) + ": " + source.problem);
    } else {
      // Any result other than a statement or a malformed one ends the text. endedInStatement
      // separates a clean end from a text that ran out inside a statement: "*A: x\n*B: y" gives
      // "dropped@2" because the last statement has no line end.
      reads.push_back(source.endedInStatement ? "dropped@" + std::to_string(source.problemLine) : "end");
      break;
    }
  }
  // The statement is freed before the source is closed, and only after the last read.
  RulFreeStatement(&statement);
  RulCloseSource(&source);
  return reads;
}

TEST(DescriptionReader, Statements) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::string> reads;
  };
  const Case cases[] = {
      {"comment and stray lines", "*% a comment\nstray *A: 1\n*B: 2\n", {"B|||2@3", "end"}},
      {"all four parts", "*OpenUI *X 2:  PickOne | TypeUnknown\n", {"OpenUI|*X|2|PickOne | TypeUnknown@1", "end"}},
      {"keyword alone", "*CloseUI\n*A: x\n", {"CloseUI|||@1", "A|||x@2", "end"}},
      {"a brace over three lines", "*A: {one\ntwo\nthree}\n*B: z\n", {"A|||{one\ntwo\nthree}@1", "B|||z@4", "end"}},
      {"quotes and parentheses over lines", "*A: \"x\ny\" (p\nq)\n", {"A|||\"x\ny\" (p\nq)@1", "end"}},
      {"an escaped quote stays", "*A: \"%\"q\"\n", {"A|||\"%\"q\"@1", "end"}},
      {"carriage returns", "*A\r\n*B: y\r\n", {"A|||@1", "B|||y@2", "end"}},
      {"parentheses inside quotes", "*A: \"a(b\"\n*B: ok\n",
       {"malformed@1: parentheses and braces are not allowed inside a quoted text", "B|||ok@2", "end"}},
      {"a closing parenthesis without opening", "*A: x)\n*B: y\n",
       {"malformed@1: ')' closes no parenthesis", "B|||y@2", "end"}},
      {"a brace inside parentheses", "*A: (x{y})\n", {"malformed@1: '{' inside parentheses", "end"}},
      {"a line end after '%' in quotes", "*A: \"x%\ny\"\n*B: z\n",
       {"malformed@1: '%' before a line end inside a quoted text", "B|||z@3", "end"}},
      {"no keyword", "* A: x\n*B: y\n", {"malformed@1: no keyword after '*'", "B|||y@2", "end"}},
      {"too many words", "*A b c d: x\n", {"malformed@1: a statement has at most an option and a qualifier before its ':'", "end"}},
      {"no colon", "*A b\n*B: y\n",
       {"malformed@1: the option is followed by no qualifier word or ':'", "B|||y@2", "end"}},
      // The reader stands on the byte after the offending one, so a '*' there
      // starts the next statement.
      {"resuming after an error", "*A: x)*B: y\n", {"malformed@1: ')' closes no parenthesis", "B|||y@1", "end"}},
      {"the last statement without a line end", "*A: x\n*B: y", {"A|||x@1", "dropped@2"}},
      {"a brace never closed", "*A: {x\n\n", {"dropped@1"}},
      {"an empty file", "", {"end"}},
  };
  for (const Case &c : cases) {
    // SCOPED_TRACE labels any mismatch with the case name, since every case shares the same
    // EXPECT.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_all(c.text), c.reads);
  }
}

TEST(DescriptionReader, PartsGrowPastTheirFirstSize) {
  const std::string value(5000, 'v');
  const std::string option(3000, 'o');
  // A 3000-byte option and a 5000-byte value must come back whole, so the statement's storage has
  // to grow while a part is filled.
  EXPECT_EQ(read_all("*K " + option + ": " + value + "\n"),
            (std::vector<std::string>{"K|" + option + "||" + value + "@1", "end"}));
}

// A lead byte of the ANSI code page takes its trail byte unexamined, so a
// quote there does not start a quoted text.
TEST(DescriptionReader, DoubleByteCharacters) {
  const std::string text = "*A: \x81\"x\n*B: y\n";
  // The platform setting is written before read_all, so the reader works with the code page in
  // force when it runs; the second write switches it for the second read.
  write_platform_ini("[system]\nansi_code_page = 932\n");
  EXPECT_EQ(read_all(text), (std::vector<std::string>{"A|||\x81\"x@1", "B|||y@2", "end"}));
  write_platform_ini("[system]\nansi_code_page = 1252\n");
  EXPECT_EQ(read_all(text), (std::vector<std::string>{"dropped@1"}));
}

// Wraps text as a StatementText at position 0 that points at the string's own bytes. Scanners that
// change the text therefore change the caller's string, which must outlive the StatementText.
StatementText part(std::string &text) {
  return StatementText{static_cast<uint32_t>(text.size()), static_cast<uint32_t>(text.size()), 0, text.data()};
}

TEST(DescriptionScan, Words) {
  std::string text = "  *Foo bar{x";
  StatementText t = part(text);
  char terminator = 'z';
  // Leading blanks and the '*' are skipped. The word ends at the first byte outside its class, and
  // that byte comes back in terminator.
  EXPECT_STREQ(RulNextWord(&t, &terminator), "Foo");
  EXPECT_EQ(terminator, ' ');
  EXPECT_STREQ(RulNextWord(&t, &terminator), "bar");
  EXPECT_EQ(terminator, '{');
  EXPECT_STREQ(RulNextWord(&t, &terminator), "x");
  // A word that runs to the end of the text reports '\0' as its terminator.
  EXPECT_EQ(terminator, '\0');
  // Once the text is used up, RulNextWord returns null.
  EXPECT_EQ(RulNextWord(&t, &terminator), nullptr);

  std::string taken = " *KEY_1.rest  {";
  StatementText w = part(taken);
  char buffer[8];
  // The '*' is skipped and the '.' stops the word; the return value is the copied length.
  EXPECT_EQ(RulTakeWord(&w, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "KEY_1");
  // RulPeekNonBlank reports the next byte without taking it, so the ++w.pos below is what steps
  // over the '.'.
  EXPECT_EQ(RulPeekNonBlank(&w), '.');
  ++w.pos;
  // With capacity 4, the 4 bytes of "rest" plus a terminator do not fit. The result is -1 and an
  // empty buffer, and the word is still consumed.
  EXPECT_EQ(RulTakeWord(&w, buffer, 4), -1);  // "rest" does not fit 3 bytes, but is taken
  EXPECT_STREQ(buffer, "");
  // Only blanks and '{' remain, and '{' is no word byte, so 0 is returned.
  EXPECT_EQ(RulTakeWord(&w, buffer, sizeof buffer), 0);
  EXPECT_EQ(RulPeekNonBlank(&w), '{');
  EXPECT_EQ(taken, " *KEY_1.rest  {");  // nothing written
}

TEST(DescriptionScan, Numbers) {
  std::string text = " -12,5 7\"";
  StatementText t = part(text);
  char following = 0;
  bool digits = false;
  // The sign is read with the digits. Parsing stops at ',' and reports it in following; digits
  // reports whether any digit was seen.
  EXPECT_EQ(RulNextInt(&t, &following, &digits), -12);
  EXPECT_EQ(following, ',');
  EXPECT_TRUE(digits);
  // At a ',' there are no digits: 0 comes back, digits turns false and the position does not move,
  // so following is still ','.
  EXPECT_EQ(RulNextInt(&t, &following, &digits), 0);
  EXPECT_FALSE(digits);
  EXPECT_EQ(following, ',');
  // RulSkipPast moves beyond the next ',' and returns non-null when it found one.
  EXPECT_NE(RulSkipPast(&t, ','), nullptr);
  EXPECT_EQ(RulNextInt(&t, &following), 5);
  EXPECT_EQ(RulNextInt(&t, &following), 7);
  // Each number reports the byte after it, here the closing quote.
  EXPECT_EQ(following, '"');
  // With no '{' left, RulSkipPast returns null after running the position to the end.
  EXPECT_EQ(RulSkipPast(&t, '{'), nullptr);
  EXPECT_EQ(t.pos, t.size);

  struct Case {
    const char *text;
    int32_t number;
  };
  // RulParseNumber takes the first run of digits anywhere in the text. A '-' met before it makes
  // the number negative, even with a letter between, as "a-b3" gives -3. A text without digits
  // gives 0.
  const Case numbers[] = {{"Judge12", 12}, {"12=Name", 12}, {"-5", -5}, {"1 2", 1}, {"a-b3", -3}, {"Name", 0}};
  for (const Case &c : numbers) EXPECT_EQ(RulParseNumber(c.text), c.number) << c.text;
  // RulTextAfterEquals returns what follows the '=', or null when there is none.
  EXPECT_STREQ(RulTextAfterEquals("3=Wide"), "Wide");
  EXPECT_EQ(RulTextAfterEquals("3"), nullptr);
  EXPECT_TRUE(RulIsAllDigits("0123"));
  EXPECT_FALSE(RulIsAllDigits("12a"));
  // An empty text does not count as all digits.
  EXPECT_FALSE(RulIsAllDigits(""));
}

TEST(DescriptionScan, QuotedTexts) {
  struct Case {
    const char *text;
    const char *decoded;  // null: nothing decoded
    char following;
  };
  // The expected results show these rules: hex pairs inside '<' '>' become bytes, and a blank
  // breaks a pair. '%' takes the next byte literally, CR and LF inside quotes are left out, and an
  // unclosed quote or bracket runs to the end. An empty quoted text counts as nothing decoded,
  // even with another quoted text after it.
  const Case cases[] = {
      {"x \"<48 49>\" y", "HI", ' '},
      {"\"<4 8>\"", nullptr, '\0'},  // a hex digit without its neighbour is dropped
      {"\"a<41>b<42\"", "aAbB", '\0'},
      {"\"a%\"b\"}", "a\"b", '}'},
      {"\"l1\r\nl2\"", "l1l2", '\0'},
      {"\"unclosed", "unclosed", '\0'},
      {"no quote", nullptr, '\0'},
      {"\"\" \"second\"", nullptr, ' '},
      {"\"%<%>\"", "<>", '\0'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    StatementText t = part(text);
    char following = 'z';
    // length and following start with marker values so the test can see what the call writes.
    uint32_t length = 99;
    const char *decoded = RulDecodeNextQuoted(&t, &length, &following);
    if (!c.decoded) {
      EXPECT_EQ(decoded, nullptr);
      EXPECT_EQ(length, 0u);
      // When nothing is decoded, length is reset to 0 and the position stays where it was.
      EXPECT_EQ(t.pos, 0u);
      continue;
    }
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(std::string(decoded, length), c.decoded);
    EXPECT_EQ(following, c.following);
  }
  std::string text = "{\"first\" \"second\"}";
  StatementText t = part(text);
  char following = 0;
  // Both calls return new copies, narrow and char16_t, which the caller frees with CfgFree. The
  // second call starts where the first stopped and reports the closing '}'.
  char *first = RulNextQuotedText(&t, &following);
  char16_t *second = RulNextQuotedWide(&t, &following);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first, "first");
  EXPECT_EQ(std::u16string(second), u"second");
  EXPECT_EQ(following, '}');
  CfgFree(first);
  CfgFree(second);
}

TEST(DescriptionScan, Tokens) {
  std::string text = " a==1&&(b!=22)||12ab x ==! {-} " + std::string(300, 'n');
  StatementText t = part(text);
  std::vector<std::string> tokens;
  char token[kTokenCapacity];
  // The loop stops on kTokenOther with an empty token, the end signal, since an unknown byte such
  // as '-' also comes back as kTokenOther but with text.
  for (int kind; (kind = RulScanToken(&t, token)) != kTokenOther || token[0];)
    tokens.push_back(std::to_string(kind) + ":" + token);
  // The expected list shows that "12ab" is one word, not a number, because letters follow the
  // digits. "==!" is a single operator token, and the 300-byte run gives kind 5 with an empty
  // token.
  EXPECT_EQ(tokens, (std::vector<std::string>{"1:a", "3:==", "2:1", "3:&&", "4:(", "1:b", "3:!=", "2:22", "4:)",
                                              "3:||", "1:12ab", "1:x", "3:==!", "4:{", "0:-", "4:}", "5:"}));
  // Every byte taken into a token is blanked.
  EXPECT_EQ(text.find_first_not_of(' '), std::string::npos);
  // After the end, further calls keep returning kTokenOther with an empty token.
  EXPECT_EQ(RulScanToken(&t, token), kTokenOther);
  EXPECT_STREQ(token, "");
}

TEST(DescriptionScan, WordTables) {
  const WordRow table[] = {{"One", 1}, {"Two", 2}, {nullptr, 7}};
  EXPECT_EQ(RulLookupWord(table, "Two"), 2u);
  // Matching is case-sensitive. A miss, or a null word, returns the value of the closing null row.
  EXPECT_EQ(RulLookupWord(table, "two"), 7u);
  EXPECT_EQ(RulLookupWord(table, nullptr), 7u);
  EXPECT_TRUE(RulIsKnownWord(table, "One"));
  EXPECT_FALSE(RulIsKnownWord(table, "Three"));
  EXPECT_EQ(RulLookupBoolean("True"), 1u);
  EXPECT_EQ(RulLookupBoolean("False"), 0u);
  // Only "True" gives 1; any other word, "Yes" included, gives 0.
  EXPECT_EQ(RulLookupBoolean("Yes"), 0u);
}

TEST(DescriptionScan, CharacterClasses) {
  // Classes are bit flags, and a byte may carry several. '/' can be part of a keyword yet still
  // delimits.
  EXPECT_EQ(RulCharClass('A'), kClassKeyword | kClassWord | kClassHex);
  EXPECT_EQ(RulCharClass('7'), kClassKeyword | kClassWord | kClassDigit);
  EXPECT_EQ(RulCharClass('/'), kClassDelimiter | kClassKeyword);
  EXPECT_EQ(RulCharClass(':'), kClassDelimiter);
  EXPECT_EQ(RulCharClass('*'), kClassDelimiter | kClassWord);
  EXPECT_EQ(RulCharClass('-'), kClassWord);
  EXPECT_EQ(RulCharClass('\t'), kClassDelimiter | kClassBlank);
  EXPECT_EQ(RulCharClass('\n'), kClassDelimiter | kClassLineEnd);
  // Bytes of 0x80 and above, and control bytes other than blanks and line ends, have no class at
  // all.
  EXPECT_EQ(RulCharClass(0x80), 0);
  EXPECT_EQ(RulCharClass(0x01), 0);
}

}  // namespace
}  // namespace melv::test

// Conditions: compiling infix text into postfix cells, their check, the
// Judge statement, references and the limits against hostile input.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/description/conditions.hpp"
#include "description_helpers.hpp"

namespace melv::test {
namespace {

// Short names of the model: items 7 and 12 and value names of item 7.
std::string expand(std::string text) {
  // Whole-word replacements: a is item 7, b is item 12, and LAND is a value name. These match the
  // i7 and i12 in the expected cells.
  const std::pair<const char *, const char *> names[] = {
      {"a", "MVX_dmOrientation"}, {"b", "MVX_dmCopies"}, {"LAND", "DMORIENTATION_LANDSCAPE"}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto &[shortName, name] : names) {
      const size_t n = std::strlen(shortName);
      // A match needs a non-alphanumeric character, or the text's end, on each side. So the a
      // inside IsLand or Later is left alone.
      const bool word_start = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
      const bool word_end = i + n >= text.size() || !std::isalnum(static_cast<unsigned char>(text[i + n]));
      if (word_start && word_end && text.compare(i, n, shortName) == 0) {
        out += name;
        i += n;
        replaced = true;
        break;
      }
    }
    // A character that starts no short name is copied unchanged.
    if (!replaced) out += text[i++];
  }
  return out;
}

// The cells of the Judge with that number, or "invalid".
std::string judge_cells(const Compiled &compiled, int32_t number) {
  // A failed compilation and an unknown Judge both read as "invalid", so a rejected statement and
  // a null compiler look the same to the cases.
  const RuleHeader *judge = compiled.state ? RulFindJudge(compiled.state, number) : nullptr;
  if (!judge) return "invalid";
  // length counts bytes; dividing by the cell size gives the number of cells to print.
  return cells_text(static_cast<const RpnCell *>(judge->payload), judge->length / sizeof(RpnCell));
}

std::string condition(const std::string &text) {
  // Each condition becomes Judge 1 of its own one-line description.
  Compiled compiled = compile("*Judge 1: " + expand(text));
  return judge_cells(compiled, 1);
}

TEST(Conditions, Compiled) {
  struct Case {
    const char *text;
    const char *cells;
  };
  // Cells are postfix and closed by end. Each binary operator is emitted as soon as its right
  // operand is complete. For example, a == 1 && b gives i7 1 ==, then i12 &&.
  const Case cases[] = {
      {"(a == 1) && (b == 2)", "i7 1 == i12 2 == && end"},
      {"((a == 1) && (b == 2))", "i7 1 == i12 2 == && end"},
      {"!(a == 1)", "i7 1 == ! end"},
      {"a == (!b)", "i7 i12 ! == end"},
      {"a == LAND", "i7 2 == end"},
      // No precedence: left to right.
      {"a == 1 && b", "i7 1 == i12 && end"},
      {"a && b == 1", "i7 i12 && 1 == end"},
      {"a >= 2 || b <= 3 || a != 1", "i7 2 >= i12 || 3 <= i7 || 1 != end"},
      {"a > 1 && b < 2", "i7 1 > i12 && 2 < end"},
      {"a == 70000", "i7 4464 == end"},  // literals keep 16 bits
      {"a == -1", "invalid"},            // '-' is no token of a condition and ends it
      {"a == !b", "invalid"},            // '==' is emitted before its second operand
      {"a = b", "invalid"},              // '=' is no operator: two values are left
      {"a == 1)", "invalid"},
      {"(a == 1", "invalid"},
      {"a ==", "invalid"},
      {"", "invalid"},
      {"a == NO_SUCH_NAME", "invalid"},
      {"Judge1 == 1", "invalid"},  // inside a condition a Judge is named only by its name
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(condition(c.text), c.cells);
  }
}

TEST(Conditions, JudgesExpandByName) {
  Compiled compiled = compile(expand("*Judge 1=IsLand: a == LAND\n"
                                     "*Judge 2: IsLand && b == 2\n"
                                     "*Judge 3: Later || b == 1\n"
                                     "*Judge 4=Later: b == 5\n"
                                     "*Judge 5=IsLand: b == 9\n"
                                     "*Judge 6: IsLand\n"
                                     "*Judge 7=Broken: a ==\n"
                                     "*Judge 8: Broken\n"));
  // IsLand's cells are inlined without their end. Then && b == 2 applies left to right: i12 &&
  // joins the result, and 2 == compares that.
  EXPECT_EQ(judge_cells(compiled, 2), "i7 2 == i12 && 2 == end");
  // A name defined by a later Judge cannot be used before it.
  EXPECT_EQ(judge_cells(compiled, 3), "invalid");
  EXPECT_TRUE(compiled.reported(3, "'Later' is no item keyword, value name or earlier Judge name"));
  // A repeated name keeps its first number.
  EXPECT_EQ(judge_cells(compiled, 6), "i7 2 == end");
  // A rejected Judge keeps its name, but has no cells to expand.
  EXPECT_EQ(judge_cells(compiled, 7), "invalid");
  EXPECT_EQ(judge_cells(compiled, 8), "invalid");
  // The rejected Judge 7 still owns the name Broken.
  EXPECT_EQ(RulFindRuleName(compiled.state, "Broken", kRuleJudge), 7);
  // Five of the eight Judges compile (1, 2, 4, 5 and 6). Judges 3, 7 and 8 are rejected.
  EXPECT_EQ(compiled.state->rules[kRuleJudge].count, 5u);
}

TEST(Conditions, JudgeStatements) {
  struct Case {
    const char *statement;
    const char *problem;  // null: compiled
  };
  // Judge13 takes its number 13 from its digits. 0=Zero gives no number, and 40000 and −3 fall
  // outside 1–32767.
  const Case cases[] = {
      {"*Judge 12: MVX_dmCopies > 1", nullptr},
      {"*Judge Judge13: MVX_dmCopies > 1", nullptr},  // the digits of the option count
      {"*Judge Wide: MVX_dmCopies > 1", "Judge 'Wide' has no number"},
      {"*Judge 0=Zero: MVX_dmCopies > 1", "Judge '0=Zero' has no number"},
      {"*Judge 40000: MVX_dmCopies > 1", "Judge number 40000 is outside 1-32767"},
      {"*Judge -3: MVX_dmCopies > 1", "Judge number -3 is outside 1-32767"},
      {"*Judge 14: MVX_dmCopies 1", "values are left without an operator between them"},
      {"*Judge 15: MVX_dmCopies = 1", "('=' is no operator)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    Compiled compiled = compile(c.statement);
    ASSERT_NE(compiled.state, nullptr);
    if (c.problem) {
      // A rejected statement adds no Judge and is reported on the text's first line.
      EXPECT_EQ(compiled.state->rules[kRuleJudge].count, 0u);
      EXPECT_TRUE(compiled.reported(1, c.problem)) << compiled.problem_text();
    } else {
      EXPECT_EQ(compiled.state->rules[kRuleJudge].count, 1u);
      EXPECT_TRUE(compiled.problems.empty()) << compiled.problem_text();
    }
  }
}

TEST(Conditions, Validation) {
  // Builds literals literal cells, then operators And cells, then End. Each And takes two values
  // and leaves one, so the stack peaks at literals and ends with literals − operators values.
  auto cells = [](int literals, int operators) {
    std::vector<RpnCell> out(static_cast<size_t>(literals), RpnCell{kRpnLiteral, 1});
    out.insert(out.end(), static_cast<size_t>(operators), RpnCell{kRpnOperator, kOpAnd});
    out.push_back(RpnCell{kRpnOperator, kOpEnd});
    return out;
  };
  // 127 literals reduced by 126 Ands peak at 127 and end with one value, and pass. 128 literals go
  // one deeper and fail.
  const std::vector<RpnCell> deep_enough = cells(127, 126), too_deep = cells(128, 127);
  EXPECT_EQ(RulValidateCondition(deep_enough.data(), deep_enough.size()), 1);
  EXPECT_EQ(RulValidateCondition(too_deep.data(), too_deep.size()), 0);
  // A Not with nothing beneath it, a missing End, an unknown cell kind and an unknown operator
  // code each make the condition fail.
  const RpnCell not_alone[] = {{kRpnOperator, kOpNot}, {kRpnOperator, kOpEnd}};
  const RpnCell no_end[] = {{kRpnItem, 7}};
  const RpnCell strange_kind[] = {{4, 0}, {kRpnOperator, kOpEnd}};
  const RpnCell strange_operator[] = {{kRpnItem, 7}, {kRpnOperator, 11}, {kRpnOperator, kOpEnd}};
  const RpnCell negated[] = {{kRpnItem, 7}, {kRpnOperator, kOpNot}, {kRpnOperator, kOpEnd}};
  EXPECT_EQ(RulValidateCondition(not_alone, 2), 0);
  EXPECT_EQ(RulValidateCondition(no_end, 1), 0);
  EXPECT_EQ(RulValidateCondition(strange_kind, 2), 0);
  EXPECT_EQ(RulValidateCondition(strange_operator, 3), 0);
  EXPECT_EQ(RulValidateCondition(negated, 3), 1);
  EXPECT_EQ(RulValidateCondition(negated, 2), 0);  // the count bounds the walk
}

// Hostile conditions fail their statement only.
TEST(Conditions, Limits) {
  // Wraps the item in depth pairs of parentheses. It then adds a plain Judge 2 to show that the
  // next statement still compiles.
  auto nested = [](int depth) {
    return "*Judge 1: " + std::string(static_cast<size_t>(depth), '(') + "MVX_dmCopies" +
           std::string(static_cast<size_t>(depth), ')') + "\n*Judge 2: MVX_dmCopies > 1\n";
  };
  // 64 levels reduce to just the item and end; 65 levels are rejected.
  Compiled deep = compile(nested(64));
  EXPECT_EQ(judge_cells(deep, 1), "i12 end");
  Compiled deeper = compile(nested(65));
  EXPECT_EQ(judge_cells(deeper, 1), "invalid");
  EXPECT_TRUE(deeper.reported(1, "parentheses nested more than 64 deep"));
  // Ten thousand levels fail Judge 1 only; Judge 2 still compiles.
  Compiled hostile = compile(nested(10000));
  EXPECT_EQ(judge_cells(hostile, 1), "invalid");
  EXPECT_EQ(judge_cells(hostile, 2), "i12 1 > end");

  // Each Judge doubles the one before: the cell cap stops the chain.
  std::string chain = "*Judge 1=J1: MVX_dmCopies > 1\n";
  // Judge k holds Judge k−1 twice plus one &&. The cells before the end therefore grow 3, 7, 15,
  // …, 2^(k+1) − 1.
  for (int k = 2; k <= 16; ++k)
    chain += "*Judge " + std::to_string(k) + "=J" + std::to_string(k) + ": J" + std::to_string(k - 1) + " && J" +
             std::to_string(k - 1) + "\n";
  chain += "*Judge 17: MVX_dmCopies > 2\n";
  Compiled doubling = compile(chain);
  ASSERT_NE(doubling.state, nullptr);
  const RuleHeader *longest = RulFindJudge(doubling.state, 12);
  ASSERT_NE(longest, nullptr);
  // Judge 12 has 8191 cells plus its end, exactly 8192. Judge 13 would need 16384 and is rejected.
  EXPECT_EQ(longest->length / sizeof(RpnCell), 8192u);
  EXPECT_EQ(RulFindJudge(doubling.state, 13), nullptr);
  EXPECT_TRUE(doubling.reported(13, "more than 8192 cells"));
  // The expected report treats J13 as an unknown word, so Judges 14 to 16 fail in turn. Judge 17
  // uses no Judge name and compiles.
  EXPECT_TRUE(doubling.reported(14, "'J13' is no item keyword"));
  EXPECT_EQ(judge_cells(doubling, 17), "i12 2 > end");

  // The 300-byte word hits the 144-byte limit, but that does not stop the next Judge.
  Compiled long_word = compile("*Judge 1: " + std::string(300, 'W') + " == 1\n*Judge 2: MVX_dmCopies > 1\n");
  EXPECT_EQ(judge_cells(long_word, 1), "invalid");
  EXPECT_TRUE(long_word.reported(1, "a word of 144 bytes or more"));
  EXPECT_EQ(judge_cells(long_word, 2), "i12 1 > end");
}

TEST(Conditions, References) {
  struct Case {
    const char *word;
    uint32_t reference;
  };
  // The high 16 bits give the prefix kind, from Judge 1 to AlertAction 6, and the low 16 bits the
  // number. NULL gives 0. Any other word gets kind 7, with 12 giving 0x7000c and Wide 0x70000.
  const Case cases[] = {{"Judge5", 0x10005},       {"Item2", 0x20002},     {"Action9", 0x30009},
                        {"Transact1", 0x40001},    {"Alert2", 0x50002},    {"AlertAction3", 0x60003},
                        {"NULL", 0},               {"Wide", 0x70000},      {"12", 0x7000c}};
  for (const Case &c : cases) EXPECT_EQ(RulParseReference(c.word), c.reference) << c.word;

  Compiled compiled = compile("*Judge 5=Wide: MVX_dmCopies > 1\n");
  ASSERT_NE(compiled.state, nullptr);
  // A Judge name resolves to its bare number 5, while a Judge7 word keeps its kind bits, 0x10007.
  EXPECT_EQ(RulResolveReference(compiled.state, "Wide", kRefJudge), 5u);
  EXPECT_EQ(RulResolveReference(compiled.state, "Judge7", kRefJudge), 0x10007u);
  // A prefix of another kind than the one asked for resolves to 0, and so do an unknown name, a
  // bare number and NULL.
  EXPECT_EQ(RulResolveReference(compiled.state, "Item7", kRefJudge), 0u);
  EXPECT_EQ(RulResolveReference(compiled.state, "AlertAction3", kRefAlert), 0u);
  EXPECT_EQ(RulResolveReference(compiled.state, "5", kRefJudge), 0u);  // a bare number is an unknown name
  EXPECT_EQ(RulResolveReference(compiled.state, "NULL", kRefJudge), 0u);
  EXPECT_EQ(RulResolveReference(compiled.state, "Wide", kRefItem), 0u);
  // Names added for Alerts resolve under kRefAlert to the number they were added with.
  EXPECT_EQ(RulAddRuleName(compiled.state, "Narrow", 3, kRuleAlert), 1);
  EXPECT_EQ(RulAddRuleName(compiled.state, "", 4, kRuleAlert), 1);
  EXPECT_EQ(RulResolveReference(compiled.state, "Narrow", kRefAlert), 3u);
  EXPECT_EQ(RulFindRuleName(compiled.state, "", kRuleAlert), 0);
}

}  // namespace
}  // namespace melv::test

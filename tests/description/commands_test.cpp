// Command groups, command strings, font lists and TTFS pairs, and what
// hostile command statements do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "description_helpers.hpp"

namespace melv::test {
namespace {
namespace commands_test {

// Lines 1-3: two Judges and a command string.
constexpr char kPrelude[] =
    "*Judge 1=J: MVX_dmCopies > 1\n"
    "*Judge 2=K: MVX_dmCopies > 5\n"
    "*CommandString 1: \"@PJL ENTER LANGUAGE=MELV<0A>\"\n";

// Follows the next links up to null; a null start gives an empty vector.
std::vector<const CommandElement *> list_of(const CommandElement *first) {
  std::vector<const CommandElement *> out;
  for (const CommandElement *e = first; e; e = e->next) out.push_back(e);
  return out;
}

// Tolerates null and returns a block only when the element's kind is kElementBlock, so ASSERT_NE
// on the result also checks the kind.
const CommandBlock *nested(const CommandElement *element) {
  return element && element->kind == kElementBlock ? reinterpret_cast<const BlockCommandElement *>(element)->block
                                                   : nullptr;
}

// Makes no kind check, so the caller must pass a string element. In a compiled group this field
// holds the CommandString number: StringType 1 reads back as 1.
int64_t string_number(const CommandElement *element) {
  return static_cast<int64_t>(reinterpret_cast<const StringCommandElement *>(element)->length);
}

struct Case {
  const char *name;
  std::string text;  // after kPrelude (lines 1-3)
  std::function<void(const Compiled &)> check;
};

TEST(CommandGroups, Blocks) {
  const Case cases[] = {
      {"Command with Else: a then-list and an else-list",
       "*CommandGroup: JobStart { Type: StringType 1\n"
       "  Command: J { Type: StringType 1 } Else { Type: StringType 2 } }\n",
       [](const Compiled &c) {
         // The group's own block is unconditional (condition 0) with no else list. Its then-list
         // holds the StringType element and then the nested block for Command J.
         const CommandBlock *group = c.header().jobStart;
         ASSERT_NE(group, nullptr);
         EXPECT_EQ(group->condition, 0u);
         EXPECT_EQ(group->elseList, nullptr);
         const auto then = list_of(group->thenList);
         ASSERT_EQ(then.size(), 2u);
         EXPECT_EQ(then[0]->kind, kElementString);
         EXPECT_EQ(string_number(then[0]), 1);
         const CommandBlock *block = nested(then[1]);
         ASSERT_NE(block, nullptr);
         EXPECT_EQ(block->condition, 1u);  // the Judge number until the image is built
         ASSERT_EQ(list_of(block->thenList).size(), 1u);
         ASSERT_EQ(list_of(block->elseList).size(), 1u);
         // The else list's first element is the StringType 2 element, kept although CommandString
         // 2 has no declaration.
         EXPECT_EQ(string_number(block->elseList), 2);
         // CommandString 2 is never declared.
         EXPECT_TRUE(c.reported(4, "CommandString 2 is never declared"));
       }},
      {"empty branches give no block",
       "*CommandGroup: JobEnd { Command: J { } Else { } }\n"
       "*CommandGroup: PageEnd { Command: J { } Else { } Type: FontType }\n",
       [](const Compiled &c) {
         // Both branches of JobEnd's Command are empty, so the block is dropped and the group, now
         // empty, is null. PageEnd keeps only its FontType element, which compiles to
         // kElementDeviceFonts.
         EXPECT_EQ(c.header().jobEnd, nullptr);
         EXPECT_TRUE(c.reported(4, "command group JobEnd holds no element"));
         ASSERT_NE(c.header().pageEnd, nullptr);
         const auto then = list_of(c.header().pageEnd->thenList);
         ASSERT_EQ(then.size(), 1u);
         EXPECT_EQ(then[0]->kind, kElementDeviceFonts);
       }},
      {"ElseIf is an else-list of one conditional element",
       "*CommandGroup: PageStart { Command: J { Type: FontType } ElseIf: K { Type: StringType 1 }\n"
       "  ElseIf : Judge1 { Type: FontType } Else { Type: GroupType MVX_dmCopies } }\n",
       [](const Compiled &c) {
         // Each ElseIf becomes a block inside the else list of the one before: J (1), then K (2),
         // then Judge1, which names the same Judge as J (1). The final Else gives the innermost
         // block a plain element list.
         const CommandBlock *block = nested(c.header().pageStart->thenList);
         ASSERT_NE(block, nullptr);
         EXPECT_EQ(block->condition, 1u);
         const auto otherwise = list_of(block->elseList);
         ASSERT_EQ(otherwise.size(), 1u);
         const CommandBlock *second = nested(otherwise[0]);
         ASSERT_NE(second, nullptr);
         EXPECT_EQ(second->condition, 2u);
         const CommandBlock *third = nested(second->elseList);
         ASSERT_NE(third, nullptr);
         EXPECT_EQ(third->condition, 1u);
         ASSERT_NE(third->elseList, nullptr);
         EXPECT_EQ(third->elseList->kind, kElementItemCommand);
       }},
      {"Command NULL is unconditional and no Else is looked for",
       "*CommandGroup: DocReset { Command: NULL { Type: FontType } Else { Type: StringType 1 } }\n",
       [](const Compiled &c) {
         // With NULL the block gets condition 0, and parsing stops at Else, so its StringType
         // element is never compiled and the list holds one element.
         const auto then = list_of(c.header().docReset->thenList);
         ASSERT_EQ(then.size(), 1u);
         const CommandBlock *block = nested(then[0]);
         ASSERT_NE(block, nullptr);
         EXPECT_EQ(block->condition, 0u);
         EXPECT_EQ(block->elseList, nullptr);
         EXPECT_TRUE(c.reported(4, "'Else' is no Command or Type label; the element list ends there"));
       }},
      {"labels with a blank before the colon, item commands and variants",
       "*CommandGroup: JobStart { Type : GroupType MVX_dmCopies 2\n Type:GroupType MVX_dmDuplex\n"
       " Type: GroupType MVX_dmColor -3 }\n",
       [](const Compiled &c) {
         // GroupType takes a keyword and an optional signed variant, which defaults to 0. A blank
         // before the colon, or none after it, is accepted.
         const auto then = list_of(c.header().jobStart->thenList);
         ASSERT_EQ(then.size(), 3u);
         const auto *first = reinterpret_cast<const ItemCommandElement *>(then[0]);
         EXPECT_EQ(first->keywordId, keyword_id("MVX_dmCopies"));
         EXPECT_EQ(first->variant, 2);
         EXPECT_EQ(reinterpret_cast<const ItemCommandElement *>(then[1])->variant, 0);
         EXPECT_EQ(reinterpret_cast<const ItemCommandElement *>(then[1])->keywordId, keyword_id("MVX_dmDuplex"));
         EXPECT_EQ(reinterpret_cast<const ItemCommandElement *>(then[2])->variant, -3);
       }},
      {"elements that do not come out",
       "*CommandGroup: JobStart { Type: GroupType NoSuchKeyword 4\n Type: StringType 0\n"
       " Type: PictureType\n Type: StringType 1 }\n",
       [](const Compiled &c) {
         const auto then = list_of(c.header().jobStart->thenList);
         ASSERT_EQ(then.size(), 1u);
         EXPECT_EQ(string_number(then[0]), 1);
         EXPECT_TRUE(c.reported(4, "GroupType names 'NoSuchKeyword', which is no item keyword; no element"));
         EXPECT_TRUE(c.reported(4, "StringType names no CommandString number"));
         EXPECT_TRUE(c.reported(4, "unknown element type 'PictureType'"));
       }},
      {"an unknown group name or a missing brace changes nothing",
       "*CommandGroup: JobStart { Type: FontType }\n*CommandGroup: JobMiddle { Type: StringType 1 }\n"
       "*CommandGroup: JobStart Type: StringType 1\n",
       [](const Compiled &c) {
         ASSERT_NE(c.header().jobStart, nullptr);
         EXPECT_EQ(c.header().jobStart->thenList->kind, kElementDeviceFonts);
         EXPECT_EQ(c.header().jobEnd, nullptr);
         EXPECT_EQ(c.header().pageStart, nullptr);
         EXPECT_EQ(c.header().pageEnd, nullptr);
         EXPECT_EQ(c.header().docReset, nullptr);
         EXPECT_TRUE(c.reported(5, "unknown command group 'JobMiddle'"));
         EXPECT_TRUE(c.reported(6, "command group JobStart without '{'"));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The prelude supplies Judges 1 and 2 and CommandString 1, which the cases refer to.
    const Compiled compiled = compile(std::string(kPrelude) + c.text);
    ASSERT_NE(compiled.state, nullptr);
    c.check(compiled);
  }
}

TEST(CommandGroups, CommandStrings) {
  const Compiled c = compile(std::string(kPrelude) +
                             "*CommandString 2: \"A<00>B\"\n*CommandString 3: \"\"\n*CommandString 4: none\n"
                             "*CommandString 0: \"zero\"\n");
  const RuleList &list = c.state->commandStrings;
  // Three are stored: 1, 2 and 0. The string 0 is kept although it is reported, while the empty
  // text of 3 and the bare word of 4 count as no quoted text and are left out.
  ASSERT_EQ(list.count, 3u);
  // <0A> becomes a newline byte. The lengths fit a count of the bytes up to and including the
  // first NUL: 24 characters plus the newline plus NUL make 26, and "A<00>B" gives A plus NUL,
  // which is 2.
  EXPECT_STREQ(static_cast<const char *>(list.first->payload), "@PJL ENTER LANGUAGE=MELV\n");
  EXPECT_EQ(list.first->length, 26u);
  EXPECT_EQ(list.first->next->length, 2u);  // up to the first NUL
  EXPECT_TRUE(c.reported(5, "CommandString 3 without a quoted text"));
  EXPECT_TRUE(c.reported(6, "CommandString 4 without a quoted text"));
  EXPECT_TRUE(c.reported(7, "CommandString 0 can never be referred to"));
}

// Formats each of `count` slots as "id:name", or as "-" for a null slot, so a check can see slots
// beyond the stored count.
std::vector<std::string> font_names(FontEntry *const *list, uint32_t count) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(list[i] ? std::to_string(list[i]->fontId) + ":" + list[i]->name : "-");
  return out;
}

TEST(CommandGroups, FontLists) {
  const Compiled c = compile(
      "*DeviceFonts: IDList { {\"Courier\" 5} {\"Times\" 6} {\"\" 7} {\"Gothic\" 8} }\n"
      "*FontCartridge: IDList { {\"Old\" 1} }\n"
      "*FontCartridge: IDList {\n  {\"Brace%}y\" 21}\n  { \"Plain\" }\n}\n"
      "*DeviceFonts: IDList { }\n*DeviceFonts: Fonts { {\"X\" 1} }\n");
  // Input lines: 1 the first DeviceFonts, 2 the "Old" cartridge, 3 to 6 the second cartridge list,
  // 7 the empty DeviceFonts, 8 the one that uses Fonts.
  const CompiledDescription &h = c.header();
  // An empty third name ends the reading: a count of 2, the array keeps four links.
  ASSERT_EQ(h.deviceFontCount, 2u);
  // Four slots are read although the count is 2: the array has room for the four entries written,
  // and the two after the stop stay null.
  EXPECT_EQ(font_names(h.deviceFonts, 4), (std::vector<std::string>{"5:Courier", "6:Times", "-", "-"}));
  EXPECT_TRUE(c.reported(1, "DeviceFonts entry 3 is no {\"name\" id}; the list keeps 2 of 4"));
  // A later list replaces the earlier; a number may be missing.
  ASSERT_EQ(h.fontCartridgeCount, 2u);
  EXPECT_EQ(font_names(h.fontCartridges, 2), (std::vector<std::string>{"21:Brace}y", "0:Plain"}));
  EXPECT_TRUE(c.reported(7, "DeviceFonts lists no font; nothing stored"));
  EXPECT_TRUE(c.reported(8, "DeviceFonts needs 'IDList {...}'"));
}

TEST(CommandGroups, TtfsPairs) {
  const Compiled c = compile(
      "*OpenUI *MVX_dmOrientation: FontTbl\n"
      "*MVX_dmOrientation IDS_ORIENTATION_PORTRAIT: \"P\"\n"
      "*MVX_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"L\"\n"
      "*TTFS *MVX_dmOrientation IDS_ORIENTATION_PORTRAIT: IDList { {\"Arial\" \"Helvet\"} {\"Times New Roman\" \"Times\"}\n"
      "  {\"Courier New\" \"\"} }\n"
      "*TTFS *MVX_dmOrientation IDS_ORIENTATION_UNKNOWN: IDList { {\"A\" \"B\"} }\n"
      "*CloseUI: *MVX_dmOrientation\n"
      "*OpenUI *MVX_dmDuplex: PickOne\n*MVX_dmDuplex IDS_ORIENTATION_PORTRAIT: \"P\"\n"
      "*TTFS *MVX_dmDuplex IDS_ORIENTATION_PORTRAIT: IDList { {\"A\" \"B\"} }\n*CloseUI: *MVX_dmDuplex\n"
      "*TTFS *MVX_dmDuplex IDS_ORIENTATION_PORTRAIT: IDList { {\"A\" \"B\"} }\n");
  // A FontTbl choice's values are FontChoice records linked through head.next: portrait first,
  // with its pairs, then landscape, which has none.
  const DescriptionNode *node = c.node("MVX_dmOrientation");
  ASSERT_NE(node, nullptr);
  const FontChoice *font = reinterpret_cast<const FontChoice *>(node->values);
  ASSERT_EQ(font->pairCount, 2u);
  EXPECT_STREQ(font->trueTypeNames[1], "Times New Roman");
  EXPECT_STREQ(font->deviceNames[1], "Times");
  // The third pair is rejected because its device name is empty, but its slot exists and stays
  // null.
  EXPECT_EQ(font->trueTypeNames[2], nullptr);
  EXPECT_EQ(reinterpret_cast<const FontChoice *>(font->head.next)->pairCount, 0u);
  EXPECT_TRUE(c.reported(4, "TTFS pair 3 is no {\"TrueType name\" \"device name\"}; 2 of 3 kept"));
  EXPECT_TRUE(c.reported(6, "no choice of *MVX_dmOrientation"));
  // On a choice of another kind the statement is skipped.
  EXPECT_TRUE(c.reported(10, "TTFS needs a FontTbl block, *MVX_dmDuplex is PickOne"));
  EXPECT_TRUE(c.reported(12, "TTFS outside an OpenUI block"));
}

// Hostile command statements: deep chains are cut at the nesting cap (that
// statement fails, the rest compiles) and malformed ones are skipped.
TEST(CommandGroups, BadInput) {
  // 10000 ElseIf links, each nested in the else list of the one before, and 10000 Commands nested
  // inside one another. Both pass the cap, and only the statement that passes it is lost: PageEnd
  // after them still compiles.
  std::string chain = "*CommandGroup: JobStart { Command: J { Type: FontType }";
  for (int i = 0; i < 10000; ++i) chain += " ElseIf: J { Type: FontType }";
  chain += " }\n";
  std::string nesting = "*CommandGroup: JobEnd { ";
  for (int i = 0; i < 10000; ++i) nesting += "Command: J { ";
  nesting += std::string(10000, '}') + " }\n";
  const Compiled c = compile(std::string(kPrelude) + chain + nesting +
                             "*CommandGroup: PageEnd { Type: StringType 1 }\n");
  ASSERT_NE(c.state, nullptr);
  EXPECT_EQ(c.header().jobStart, nullptr);
  EXPECT_EQ(c.header().jobEnd, nullptr);
  EXPECT_TRUE(c.reported(4, "command blocks nested more than 64 deep; statement skipped"));
  EXPECT_TRUE(c.reported(5, "command blocks nested more than 64 deep; statement skipped"));
  ASSERT_NE(c.header().pageEnd, nullptr);

  // A chain just inside the cap compiles.
  std::string inside = "*CommandGroup: JobStart { Command: J { Type: FontType }";
  // The first Command plus 62 ElseIf make 63 blocks, each inside the one before.
  for (int i = 0; i < 62; ++i) inside += " ElseIf: J { Type: FontType }";
  const Compiled fits = compile(std::string(kPrelude) + inside + " }\n");
  EXPECT_NE(fits.header().jobStart, nullptr) << fits.problem_text();

  // Each text is followed by a good PageEnd statement. Each must leave a report and still let that
  // statement compile, showing that parsing picks up again at the next statement.
  const char *const malformed[] = {
      "*CommandGroup:\n",
      "*CommandGroup: JobStart\n",
      "*CommandGroup: JobStart { Command: J { Type: FontType } ElseIf: K }\n",
      "*CommandGroup: JobStart { Command }\n",
      "*CommandGroup: JobStart { Command: }\n",
      "*CommandGroup: JobStart { Command: J }\n",
      "*CommandGroup: JobStart { Command: J { Type } ElseIf }\n",
      "*CommandGroup: JobStart { Command: J { } ElseIf: }\n",
      "*CommandGroup: JobStart { Type: GroupType }\n",
      "*CommandGroup: JobStart { Type: StringType }\n",
      "*CommandGroup: JobStart { \"quoted\" }\n",
      "*CommandGroup: JobStart { Command: J { Type: FontType } Else }\n",
      "*DeviceFonts: IDList { {\"unclosed\" 3 {} } }\n",
      "*DeviceFonts: IDList { { 3 \"late\" } }\n",
      "*DeviceFonts: IDList\n",
      "*FontCartridge: IDList { {\"a\" 1} {\"b\" \"c\"} }\n",
      "*TTFS: IDList { }\n",
      "*Item 1: {{{{{{{{{{ }}}}}}}}}}\n",
      "*Alert 1: { J MVX_ScaleIllegalMessage MB_OK MB_OK AlertAtOnce AlertAction1 J J J J J J }\n",
      "*Exclusive: }\n",
      "*Exclusive:\n",
      "*Exclusive: { , , , , , , , , , }\n",
      "*Alert 1: { ( ) ( ) <= >= }\n",
      "*Item 1=: { IDS_ORIENTATION_PORTRAIT 12ab Judge99999 }\n",
      "*Action 1: { MVX_dmCopies Default MVX_IDD_FINISH Default }\n",
  };
  std::vector<std::string> texts(std::begin(malformed), std::end(malformed));
  // A 300-character word and a 300-digit number in one Item statement.
  texts.push_back("*Item 1: { " + std::string(300, 'A') + " " + std::string(300, '1') + " }\n");
  for (const std::string &text : texts) {
    SCOPED_TRACE(text);
    const Compiled bad = compile(std::string(kPrelude) + text + "*CommandGroup: PageEnd { Type: FontType }\n");
    ASSERT_NE(bad.state, nullptr);
    EXPECT_FALSE(bad.problems.empty());  // never passed over in silence
    EXPECT_NE(bad.header().pageEnd, nullptr);
  }
}

}  // namespace commands_test
}  // namespace
}  // namespace melv::test

// The compiler as a whole: files through the platform, bad input, memory
// failures, the FileVersion pre-read and the diagnostics.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/description/compiler.hpp"
#include "description_helpers.hpp"
#include "fresh_root.hpp"
#include "plat/testing.h"

namespace melv::test {
namespace {

// Platform path of the data file the tests compile; the host file that write_file fills for it is
// the one named below.
constexpr char16_t kDataFile[] = u"C:\\drv\\kestro.mdd";
// Host-side counterpart of kDataFile, so writing here changes what the compiler reads through the
// platform layer at that path.
constexpr char kDataFileHost[] = "drives/c/drv/kestro.mdd";

TEST(DescriptionCompiler, CompilesAFileThroughThePlatform) {
  write_file(kDataFileHost, fixture("declarations.mdd"));
  DescriptionCompiler *state = RulParseDescription(kDataFile);
  ASSERT_NE(state, nullptr);
  DescriptionSummary summary;
  RulSummarizeDescription(state, &summary);
  // The declarations fixture yields 8 nodes and 2 rules. The Declarations tests check the same
  // counts when they compile that fixture's bytes.
  EXPECT_EQ(summary.nodes, 8u);
  EXPECT_EQ(summary.rules, 2u);
  RulFreeDescriptionCompiler(state);
  // Freeing the compiler must give back every block the compilation took, as counted by the
  // platform's test allocator.
  EXPECT_EQ(PlatTestLiveBlocks(), 0);
}

TEST(DescriptionCompiler, FilesThatCannotBeRead) {
  // A missing file, an empty file and a null path each give null, never a compiler with no nodes.
  EXPECT_EQ(RulParseDescription(u"C:\\drv\\missing.mdd"), nullptr);
  write_file(kDataFileHost, "");
  EXPECT_EQ(RulParseDescription(kDataFile), nullptr);  // an empty file cannot be mapped
  EXPECT_EQ(RulParseDescription(nullptr), nullptr);
  EXPECT_EQ(PlatTestLiveBlocks(), 0);
}

TEST(DescriptionCompiler, OnlyMalformedStatements) {
  // The text has seven lines, and exactly six reports are expected, all malformed. The compilation
  // itself still succeeds, with no nodes, no node list and every slot empty.
  Compiled c = compile("* no keyword\n*A b c d: e\n*B: x)\n*C: \"(\"\n*D: (}\nno star\n*E f\n");
  ASSERT_NE(c.state, nullptr);
  EXPECT_EQ(c.node_count(), 0u);
  EXPECT_EQ(c.header().nodeList, nullptr);
  for (int slot = 0; slot < kNodeSlotCount; ++slot) ASSERT_EQ(c.header().nodeSlots[slot], nullptr);
  EXPECT_EQ(c.problems.size(), 6u) << c.problem_text();
  for (const Problem &p : c.problems) EXPECT_EQ(p.kind, kProblemMalformed);
}

TEST(DescriptionCompiler, TheLastStatementNeedsItsLineEnd) {
  // The text stops right after the CloseUI statement, with no line end.
  Compiled c = compile("*OpenUI *MVX_dmCopies: Numeric\n*CloseUI: *MVX_dmCopies", false);
  ASSERT_NE(c.state, nullptr);
  EXPECT_TRUE(c.reported(2, "the statement is dropped")) << c.problem_text();
  EXPECT_TRUE(c.reported(2, "the block of *MVX_dmCopies is never closed"));
  EXPECT_EQ(c.problems.size(), 2u);
}

// Words far longer than any name are unknown words wherever they stand.
TEST(DescriptionCompiler, OverlongWords) {
  // A 300-byte word, longer than any keyword, type word or value name.
  const std::string w(300, 'W');
  Compiled c = compile("*OpenUI *MVX_dmOrientation: " + w + "\n*Default" + "MVX_dmOrientation: " + w +
                       "\n*MVX_dmOrientation " + w + ": \"x\"\n*MVX_dmOrientation: IDList {" + w + " {" + w +
                       "}}\n*CloseUI: *" + w + "\n*OpenUI *" + w + ": PickOne\n*OpenUI *MVX_dmPaperSize: PickPage\n" +
                       "*PageValue *MVX_dmPaperSize " + w + ": " + w + " " + w + " \"1\"\n*SlotPaper *MVX_dmPaperSize " + w + ": {" + w + "}\n" +
                       "*CloseUI: *MVX_dmPaperSize\n*OpenUI *MVX_kdmUserID: String\n*StringValue: 8 " + w + " | " + w +
                       "\n*CloseUI: *MVX_kdmUserID\n");
  ASSERT_NE(c.state, nullptr);
  // Only three blocks open on known keywords, so there are three nodes. The OpenUI on the overlong
  // keyword makes none.
  EXPECT_EQ(c.node_count(), 3u);
  // The overlong type word falls back to PickOne, and every choice statement naming the word is
  // rejected, so no values are stored.
  EXPECT_EQ(c.node("MVX_dmOrientation")->kind, kKindPickOne);
  EXPECT_EQ(c.node("MVX_dmOrientation")->values, nullptr);
  // These are the description lines that carry the word. The remaining OpenUI and CloseUI lines
  // hold only known words and need no report.
  const uint32_t lines[] = {1, 2, 3, 4, 5, 6, 8, 9, 12};
  for (uint32_t line : lines) {
    bool found = false;
    for (const Problem &p : c.problems) found = found || p.line == line;
    EXPECT_TRUE(found) << "line " << line << "\n" << c.problem_text();
  }
  // Reports stay under 400 bytes even though the words they may quote are 300 bytes long.
  for (const Problem &p : c.problems) EXPECT_LT(p.message.size(), 400u);
}

// Failing each allocation of a compilation in turn gives null and leaves
// nothing allocated; an allocation that is not reached ends the loop.
TEST(DescriptionCompiler, EveryAllocationFailure) {
  // Each fixture is compiled both from bytes and through the file path. The mapping allocations
  // are therefore failed too.
  for (const char *name : {"declarations.mdd", "rules.mdd"}) {
    SCOPED_TRACE(name);
    const std::string text = fixture(name);
    write_file(kDataFileHost, text);
    auto from_bytes = [&text] { return RulParseDescriptionBytes(text.data(), text.size(), nullptr); };
    auto from_file = [] { return RulParseDescription(kDataFile); };
    for (const auto &compile_once : {std::function<DescriptionCompiler *()>(from_bytes), std::function<DescriptionCompiler *()>(from_file)}) {
      int failures = 0;
      // n is the allocation to fail, counted from the first. The 10000 cap stops the loop if a
      // compilation never succeeds.
      for (LONG n = 1;; ++n) {
        ASSERT_LT(n, 10000);
        // The difference taken after the attempt tells how many allocations this attempt made, so
        // a success can be checked against n.
        const LONG before = PlatTestAllocationCount();
        PlatTestFailAllocation(n, FALSE);
        DescriptionCompiler *state = compile_once();
        // Failing is switched off before anything else allocates, the free below included.
        PlatTestFailAllocation(0, FALSE);
        const LONG used = PlatTestAllocationCount() - before;
        if (state) {
          // Succeeding is right only when the failing allocation was never made.
          EXPECT_LT(used, n) << "allocation " << n << " failed, yet the compilation succeeded";
          RulFreeDescriptionCompiler(state);
          // The first success ends the search, because n has passed the last allocation the
          // compilation makes.
          break;
        }
        ++failures;
        // A failed compilation must release every block it took before the failing allocation.
        ASSERT_EQ(PlatTestLiveBlocks(), 0) << "after failing allocation " << n;
      }
      // More than ten failures means at least eleven distinct allocation points were each failed
      // and unwound.
      EXPECT_GT(failures, 10);
    }
  }
}

TEST(DescriptionCompiler, ReadFileVersion) {
  // Holds 14 characters and a terminator, so the 18-digit version below is cut to 14.
  char16_t version[15];
  // Fills the buffer with '#' so that a call which writes nothing can be detected.
  auto reset = [&version] {
    for (char16_t &c : version) c = u'#';
  };
  write_file(kDataFileHost, "*OpenUI *MVX_dmCopies: Numeric\n*FileVersion: 9.00\n*FileVersion: 8.00\n");
  reset();
  // Only the first FileVersion counts, even when other statements come before it; 8.00 is ignored.
  EXPECT_EQ(RulReadFileVersion(kDataFile, version), 1);
  EXPECT_EQ(std::u16string(version), u"9.00");
  write_file(kDataFileHost, "*FileVersion: 123456789012345678\n");
  EXPECT_EQ(RulReadFileVersion(kDataFile, version), 1);
  EXPECT_EQ(std::u16string(version), u"12345678901234");
  write_file(kDataFileHost, "*OpenUI *MVX_dmCopies: Numeric\n");
  reset();
  // A file without FileVersion and a missing file both still return 1 and leave the buffer
  // untouched.
  EXPECT_EQ(RulReadFileVersion(kDataFile, version), 1);
  EXPECT_EQ(version[0], u'#');
  EXPECT_EQ(RulReadFileVersion(u"C:\\drv\\missing.mdd", version), 1);
  EXPECT_EQ(version[0], u'#');
  EXPECT_EQ(PlatTestLiveBlocks(), 0);
}

// The compiler's own FileVersion handling matches the pre-read.
TEST(DescriptionCompiler, FileVersionStatement) {
  // The empty second FileVersion is reported and leaves the header's version empty, not the first
  // one's text.
  Compiled c = compile("*FileVersion: \"9.00\" x\n*FileVersion:\n");
  ASSERT_NE(c.state, nullptr);
  EXPECT_EQ(std::u16string(c.header().fileVersion), u"");
  EXPECT_TRUE(c.reported(2, "empty FileVersion"));
  Compiled d = compile("*FileVersion: \"9.00\" x\n");
  // Everything after the colon is kept verbatim, the quotes and the trailing word included.
  EXPECT_EQ(std::u16string(d.header().fileVersion), u"\"9.00\" x");
}

TEST(DescriptionCompiler, NodeSlots) {
  struct Case {
    uint16_t id;
    int slot;
  };
  // Three ranges are mapped. Ids 1–696 take slots 0–695 (id − 1), ids 10001–10434 take 696–1129
  // (id − 9305), and ids 697–1543 take 1130–1976 (id + 433). Ids 0, 1544, 9999 and 10435 get −1.
  const Case cases[] = {{0, -1},    {1, 0},        {696, 695},    {697, 1130}, {1543, 1976},
                        {1544, -1}, {9999, -1},    {10001, 696},  {10434, 1129}, {10435, -1}};
  for (const Case &c : cases) EXPECT_EQ(RulNodeSlotIndex(c.id), c.slot) << c.id;
}

TEST(DescriptionCompiler, ValueShapes) {
  struct Case {
    uint16_t kind;
    NodeValueShape shape;
    bool current;
  };
  // One value kind, alone or ORed with Identity or TypeUnknown, keeps its shape. Two value kinds,
  // or a flag alone, give kShapeNone. Only PickOne, PickPage, PickSlot and FontTbl keep a current
  // choice.
  const Case cases[] = {
      {kKindPickOne, kShapeChoices, true},
      {kKindPickMany, kShapeChoices, false},
      {kKindBoolean, kShapeBoolean, false},
      {kKindNumeric, kShapeNumeric, false},
      {kKindString, kShapeString, false},
      {kKindPickPage, kShapePageChoices, true},
      {kKindPickSlot, kShapeSlotChoices, true},
      {kKindFontTbl, kShapeFontChoices, true},
      {kKindIdentity | kKindPickPage, kShapePageChoices, true},
      {kKindTypeUnknown | kKindPickOne, kShapeChoices, true},
      {kKindIdentity, kShapeNone, false},
      {kKindTypeUnknown, kShapeNone, false},
      {kKindPickOne | kKindNumeric, kShapeNone, false},
      {kKindPickOne | kKindPickMany, kShapeNone, false},
      {kKindPickPage | kKindBoolean, kShapeNone, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(RulNodeValueShape(c.kind), c.shape) << c.kind;
    EXPECT_EQ(RulHasCurrentChoice(c.kind), c.current) << c.kind;
  }
  // Choice record size in bytes for each shape. Numeric has no choice records, so it gives 0.
  EXPECT_EQ(RulChoiceSize(kShapeChoices), 24u);
  EXPECT_EQ(RulChoiceSize(kShapePageChoices), 40u);
  EXPECT_EQ(RulChoiceSize(kShapeSlotChoices), 40u);
  EXPECT_EQ(RulChoiceSize(kShapeFontChoices), 48u);
  EXPECT_EQ(RulChoiceSize(kShapeNumeric), 0u);
}

}  // namespace
}  // namespace melv::test

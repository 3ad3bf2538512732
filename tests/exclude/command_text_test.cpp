// Command text of the command-string interface: the line parser, the
// command base, updates and the change list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/command_text.hpp"
#include "command_fixture.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

// Each case pairs a text with ExcParseLine's answer: on success, the bytes taken up to and
// including CRLF; -1 for a malformed line; 0 when only blanks or nothing remain. For example,
// "@PJL SET COPIES = 2\r\n" takes 4+1+3+1+6+1+1+1+1+2 = 21 bytes.
TEST(CommandLine, ParsesOneLineByteByByte) {
  // A 271-byte token is still accepted, as a name; 272 bytes is refused, both as a name and as a
  // value. The accepted case takes 9 bytes for "@PJL SET ", 271 for the name and 6 for " = 1\r\n".
  const std::string token271(271, 'N');
  const std::string token272(272, 'N');
  const struct {
    std::string text;
    int result;
    const char *name;
    const char *value;
  } cases[] = {
      {"@PJL SET COPIES = 2\r\n", 21, "COPIES", "2"},
      {"  @PJL SET COPIES = 2 \r\n", 24, "COPIES", "2"},
      {"@PJL\tSET\tCOPIES\t=\t2\t\r\nnext", 22, "COPIES", "2"},
      {"@PJL SET COPIES =2\r\n", 20, "COPIES", "2"},  // after '=' no blank is needed
      {"@PJL SET COPIES = \x82\xa0\r\n", 22, "COPIES", "\x82\xa0"},  // high bytes are token material
      {"@PJL SET " + token271 + " = 1\r\n", 9 + 271 + 6, token271.c_str(), "1"},
      {"@PJL SET COPIES= 2\r\n", -1, "", ""},
      {"@PJL SET COPIES = 2\n", -1, "", ""},
      {"@PJL SET COPIES = 2", -1, "", ""},
      {"@pjl set COPIES = 2\r\n", -1, "", ""},
      {"@PJL set COPIES = 2\r\n", -1, "", ""},
      {"@PJL SET COPIES = 2 3\r\n", -1, "", ""},
      {"@PJL SET COPIES = \r\n", -1, "", ""},
      {"@PJL SET " + token272 + " = 1\r\n", -1, "", ""},
      {"@PJL SET COPIES = " + token272 + "\r\n", -1, "", ""},
      {"\r\n", -1, "", ""},
      {"  \t ", 0, "", ""},
      {"", 0, "", ""},
  };
  // Name and value are compared only when a line was taken, because a refused or empty line gives
  // no words to compare.
  for (const auto &c : cases) {
    char name[kExcTokenBytes], value[kExcTokenBytes];
    EXPECT_EQ(ExcParseLine(c.text.c_str(), name, value), c.result) << c.text;
    if (c.result > 0) {
      EXPECT_STREQ(name, c.name);
      EXPECT_STREQ(value, c.value);
    }
  }
}

// ExcLookUpValue scans line by line and keeps the first value for a name. It stops at the first
// line that does not parse. When nothing is found, or the text is null, it writes an empty value.
TEST(CommandLine, LookUpStopsAtTheFirstMatchAndAtALineThatFails) {
  char value[kExcTokenBytes];
  // B appears twice, with 2 then 3, and C comes only after the unparseable "junk" line, so the
  // scan never reaches it.
  const std::string text = pjl("A", "1") + pjl("B", "2") + pjl("B", "3") + "junk\r\n" + pjl("C", "4");
  ExcLookUpValue(text.c_str(), "B", value);
  EXPECT_STREQ(value, "2");
  ExcLookUpValue(text.c_str(), "C", value);
  EXPECT_STREQ(value, "");
  ExcLookUpValue(nullptr, "A", value);
  EXPECT_STREQ(value, "");
}

// The buffer starts at 4096 bytes of capacity. Appending 5000 bytes needs more than one step, so
// capacity becomes 8192 while the content stays intact.
TEST(CommandLine, TheTextBufferGrowsByWholeStepsKeepingItsContent) {
  ExcText text;
  ASSERT_TRUE(ExcTextInit(text));
  EXPECT_EQ(text.capacity, 4096u);
  const std::string chunk(1000, 'x');
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(ExcTextAppend(text, chunk.c_str()));
  EXPECT_EQ(text.length, 5000u);
  EXPECT_EQ(text.capacity, 8192u);
  EXPECT_EQ(std::string(text.bytes), std::string(5000, 'x'));
  // ExcTextAppendEnd adds one byte to the length, taking it from 5000 to 5001.
  ASSERT_TRUE(ExcTextAppendEnd(text));
  EXPECT_EQ(text.length, 5001u);
  ExcTextFree(text);
}

// Adds nothing to CommandFixture; the name only groups the base tests.
class CommandBase : public CommandFixture {};

// A base is taken when TRAY, APLPAGESIZE, APLPAGELAYOUT and PAPER are all present, in any order.
// Names with no row, such as NOSUCHNAME, are dropped from the kept text. A taken base reports
// needed 0 and an empty change list.
TEST_F(CommandBase, TheFourRequiredCommandsAreKeptInTheProgramsOrder) {
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  const std::string base = pjl("TRAY", "ALL") + pjl("APLPAGESIZE", "A4") + pjl("NOSUCHNAME", "X") +
                           pjl("APLPAGELAYOUT", "PORTRAIT") + pjl("PAPER", "SAME");
  int32_t needed = -1;
  // The change text is printed only when the expectation fails.
  EXPECT_EQ(CmdSetCommandBase(handle, base.c_str(), &needed), 0) << change(handle);
  EXPECT_EQ(needed, 0);
  EXPECT_EQ(change(handle), "");
  // Kept lines are rewritten with a blank before CRLF and keep the order the program gave. Under
  // the model's description, TRAY ALL sets the source item to 7 and A4 sets the paper item to 9.
  EXPECT_EQ(kept(handle), "@PJL SET TRAY = ALL \r\n@PJL SET APLPAGESIZE = A4 \r\n"
                          "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET PAPER = SAME \r\n");
  EXPECT_EQ(item(handle, item::dmDefaultSource), 7);
  EXPECT_EQ(item(handle, item::dmPaperSize), 9);
}

// A refused base returns -2 when a required command is missing, or for null or empty text. It
// returns -1 when a line is malformed. Either way, it drops the earlier good base and puts the
// items back to their values at open.
TEST_F(CommandBase, RefusedBasesLeaveTheHandleAsOpened) {
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  const int32_t storedCopies = item(handle, item::dmCopies);
  const int32_t storedSource = item(handle, item::dmDefaultSource);
  const std::string withoutTray = pjl("APLPAGESIZE", "A4") + pjl("APLPAGELAYOUT", "PORTRAIT") + pjl("PAPER", "SAME");
  // All four required commands are present here, but the third line lacks a blank before '='. That
  // makes the whole base fail with -1 rather than -2.
  const std::string malformedThird = pjl("APLPAGESIZE", "A4") + pjl("TRAY", "TRAY1") + "@PJL SET PAPER= SAME\r\n" +
                                     pjl("APLPAGELAYOUT", "PORTRAIT");
  const struct {
    const char *text;
    int32_t result;
  } cases[] = {
      {withoutTray.c_str(), -2}, {nullptr, -2}, {"", -2}, {malformedThird.c_str(), -1},
      {"@PJL SET TRAY = TRAY1\r\n", -2},
  };
  for (const auto &c : cases) {
    // A good base first, so that there is something to lose.
    ASSERT_EQ(CmdSetCommandBase(handle, (required_base() + pjl("COPIES", "3")).c_str(), nullptr), 0);
    int32_t needed = -1;
    EXPECT_EQ(CmdSetCommandBase(handle, c.text, &needed), c.result) << (c.text ? c.text : "(null)");
    EXPECT_EQ(needed, 0);
    needed = -1;
    // With a zero-sized buffer, a kept base would report its size; needed 0 shows that nothing is
    // kept.
    EXPECT_EQ(CmdGetCommandBase(handle, 0, nullptr, &needed), 0);
    EXPECT_EQ(needed, 0);
    // Positions count from 1, so the flag of position p sits at index p-1.
    for (uint32_t p = 1; p <= kExcPositions; ++p) ASSERT_EQ(handle->setFlags[p - 1], 0) << p;
    EXPECT_EQ(item(handle, item::dmDefaultSource), storedSource);
    EXPECT_EQ(item(handle, item::dmCopies), storedCopies);
    // The next update finds no base.
    EXPECT_EQ(CmdUpdateCommand(handle, pjl("TRAY", "TRAY1").c_str(), &needed), 0);
  }
}

// Gives each update test a handle that already holds a base.
class CommandUpdate : public CommandFixture {
 protected:
  ExcHandle *based(const std::string &extra) {
    ExcHandle *handle = open();
    // Returns null when open fails; each test asserts on this before use.
    if (!handle) return nullptr;
    // Any non-negative result is accepted, so an extra command the rules change still leaves a
    // usable base.
    EXPECT_GE(CmdSetCommandBase(handle, (required_base() + extra).c_str(), nullptr), 0);
    // The change list left by the base is read and dropped, so each test sees only the changes its
    // own updates cause.
    change(handle);
    return handle;
  }
};

// Applying NUP 4IN1P1 also sets three linked items. The update returns 1 exactly when the change
// list is not empty. NUP itself was carried out, so it is not reported. NUPENCLOSURE is not a base
// command, so it is not reported either, whatever its item became.
TEST_F(CommandUpdate, NupSetsItsLinkedSettingsAndReportsOnlyBaseCommands) {
  ExcHandle *handle = based(pjl("NUP", "OFF"));
  ASSERT_NE(handle, nullptr);
  int32_t needed = -1;
  const int32_t result = CmdUpdateCommand(handle, pjl("NUP", "4IN1P1").c_str(), &needed);
  EXPECT_EQ(item(handle, item::kdmNUPType), 33);
  EXPECT_EQ(item(handle, item::kdmNUPPOSTKind), 2);
  EXPECT_EQ(item(handle, item::kdmFuncSelectNup), 1);
  const std::string changes = change(handle);
  EXPECT_EQ(result, changes.empty() ? 0 : 1);
  EXPECT_EQ(changes.find("NUP ="), std::string::npos) << changes;  // carried out: not reported
  EXPECT_EQ(changes.find("NUPENCLOSURE"), std::string::npos) << changes;
  EXPECT_NE(kept(handle).find("@PJL SET NUP = 4IN1P1 \r\n"), std::string::npos);
}

// When the description refuses the new word, the update returns 1. The change list gives the kept
// word back, and both the item and the kept text stay at OFF.
TEST_F(CommandUpdate, AValueTheRulesRefuseComesBackWithTheKeptWord) {
  use_description(description_refusing_nup());
  ExcHandle *handle = based(pjl("NUP", "OFF"));
  ASSERT_NE(handle, nullptr);
  int32_t needed = -1;
  EXPECT_EQ(CmdUpdateCommand(handle, pjl("NUP", "4IN1P1").c_str(), &needed), 1);
  EXPECT_EQ(change(handle), "@PJL SET NUP = OFF \r\n");
  EXPECT_EQ(item(handle, item::kdmFuncSelectNup), 0);
  EXPECT_NE(kept(handle).find("@PJL SET NUP = OFF \r\n"), std::string::npos);
}

// An update that names a command outside the base, or a name with no row, returns 0 without
// effect. Text with two lines, two values or a missing blank returns -1. In every case the kept
// text stays as it was.
TEST_F(CommandUpdate, UpdatesOutsideTheBaseOrMalformedChangeNothing) {
  ExcHandle *handle = based("");
  ASSERT_NE(handle, nullptr);
  const std::string before = kept(handle);
  int32_t needed = -1;
  const struct {
    std::string line;
    int32_t result;
  } cases[] = {
      {pjl("NUP", "4IN1P1"), 0},                          // not in the base
      {pjl("NOSUCHNAME", "1"), 0},                        // no row
      {pjl("TRAY", "TRAY1") + pjl("APLPAGESIZE", "A3"), -1},  // two lines: neither applied
      {"@PJL SET TRAY = TRAY1 TRAY2\r\n", -1},
      {"@PJL SET TRAY= TRAY1\r\n", -1},
      {"  ", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CmdUpdateCommand(handle, c.line.c_str(), &needed), c.result) << c.line;
    EXPECT_EQ(kept(handle), before) << c.line;
  }
  EXPECT_EQ(CmdUpdateCommand(handle, nullptr, &needed), 0);
  EXPECT_EQ(CmdUpdateCommand(nullptr, pjl("TRAY", "TRAY1").c_str(), &needed), -1);
  // The source is still 7, from TRAY ALL, so the TRAY1 in the two-line case was not applied.
  EXPECT_EQ(item(handle, item::dmDefaultSource), 7);
}

// TRAY9 has no entry, so the update returns 1 and reports the kept TRAY ALL. A word with an entry,
// TRAY1, is applied and sets the source item to 1.
TEST_F(CommandUpdate, AWordNoEntryHasLeavesThePositionAndReportsTheKeptWord) {
  ExcHandle *handle = based("");
  ASSERT_NE(handle, nullptr);
  int32_t needed = -1;
  EXPECT_EQ(CmdUpdateCommand(handle, pjl("TRAY", "TRAY9").c_str(), &needed), 1);
  EXPECT_EQ(change(handle), "@PJL SET TRAY = ALL \r\n");
  EXPECT_EQ(CmdUpdateCommand(handle, pjl("TRAY", "TRAY1").c_str(), &needed), 0);
  EXPECT_EQ(item(handle, item::dmDefaultSource), 1);
  EXPECT_NE(kept(handle).find("@PJL SET TRAY = TRAY1 \r\n"), std::string::npos);
}

// The duplex type depends on both BOOKLET and BINDING. With LEFT it is 3, then 19 after BOOKLETC.
// Changing to TOP gives 17, and BOOKLETF then gives 20. The updates' results are not checked here;
// only the items and the kept text are.
TEST_F(CommandUpdate, TheBookletCombinesWithTheBinding) {
  ExcHandle *handle = based(pjl("DUPLEX", "ON") + pjl("BINDING", "LEFT") + pjl("BOOKLET", "OFF"));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(item(handle, item::kdmDuplexType), 3);
  CmdUpdateCommand(handle, pjl("BOOKLET", "BOOKLETC").c_str(), nullptr);
  EXPECT_EQ(item(handle, item::kdmDuplexType), 19);
  EXPECT_EQ(handle->values[kExcBookletPosition - 1], 1);
  const std::string text = kept(handle);
  EXPECT_NE(text.find("@PJL SET BINDING = LEFT \r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("@PJL SET BOOKLET = BOOKLETC \r\n"), std::string::npos) << text;
  CmdUpdateCommand(handle, pjl("BINDING", "TOP").c_str(), nullptr);
  EXPECT_EQ(item(handle, item::kdmDuplexType), 17);
  CmdUpdateCommand(handle, pjl("BOOKLET", "BOOKLETF").c_str(), nullptr);
  EXPECT_EQ(item(handle, item::kdmDuplexType), 20);
}

// A buffer one byte short returns 1 and repeats the size it needs, keeping the text for a later
// call. A large enough buffer returns 0 with the text. After that, a fetch finds nothing and
// reports needed 0.
TEST_F(CommandUpdate, ChangeTextsAreFetchedOnceAndKeptWhenTheBufferIsShort) {
  ExcHandle *handle = based("");
  ASSERT_NE(handle, nullptr);
  int32_t needed = -1;
  ASSERT_EQ(CmdUpdateCommand(handle, pjl("TRAY", "TRAY9").c_str(), &needed), 1);
  ASSERT_GT(needed, 1);
  std::vector<char> buffer(static_cast<size_t>(needed));
  int32_t again = 0;
  EXPECT_EQ(CmdGetCommandChange(handle, needed - 1, buffer.data(), &again), 1);
  EXPECT_EQ(again, needed);
  EXPECT_EQ(CmdGetCommandChange(handle, needed, buffer.data(), &again), 0);
  EXPECT_EQ(std::string(buffer.data()), "@PJL SET TRAY = ALL \r\n");
  EXPECT_EQ(CmdGetCommandChange(handle, needed, buffer.data(), &again), 0);
  EXPECT_EQ(again, 0);
}

}  // namespace
}  // namespace melv::test

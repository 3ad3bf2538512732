// The command tables: the table a driver name chooses, the value words and
// their entries, condition chains, and the allowed values and words of a
// command with the setting locks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/command_tables.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "fixture/printer_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

class CommandTables : public ContextFixture {
 protected:
  // Writes the name with its terminator straight into the context, where the table choice reads
  // it.
  void driver(const char16_t *name) {
    std::u16string text = name;
    std::memcpy(context_->work->context.driverName, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  }
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(context_, id, value); }
  // Counts with capacity 0 and no buffer, then fills exactly that many, trimming the vector to the
  // count the second call leaves.
  std::vector<uint32_t> allowed(uint16_t id, int leaveOutOff = 0) {
    uint32_t count = 0;
    EXPECT_GE(ApiGetCommandAllowedValues(context_, id, 0, nullptr, &count, leaveOutOff), 0);
    std::vector<uint32_t> values(count);
    if (count) {
      EXPECT_EQ(ApiGetCommandAllowedValues(context_, id, count, values.data(), &count, leaveOutOff), 0);
    }
    values.resize(count);
    return values;
  }
  const ExcCommand &row(const char *name, uint32_t use = kUseJob | kUsePrinterOption | kUsePrinterValue) {
    const ExcCommand *found = ExcFindCommandByName(context_, name, use);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
};

// The match is exact and case-sensitive: the lower-case name and the empty name both get the
// 39-row table without the fourth tray.
TEST_F(CommandTables, TheDriverNameChoosesTheTableExactly) {
  struct Case {
    const char16_t *driver;
    uint32_t rows;
    uint32_t sortMemory;  // the first memory size the collation condition names
    bool fourthTray;
  } cases[] = {
      {u"NORVE Kestro Delta MELV", 39, 192, false},
      {u"VARNEL strata 720N", 42, 192, true},
      {u"norve kestro delta melv", 39, 160, false},
      {u"", 39, 160, false},
  };
  for (const Case &c : cases) {
    driver(c.driver);
    const ExcCommandTable &table = ExcChooseCommandTable(context_);
    EXPECT_EQ(table.count, c.rows);
    const ExcValueEntry &sort = table.rows[0].values->entries[0];
    ASSERT_STREQ(sort.text, "SORT");
    // Term 1 of the SORT entry's condition holds the first memory size: 192 for the first two
    // names and 160 for the others.
    EXPECT_EQ(sort.condition.terms[1].value, c.sortMemory);
    for (const char *name : {"TRAYPAPER4", "TRAYPAPERORIENT4", "TRAYPAPERMEDIA4"})
      EXPECT_EQ(ExcFindCommandByName(context_, name, kUsePrinterValue) != nullptr, c.fourthTray) << name;
    const ExcCommand &tray = row("TRAY");
    set(item::kdmSourceOptionType1Step, 1);
    set(item::kdm1StepOptionNum, 4);
    // With the 1-step option and four trays set, TRAY4 names a value only in the table that has
    // the fourth tray.
    EXPECT_EQ(ExcFindValueEntry(context_, tray, nullptr, "TRAY4") != nullptr, c.fourthTray);
  }
  // A null context falls back to the 39-row table.
  EXPECT_EQ(ExcChooseCommandTable(nullptr).count, 39u);
}

TEST_F(CommandTables, ThirdTableKeepsTheOrderWithTheFourthTrayAfterTheThird) {
  driver(u"VARNEL strata 720N");
  const ExcCommandTable &table = ExcChooseCommandTable(context_);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < table.count; ++i) names.push_back(table.rows[i].name);
  const auto at = [&](const char *name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  // The fourth-tray rows follow right after their third-tray rows, while COLLATE stays first and
  // BOOKLET last.
  EXPECT_EQ(at("TRAYPAPER4"), at("TRAYPAPER3") + 1);
  EXPECT_EQ(at("TRAYPAPERORIENT4"), at("TRAYPAPERORIENT3") + 1);
  EXPECT_EQ(at("TRAYPAPERMEDIA4"), at("TRAYPAPERMEDIA3") + 1);
  EXPECT_EQ(names.front(), "COLLATE");
  EXPECT_EQ(names.back(), "BOOKLET");
}

TEST_F(CommandTables, UseBitsDecideWhichLookUpFindsACommand) {
  struct Case {
    const char *name;
    uint32_t use;
    bool found;
  } cases[] = {
      {"DUPLEX", kUseJob, true},       {"DUPLEX", kUsePrinterOption, true}, {"DUPLEX", kUsePrinterValue, false},
      {"NUP", kUsePrinterOption, false}, {"USERCODE", kUsePrinterValue, true}, {"USERCODE", kUseJob, false},
      {"duplex", kUseJob, false},      {"NOSUCH", 7, false},
  };
  // Lookup by name is case-sensitive and needs the command's use bits to meet the asked ones:
  // DUPLEX is a job and printer-option command, USERCODE a printer value.
  for (const Case &c : cases)
    EXPECT_EQ(ExcFindCommandByName(context_, c.name, c.use) != nullptr, c.found) << c.name << " " << c.use;
  EXPECT_EQ(ExcFindCommandByName(context_, nullptr, 7), nullptr);
  EXPECT_STREQ(ExcFindCommandByPosition(context_, kExcBookletPosition, kUseJob)->name, "BOOKLET");
  EXPECT_EQ(ExcFindCommandByPosition(context_, kExcSortPosition, kUseJob), nullptr);  // only through 119
}

TEST_F(CommandTables, CustomOutputPaperIsOneWordForElevenValues) {
  const ExcCommand &paper = row("PAPER");
  const ExcValueEntry *custom = ExcFindValueEntry(context_, paper, nullptr, "CUSTOM");
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->value, 448u);
  // Stored values 384, 385, 393 and 448 all map to the one CUSTOM entry, whose own value is 448;
  // 394 maps to none.
  for (uint32_t stored : {384u, 385u, 393u, 448u}) {
    const ExcValueEntry *entry = ExcValueEntryOf(nullptr, paper, stored);
    ASSERT_NE(entry, nullptr) << stored;
    EXPECT_STREQ(entry->text, "CUSTOM");
  }
  EXPECT_EQ(ExcValueEntryOf(nullptr, paper, 394), nullptr);
  // Words are matched case-sensitively too.
  EXPECT_EQ(ExcFindValueEntry(context_, paper, nullptr, "custom"), nullptr);
}

TEST_F(CommandTables, AWordPrefersTheEntryWhoseConditionHolds) {
  const ExcCommand &tray = row("TRAY");
  set(item::kdmSourceOptionType1Step, 1);
  set(item::kdm1StepOptionNum, 2);
  // TRAY2 has two entries; with the 1-step option on and two trays, the alternative spelling's
  // condition holds, so that entry is chosen.
  const ExcValueEntry *two = ExcFindValueEntry(context_, tray, nullptr, "TRAY2");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->flags, kEntryAlternative);  // the second spelling's condition holds
  set(item::kdmSourceOptionType1Step, 0);
  two = ExcFindValueEntry(context_, tray, nullptr, "TRAY2");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->flags, 0u);  // none holds: the first with the word
}

TEST_F(CommandTables, ChainsAreAndsOfOrGroupsOfTightAnds) {
  // Items used as free switches: A, B, C, D.
  constexpr uint16_t a = item::kdmFuncSelectSort, b = item::kdmFuncSelectNup, c = item::kdmFuncSelectScale,
                     d = item::kdmFuncSelectDuplex;
  // Each term's connector joins it to the next term, tight binding closest, then or, then and:
  // orAndOr reads (A or B) and (C or D), tight reads (A and B) or (C and D).
  const ExcCondition orAndOr[] = {{kConnectOr, a, 1}, {kConnectAnd, b, 1}, {kConnectOr, c, 1}, {kConnectAnd, d, 1}};
  const ExcCondition tight[] = {{kConnectTight, a, 1}, {kConnectOr, b, 1}, {kConnectTight, c, 1}, {kConnectAnd, d, 1}};
  struct Case {
    int a, b, c, d;
    bool orAndOr, tight;  // (A or B) and (C or D); (A and B) or (C and D)
  } cases[] = {
      {0, 1, 0, 1, true, false}, {0, 0, 1, 1, false, true}, {1, 1, 0, 0, false, true},
      {1, 0, 0, 1, true, false}, {0, 0, 0, 0, false, false}, {1, 1, 1, 1, true, true},
  };
  for (const Case &k : cases) {
    set(a, k.a), set(b, k.b), set(c, k.c), set(d, k.d);
    // E.g. A=0, B=1, C=0, D=1: (0 or 1) and (0 or 1) holds, while (0 and 1) or (0 and 1) does not.
    EXPECT_EQ(ExcChainHolds(context_, ExcMakeChain(orAndOr)), k.orAndOr) << k.a << k.b << k.c << k.d;
    EXPECT_EQ(ExcChainHolds(context_, ExcMakeChain(tight)), k.tight) << k.a << k.b << k.c << k.d;
  }
  // An empty chain holds.
  EXPECT_TRUE(ExcChainHolds(context_, ExcChain{nullptr, 0}));
}

TEST_F(CommandTables, RemappedConditionsMapPrinterOptionIdsAndLeaveOutTheRest) {
  struct Case {
    uint32_t id, mapped;
  } cases[] = {{10014, 244}, {10045, 275}, {10046, 276}, {10109, 339}, {10290, 412}, {10353, 510},
               {10013, 0},   {10110, 0},   {10289, 0},   {10354, 0},   {58, 0}};
  // Ids 10014 to 10109 map by subtracting 9770, e.g. 10045 to 275; 10290 and 10353 map too; ids
  // just outside these ranges and ordinary item ids map to 0.
  for (const Case &c : cases) EXPECT_EQ(ExcRemapItem(c.id), c.mapped) << c.id;
  // Terms outside the ranges are left out: a chain of only those holds.
  set(item::kdmFuncSelectDuplex, 0);
  const ExcCondition outside[] = {{kConnectAnd, item::kdmFuncSelectDuplex, 1}};
  EXPECT_FALSE(ExcChainHolds(context_, ExcMakeChain(outside)));
  // The plain chain reads duplex 0 and fails; the remapped chain leaves out the unmapped term, and
  // the empty chain that remains holds.
  EXPECT_TRUE(ExcRemappedChainHolds(context_, ExcMakeChain(outside)));
  // A mapped term reads the target item.
  CfgSetItemValue(context_, 244, 0);
  const ExcCondition inside[] = {{kConnectAnd, 10014, 5}};
  // 10014 reads item 244, which is 0, not 5.
  EXPECT_FALSE(ExcRemappedChainHolds(context_, ExcMakeChain(inside)));
}

TEST_F(CommandTables, CollationIsOfferedByTheHardDiskOrTheMemorySizes) {
  driver(u"NORVE Kestro Delta MELV");
  struct Case {
    uint32_t disk, memory;
    std::vector<uint32_t> values;
  } cases[] = {{0, 128, {0}}, {1, 0, {1, 0}}, {0, 192, {1, 0}}, {0, 384, {1, 0}}, {0, 160, {0}}};
  // Collation is offered with the hard disk, or with 192 or 384 of memory; 128 and 160 offer only
  // the off value 0.
  for (const Case &c : cases) {
    set(item::kdmOutputOptionTypeHDD, c.disk);
    set(item::kdmPrinterMemory, c.memory);
    EXPECT_EQ(allowed(item::kdmSortType), c.values) << c.disk << " " << c.memory;
  }
  set(item::kdmPrinterMemory, 256);
  // With leaveOutOff set, the off value 0 is dropped and only 1 is left.
  EXPECT_EQ(allowed(item::kdmSortType, 1), std::vector<uint32_t>{1});  // the off entry left out
}

TEST_F(CommandTables, LocksNarrowTheAllowedValues) {
  set(item::kdmLock000InfoBitTray, 1);
  set(item::wdmLock1Info, 3);
  set(item::kdmSourceOptionType1Step, 0);  // TRAY2 not offered by its condition: the lock still names it
  // The tray lock with lock info 3 allows only 3, even where the tray's own condition would not
  // offer it.
  EXPECT_EQ(allowed(item::dmDefaultSource), std::vector<uint32_t>{3});
  set(item::wdmLock1Info, 99);  // not in the list: the ordinary walk
  // A lock value that is not in the list falls back to the ordinary walk: 7, 1 and 4.
  EXPECT_EQ(allowed(item::dmDefaultSource), (std::vector<uint32_t>{7, 1, 4}));
  set(item::kdmLock000InfoBitTray, 0);

  // N-up: the off value is refused while the kind is locked; the locked
  // kind's values pass, or every value when all kinds are allowed.
  set(item::kdmLock000InfoBitNupKind, 1);
  set(item::wdmLock3Info, 2);
  // Locking kind 2 allows these four values and refuses the off value.
  EXPECT_EQ(allowed(item::kdmNUPType), (std::vector<uint32_t>{33, 37, 34, 38}));
  set(item::kdmLock000InfoBitNupKindAll, 1);
  // With every kind allowed, all values except the off value pass: 15 of the 16.
  EXPECT_EQ(allowed(item::kdmNUPType).size(), 15u);
  set(item::kdmLock000InfoBitNupKindAll, 0);
  set(item::kdmLock000InfoBitNupKind, 0);
  EXPECT_EQ(allowed(item::kdmNUPType).size(), 16u);
}

TEST_F(CommandTables, AllowedWordsComeAsAListWithTheTwoCallProtocol) {
  uint32_t needed = 99;
  EXPECT_EQ(ApiGetCommandAllowedTexts(context_, item::kdmFuncSelectDuplex, 0, nullptr, &needed), 1);
  // The words are laid out one after another, each with its terminator, plus a closing NUL: 3 + 4
  // + 1 = 8 bytes.
  EXPECT_EQ(needed, 8u);
  std::vector<char> buffer(needed);
  // A buffer one byte short fails with 1, like the count call; a buffer of exactly the needed size
  // answers 0.
  EXPECT_EQ(ApiGetCommandAllowedTexts(context_, item::kdmFuncSelectDuplex, needed - 1, buffer.data(), &needed), 1);
  EXPECT_EQ(ApiGetCommandAllowedTexts(context_, item::kdmFuncSelectDuplex, needed, buffer.data(), &needed), 0);
  EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string("ON\0OFF\0", 8));
  EXPECT_EQ(ApiGetCommandAllowedTexts(context_, item::kdmTray1Paper, 64, buffer.data(), &needed), 0);
  // A printer value has no job command, so the call answers 0 with needed set to 0.
  EXPECT_EQ(needed, 0u);  // a printer value, no job command
  // A null context answers 0, even with no needed pointer.
  EXPECT_EQ(ApiGetCommandAllowedTexts(nullptr, item::kdmFuncSelectDuplex, 64, buffer.data(), nullptr), 0);
}

}  // namespace
}  // namespace melv::test

// The status engine: record versions of sets and gets, codes neither
// export serves, the roll-back of a failing set, and the preset number a
// set leaves.
#include <gtest/gtest.h>

#include <cstring>

#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/settings_queries.hpp"
#include "file_helpers.hpp"
#include "plat/testing.h"
#include "status_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

using StatusEngine = StatusFixture;

// Copies without an option list take any count up to the node's maximum.
constexpr const char *kCopiesRule = R"(*FileVersion: 9.00
*OpenUI *MVX_dmCopies: Numeric
*NumericValue: 0 "0 1 1 999 0 0 1 1"
*CloseUI: *MVX_dmCopies
*Judge 1=Three: MVX_dmCopies == 3
*Action 1=ToOne: { MVX_dmCopies 1 }
*Transact 1=NoThree: { Three ToOne }
*Exclusive: { MVX_dmCopies NULL NULL NULL NULL NoThree NULL NULL }
)";

// With record version 7, the set returns 1 in both modes. Mode 2 leaves the whole settings buffer
// as it was, while mode 1 takes the value at the newest layout. A version-1 record in mode 0
// returns 0.
TEST_F(StatusEngine, ARecordNewerThanTheTableIsRefusedInMode2AndTakenAtTheNewestLayoutOtherwise) {
  const uint32_t h = enable_at(16);
  // The whole buffer, not only the guarded areas, so mode 2 is shown to change nothing at all.
  const std::vector<uint8_t> before = whole(h);
  MelvStatusValues copies = values(7, {5});
  EXPECT_EQ(set(h, MELVDRV_STATUS_COPIES, &copies, nullptr, 2), 1);
  EXPECT_EQ(whole(h), before);
  EXPECT_EQ(set(h, MELVDRV_STATUS_COPIES, &copies, nullptr, 1), 1);
  EXPECT_EQ(item(h, item::dmCopies), 5u);
  copies = values(1, {6});
  EXPECT_EQ(set(h, MELVDRV_STATUS_COPIES, &copies), 0);
  EXPECT_EQ(item(h, item::dmCopies), 6u);
}

TEST_F(StatusEngine, AGetAnswersTheRequestedLayoutsSizeAndStampsTheLayoutItWrote) {
  const uint32_t h = enable_at(16);
  // A last error of 42 set beforehand shows whether a get touches it; the size-only get leaves
  // both the error and the buffer unchanged.
  ApiSetLastError(session(h), 42);
  const std::vector<uint8_t> before = whole(h);
  // Code 7 knows two layouts of 32 bytes; without a record nothing is touched.
  EXPECT_EQ(get(h, MELVDRV_STATUS_PAPER_SIZE, nullptr, 1), 32);
  EXPECT_EQ(whole(h), before);
  EXPECT_EQ(last(h), 42);
  const struct {
    uint32_t requested;
    uint32_t stamp;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.requested);
    // The record starts at version 99, so the stamp checked below must be written by the get.
    MelvStatusValues paper = values(99, {});
    EXPECT_EQ(get(h, MELVDRV_STATUS_PAPER_SIZE, &paper, c.requested), 32);
    EXPECT_EQ(paper.dwVersion, c.stamp);
    EXPECT_EQ(paper.adwValue[0], item(h, item::dmPaperSize));
  }
  MelvStatusValues paper{};
  // Layout 3 lies beyond the two known layouts and fails with the record-version error.
  EXPECT_EQ(get(h, MELVDRV_STATUS_PAPER_SIZE, &paper, 3), -1);
  EXPECT_EQ(last(h), MELVDRV_ERROR_RECORD_VERSION);
}

TEST_F(StatusEngine, ALayoutNewerThanTheInterfaceVersionIsRefused) {
  // At interface 11, layout 2 fails on a get with the record-version error but on a set with the
  // general refusal.
  const uint32_t h = enable_at(11);
  MelvStatusValues paper{};
  EXPECT_EQ(get(h, MELVDRV_STATUS_PAPER_SIZE, &paper, 2), -1);  // layout 2 from interface 12
  EXPECT_EQ(last(h), MELVDRV_ERROR_RECORD_VERSION);
  // The set carries the current paper size, so only the layout is wrong.
  paper = values(2, {item(h, item::dmPaperSize)});
  EXPECT_EQ(set(h, MELVDRV_STATUS_PAPER_SIZE, &paper), -1);
  EXPECT_EQ(last(h), MELVDRV_ERROR_REFUSED);
}

TEST_F(StatusEngine, CodesWithoutHandlersOrOutsideTheServedSetAreRefusedByBothExports) {
  const uint32_t h = enable_at(16);
  MelvStatusValues record = values(1, {1});
  // Codes 258 to 261 return -1 without touching the last error.
  for (uint32_t code = 258; code <= 261; ++code) {
    SCOPED_TRACE(code);
    ApiSetLastError(session(h), 42);
    EXPECT_EQ(get(h, code, &record, 1), -1);
    EXPECT_EQ(last(h), 42);  // served by code 262's handlers
  }
  // Codes 263, 37, 44 and 80 to 126 are refused as unsupported by both exports; the last error is
  // zeroed before each call, so each check sees its own call's code.
  std::vector<uint32_t> unserved = {263, 37, 44};
  for (uint32_t code = 80; code <= 126; ++code) unserved.push_back(code);
  for (uint32_t code : unserved) {
    SCOPED_TRACE(code);
    ApiSetLastError(session(h), 0);
    EXPECT_EQ(get(h, code, &record, 1), -1);
    EXPECT_EQ(last(h), MELVDRV_ERROR_NOT_SUPPORTED);
    ApiSetLastError(session(h), 0);
    EXPECT_EQ(set(h, code, &record), -1);
    EXPECT_EQ(last(h), MELVDRV_ERROR_NOT_SUPPORTED);
  }
  // A set without a record fails with the missing-argument error.
  EXPECT_EQ(set(h, MELVDRV_STATUS_COPIES, nullptr), -1);
  EXPECT_EQ(last(h), MELVDRV_ERROR_MISSING_ARGUMENT);
}

TEST_F(StatusEngine, ASetTheVerifyRejectsIsRolledBackWithAnAllZeroBuffer) {
  const uint32_t h = enable_at(16);
  // The rules turn a copy count of 3 into 1, which the set's verify rejects.
  rules(h, kCopiesRule);
  const std::u16string ini = CfgGetPrinterIniPath(context(h));
  CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  CfgSetItemValue(context(h), item::wdmChapterKind, 1);  // an area-3 item the ini keeps
  settle(h);  // which also stores the job type, as every set does
  // An area-3 value is saved to the printer's ini after settle, so the roll-back is shown to leave
  // that file unchanged as well as the guarded areas.
  CfgSaveArea3ToIni(context(h));
  const std::string iniBefore = get_file(ini.c_str());
  ASSERT_FALSE(iniBefore.empty());
  const std::vector<uint8_t> before = guarded(h);
  uint8_t changed[MELVDRV_CODE_SET_BYTES];
  // Filled with 0xA5, so the all-zero check shows that the failing set wrote every byte.
  std::memset(changed, 0xA5, sizeof changed);
  MelvStatusValues copies = values(1, {3});  // the rules turn 3 into 1
  EXPECT_EQ(set(h, MELVDRV_STATUS_COPIES, &copies, changed), -1);
  EXPECT_EQ(last(h), MELVDRV_ERROR_REFUSED);
  EXPECT_EQ(guarded(h), before);
  for (uint8_t byte : changed) EXPECT_EQ(byte, 0);
  EXPECT_EQ(get_file(ini.c_str()), iniBefore);
  // The same changed buffer is reused, and a count of 4, which the rules keep, is taken.
  copies = values(1, {4});  // a count the rules keep is taken
  EXPECT_EQ(set(h, MELVDRV_STATUS_COPIES, &copies, changed), 0);
  EXPECT_EQ(item(h, item::dmCopies), 4u);
}

TEST_F(StatusEngine, AnAllocationFailingAnywhereInASetFailsCleanlyOrIsHarmless) {
  const uint32_t h = enable_at(16);
  rules(h, kCopiesRule);
  bool failedAtSnapshots = false;
  // Fails the n-th allocation for n from 1 upward. A success before any failure is accepted; a
  // success after failures ends the loop.
  for (LONG n = 1; n < 200; ++n) {
    SCOPED_TRACE(n);
    // Copies are reset to 1 so that a taken set shows as 4.
    put(h, item::dmCopies, 1);
    const std::vector<uint8_t> before = guarded(h);
    MelvStatusValues copies = values(1, {4});
    ApiSetLastError(session(h), 0);
    PlatTestFailAllocation(n, FALSE);
    const int32_t result = set(h, MELVDRV_STATUS_COPIES, &copies);
    PlatTestFailAllocation(0, FALSE);
    if (result == 0) {
      EXPECT_EQ(item(h, item::dmCopies), 4u);
      if (!failedAtSnapshots) continue;
      break;  // past the engine's own allocations
    }
    // A failed set must report the resource error and leave the guarded areas as they were.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(last(h), MELVDRV_ERROR_RESOURCE);
    EXPECT_EQ(guarded(h), before);
    failedAtSnapshots = true;
  }
  // At least one n must land on an allocation of the set.
  EXPECT_TRUE(failedAtSnapshots);
}

TEST_F(StatusEngine, ASuccessfulSetClearsThePresetNumberExceptForPresetsAndCommands) {
  const uint32_t h = enable_at(16);
  put(h, item::kdmPresetNo, 2);
  MelvStatusValues copies = values(1, {2});
  ASSERT_EQ(set(h, MELVDRV_STATUS_COPIES, &copies), 0);
  // A taken set leaves the preset number at -1 when read as a signed byte.
  EXPECT_EQ(static_cast<int8_t>(item(h, item::kdmPresetNo)), -1);
  put(h, item::kdmPresetNo, 2);
  // Zero copies are refused, and the preset number stays 2.
  copies = values(1, {0});  // refused: the preset stays
  EXPECT_EQ(set(h, MELVDRV_STATUS_COPIES, &copies), -1);
  EXPECT_EQ(item(h, item::kdmPresetNo), 2u);
  MelvStatusCommand command{};
  command.dwVersion = 1;
  command.dwSubCommand = 999;  // a sub-command that does nothing
  // A taken command set also leaves the preset number at 2.
  ASSERT_EQ(set(h, MELVDRV_STATUS_COMMAND, &command), 0);
  EXPECT_EQ(item(h, item::kdmPresetNo), 2u);
}

}  // namespace
}  // namespace melv::test

// melvgr's exports as the graphics engine meets them: the driver query,
// the driver's enable with its table, and the library's process state.
#include <gtest/gtest.h>

#include <vector>

#include "gr_fixture.hpp"
#include "plat/errors.h"
#include "plat/testing.h"

namespace melv::test {
namespace {

using DriverEntry = GrPrinterFixture;

// A successful query writes 1 into the first DWORD and reports 4 bytes needed. A buffer under 4
// bytes fails with ERROR_INSUFFICIENT_BUFFER but still reports 4. Any other query mode fails with
// ERROR_INVALID_PARAMETER and leaves the needed count untouched (0xEEEE).
TEST_F(DriverEntry, TheQueryAnswersAUserModeDriverInFourBytes) {
  struct Case {
    const char *name;
    DWORD mode;
    DWORD size;
    BOOL result;
    DWORD error;
    DWORD needed;
  };
  const Case cases[] = {
      {"four bytes", DRVQUERY_USERMODE, 4, TRUE, 0, 4},
      {"eight bytes", DRVQUERY_USERMODE, 8, TRUE, 0, 4},
      {"three bytes", DRVQUERY_USERMODE, 3, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
      {"another query", 2, 4, FALSE, ERROR_INVALID_PARAMETER, 0xEEEE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both DWORDs start as guards: the first shows whether the answer was written, and the second
    // shows that nothing was written past 4 bytes.
    DWORD buffer[2] = {0xAAAA, 0xAAAA};
    DWORD needed = 0xEEEE;
    SetLastError(0);
    EXPECT_EQ(driver_.query(c.mode, buffer, c.size, &needed), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(buffer[0], c.result ? 1u : 0xAAAAu);
    EXPECT_EQ(buffer[1], 0xAAAAu) << "nothing beyond the answer";
  }
  DWORD needed = 0;
  // A null buffer is treated like a short one, even though the size given is 4.
  EXPECT_FALSE(driver_.query(DRVQUERY_USERMODE, nullptr, 4, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, 4u);
}

TEST_F(DriverEntry, TheEnableRefusesOldEnginesAndShortRecords) {
  struct Case {
    const char *name;
    ULONG version;
    ULONG size;
    DWORD error;
  };
  // Engine versions below 0x30000 fail with ERROR_BAD_DRIVER_LEVEL before the size is looked at,
  // as the 0x20000 case with 8 bytes shows. Newer engines with a record under 16 bytes fail with
  // ERROR_INVALID_PARAMETER.
  const Case cases[] = {
      {"engine 0x2FFFF", 0x2FFFF, 16, ERROR_BAD_DRIVER_LEVEL},
      {"engine 0x20000, short record", 0x20000, 8, ERROR_BAD_DRIVER_LEVEL},
      {"15 bytes", 0x30000, 15, ERROR_INVALID_PARAMETER},
      {"no bytes", 0x30100, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The preset values 0xAA and 0xBB prove that a refused enable writes nothing into the record.
    DRVENABLEDATA data{0xAA, 0xBB, nullptr};
    SetLastError(0);
    EXPECT_FALSE(driver_.enable_driver(c.version, c.size, &data));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(data.iDriverVersion, 0xAAu) << "the record stays as it was";
    EXPECT_EQ(data.c, 0xBBu);
  }
}

TEST_F(DriverEntry, TheTableHoldsThirtyEntriesInTheDriversOrder) {
  DRVENABLEDATA data{};
  ASSERT_TRUE(driver_.enable_driver(0x30100, 16, &data));
  // The driver answers version 0x30101 whatever engine version it is given, and the table's
  // entries are listed by their index numbers in the driver's own order.
  EXPECT_EQ(data.iDriverVersion, 0x30101u);
  ASSERT_EQ(data.c, 30u);
  const std::vector<ULONG> order = {0,  2,  1,  7,  3,  4,  33, 32, 35, 34, 57, 58, 18, 20, 14,
                                    15, 16, 12, 24, 37, 13, 19, 26, 28, 27, 64, 65, 69, 53, 23};
  std::vector<ULONG> indexes;
  for (ULONG n = 0; n < data.c; ++n) {
    indexes.push_back(data.pdrvfn[n].iFunc);
    EXPECT_NE(data.pdrvfn[n].pfn, nullptr) << "index " << data.pdrvfn[n].iFunc;
  }
  EXPECT_EQ(indexes, order);
  // A later engine version gets the same table.
  DRVENABLEDATA later{};
  ASSERT_TRUE(driver_.enable_driver(0x40000, 32, &later));
  // The pointer is identical for the later engine, so both enables hand out the same single table.
  EXPECT_EQ(later.pdrvfn, data.pdrvfn);
}

// Enabling the driver again while a device is open leaves the settings
// library's locks alone: the device's context is released into the cache,
// handed out again under the same lock and the named mutex, and the library
// unloads cleanly.
TEST_F(DriverEntry, ASecondEnableLeavesTheOpenDevicesLocksWorking) {
  GrDevice first = enable(nullptr);
  ASSERT_TRUE(first) << first.error;
  SettingsContext *context = first.pdev()->settings;
  DRVENABLEDATA again{};
  // The enable is repeated while the first device is still open. The checks that follow show the
  // settings library's state survives this.
  ASSERT_TRUE(driver_.enable_driver(DDI_DRIVER_VERSION_NT5_01, sizeof again, &again));
  disable(first);
  GrDevice second = enable(nullptr);
  ASSERT_TRUE(second) << second.error;
  // The context released by the first device is handed back to the second device from the cache.
  EXPECT_EQ(second.pdev()->settings, context) << "the parked context serves the next device";
  disable(second);
  ASSERT_TRUE(driver_.enable_driver(DDI_DRIVER_VERSION_NT5_01, sizeof again, &again));
  GrDevice third = enable(devmode_with({}));
  ASSERT_TRUE(third) << third.error;
  disable(third);
  driver_.unload();
}

TEST_F(DriverEntry, UnloadingTheLibraryFreesItsContextsAndDescriptions) {
  const LONG before = PlatTestLiveBlocks();
  for (int n = 0; n < 2; ++n) {
    GrDevice device = enable(nullptr);
    ASSERT_TRUE(device) << device.error;
    disable(device);
  }
  // Two enable-and-disable cycles leave live blocks behind, and unloading the library must return
  // the count exactly to its starting value.
  EXPECT_GT(PlatTestLiveBlocks(), before) << "a parked context and the description stay while loaded";
  driver_.unload();
  EXPECT_EQ(PlatTestLiveBlocks(), before);
}

}  // namespace
}  // namespace melv::test

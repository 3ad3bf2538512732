// Sessions of the numeric interface: the interface version a driver names
// and a caller lowers, handles, the last error, the quality copy, and an
// enable that fails cleanly wherever it fails.
#include <gtest/gtest.h>

#include <cstring>

#include "core/context.hpp"
#include "core/description/description_cache.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "fresh_root.hpp"
#include "companions.hpp"
#include "file_helpers.hpp"
#include "numeric/capability_dispatch.hpp"
#include "numeric/interface_version.hpp"
#include "numeric_fixture.hpp"
#include "plat/testing.h"

namespace melv::test {
namespace {

namespace item = melv::item;

// The caller's version travels in the second element of the pair.
int32_t Init(uint32_t handle, int32_t version) {
  const int32_t caller[2] = {0, version};
  return ApiInit(handle, caller);
}

using Sessions = NumericFixture;

TEST_F(Sessions, WithoutAVersionKeyTheDriverSpeaksVersion3) {
  EXPECT_EQ(ApiCheckApiVersion("Kestro A"), 3);
  const uint32_t h = enable();
  // Under version 3 the supported-status count is 32.
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_SUPPORTED_STATUS, nullptr), 32);
  EXPECT_EQ(ApiGetRequestedVersion(), 3);
  EXPECT_EQ(ApiGetEffectiveVersion(), 3);
}

// Above 16 is held at 16, -1 gives 3, other negatives and non-numbers give 0, and leading digits
// are read, so "7x" gives 7.
TEST_F(Sessions, TheDriversVersionIsHeldWithinTheTables) {
  const struct {
    const char *ini;
    int32_t requested;
  } cases[] = {{"20", 16}, {"16", 16}, {"-1", 3}, {"-9", 0}, {"abc", 0}, {"7x", 7}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ini);
    api_version(c.ini);
    EXPECT_EQ(ApiCheckApiVersion("Kestro A"), c.requested);
  }
}

// The effective version is the lower of the driver's and the caller's, with a negative caller
// giving 0: driver 5 with caller 20 gives 5, caller 2 gives 2, caller -3 gives 0. A null caller
// pair or handle 0 fails.
TEST_F(Sessions, ACallerLowersTheVersionToItsOwnButNeverRaisesIt) {
  api_version("5");
  const uint32_t h = enable();
  EXPECT_EQ(ApiGetRequestedVersion(), 5);
  EXPECT_EQ(ApiGetEffectiveVersion(), 3);  // until the caller says its own
  EXPECT_EQ(Init(h, 20), 1);
  EXPECT_EQ(ApiGetEffectiveVersion(), 5);
  EXPECT_EQ(Init(h, 2), 1);
  EXPECT_EQ(ApiGetEffectiveVersion(), 2);
  EXPECT_EQ(Init(h, -3), 1);
  EXPECT_EQ(ApiGetEffectiveVersion(), 0);
  EXPECT_EQ(ApiInit(h, nullptr), 0);
  EXPECT_EQ(Init(0, 2), 0);
}

// The same failing call leaves the last error at -1 when the caller says 8, but records 1 once the
// caller says 16; handle 0 always reads -1.
TEST_F(Sessions, TheLastErrorIsKeptOnlyAboveVersion8) {
  api_version("16");
  const uint32_t h = enable();
  ASSERT_EQ(Init(h, 8), 1);
  EXPECT_EQ(ApiGetDevmode(h, 0x20, nullptr), -1);  // no operation
  EXPECT_EQ(ApiGetLastError(h), -1);
  ASSERT_EQ(Init(h, 16), 1);
  EXPECT_EQ(ApiGetDevmode(h, 0x20, nullptr), -1);
  EXPECT_EQ(ApiGetLastError(h), 1);
  EXPECT_EQ(ApiGetLastError(0), -1);
}

// The second enable, with the ini now at 5, leaves the effective version at 16, yet the first
// session's code-0 set then holds only codes 1 to 36. Pre-filling with 0xee shows that every bit
// is written, not just the set ones.
TEST_F(Sessions, AnotherEnableChangesTheSupportedSetsEverySessionSees) {
  api_version("16");
  const uint32_t first = enable();
  ASSERT_EQ(Init(first, 16), 1);
  api_version("5");
  enable();
  EXPECT_EQ(ApiGetEffectiveVersion(), 16);
  uint8_t set[64];
  std::memset(set, 0xee, sizeof set);
  ASSERT_EQ(ApiGetCaps(first, 0, set), 64);
  // 64 bytes carry 512 codes, one bit each.
  for (uint32_t code = 1; code <= 512; ++code) EXPECT_EQ(ApiCodeSetHas(set, code), code <= 36) << code;
}

TEST_F(Sessions, Code0UnderVersion16SetsExactlyTheServedStatusCodes) {
  api_version("16");
  const uint32_t h = enable();
  ASSERT_EQ(Init(h, 16), 1);
  uint8_t set[64] = {};
  ASSERT_EQ(ApiGetCaps(h, MELVDRV_CAP_SUPPORTED_STATUS, set), 64);
  const auto expected = [](uint32_t c) {
    return (c >= 1 && c <= 36) || (c >= 38 && c <= 43) || (c >= 45 && c <= 79) || (c >= 257 && c <= 262) ||
           (c >= 264 && c <= 269);
  };
  for (uint32_t code = 1; code <= 512; ++code) EXPECT_EQ(ApiCodeSetHas(set, code), expected(code)) << code;
}

// Handle 0 gets failures, except disable, which returns 1; a disabled handle behaves the same, and
// disabling it twice still returns 1.
TEST_F(Sessions, HandleZeroAndDisabledHandlesGetHandleZerosAnswers) {
  EXPECT_EQ(ApiDisable(0), 1);
  EXPECT_EQ(ApiSaveQualityData(0), 0);
  EXPECT_EQ(ApiRestoreQualityData(0), 0);
  EXPECT_EQ(ApiGetCaps(0, 1, nullptr), -1);
  EXPECT_EQ(ApiGetDevmode(0, 1, nullptr), -1);
  const uint32_t h = enable();
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_ALWAYS, nullptr), 1);
  EXPECT_EQ(ApiSaveQualityData(h), 1);
  EXPECT_EQ(ApiDisable(h), 1);
  EXPECT_EQ(ApiDisable(h), 1);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_ALWAYS, nullptr), -1);
  EXPECT_EQ(ApiSaveQualityData(h), 0);
  EXPECT_EQ(ApiGetLastError(h), -1);
  EXPECT_EQ(ApiGetDevmodeEx(h, 8, nullptr, nullptr), -1);
  EXPECT_EQ(ApiSetStatusFrame(h, MELVDRV_STATUS_COPIES, nullptr, nullptr, 0), -1);
  // The slot serves a new session under another handle; the old one stays dead.
  const uint32_t again = enable();
  // The handle is not reused, and it stays positive when read as a signed 32-bit value.
  EXPECT_NE(again, h);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_ALWAYS, nullptr), -1);
  EXPECT_GT(static_cast<int32_t>(again), 0);
}

TEST_F(Sessions, AnEnableOfAPrinterThatIsNotThereOrAnEmptyNameFails) {
  EXPECT_EQ(ApiEnable("No Such Printer"), 0u);
  EXPECT_EQ(ApiEnable(""), 0u);
  EXPECT_EQ(ApiEnable(nullptr), 0u);
  EXPECT_EQ(ApiCheckApiVersion(""), 0);
  EXPECT_EQ(ApiCheckApiVersion(nullptr), 0);
}

TEST_F(Sessions, ANameThatDoesNotFitOrConvertIsRefusedNotCut) {
  // 261 characters do not fit with their end; a lone lead byte of code
  // page 932 does not convert.
  const std::string longName(261, 'K');
  EXPECT_EQ(ApiEnable(longName.c_str()), 0u);
  use_platform_ini("[system]\nansi_code_page = 932\n");
  EXPECT_EQ(ApiEnable("Kestro A\x82"), 0u);
  EXPECT_EQ(ApiCheckApiVersion("Kestro A\x82"), 0);
}

// The nth allocation is made to fail for n = 1, 2, and so on, with caches purged each round so
// enable repeats every allocation. The live block count must return to its start after each round,
// and the loop ends once enable finishes in fewer than n allocations.
TEST_F(Sessions, AnEnableWithAnAllocationFailingAnywhereFailsAndLeavesNothing) {
  ApiDisable(enable());  // the description is compiled and cached once
  LONG n = 1;
  int failures = 0;
  for (;; ++n) {
    SCOPED_TRACE(n);
    RulFreeDescriptionCache();
    CfgPurgeContextCache(1);
    const LONG live = PlatTestLiveBlocks();
    const LONG before = PlatTestAllocationCount();
    PlatTestFailAllocation(n, FALSE);
    const uint32_t h = ApiEnable("Kestro A");
    PlatTestFailAllocation(0, FALSE);
    // At least n allocations means the injected failure was reached.
    const bool failed = PlatTestAllocationCount() - before >= n;
    if (h == 0) ++failures;
    // On failure h is 0, which disable accepts.
    ApiDisable(h);
    RulFreeDescriptionCache();
    CfgPurgeContextCache(1);
    ASSERT_EQ(PlatTestLiveBlocks(), live);
    if (!failed) {
      EXPECT_NE(h, 0u);
      break;
    }
  }
  // Enable makes more than 20 allocations, and more than 5 of the injected failures make it fail;
  // the rest must still leave no blocks behind.
  EXPECT_GT(n, 20);
  EXPECT_GT(failures, 5);
}

TEST_F(Sessions, TheQualityCopyBringsBackTheQualityItemsAndTheMacros) {
  const uint32_t h = enable();
  SettingsContext *c = context(h);
  ItemDescriptor *quality = nullptr;
  // Finds kdmBrightness's row and confirms it carries the quality mask.
  for (int i = 0; i < c->items->count && !quality; ++i)
    if ((c->items->rows[i].state & kStateQualityMask) && c->items->rows[i].id == item::kdmBrightness)
      quality = &c->items->rows[i];
  ASSERT_NE(quality, nullptr) << "kdmBrightness belongs to the quality set";
  CfgSetItemValue(c, item::kdmBrightness, 3);
  CfgSetItemValue(c, item::kdmPrintMacro, 4);
  CfgSetItemValue(c, item::dmCopies, 2);
  ASSERT_EQ(ApiSaveQualityData(h), 1);
  CfgSetItemValue(c, item::kdmBrightness, 9);
  CfgSetItemValue(c, item::kdmPrintMacro, 7);
  CfgSetItemValue(c, item::dmCopies, 5);
  // Marks are cleared so the mark checked at the end can come only from the restore.
  CfgClearChangeMarks(c);
  ASSERT_EQ(ApiRestoreQualityData(h), 1);
  EXPECT_EQ(CfgGetItemValue(c, item::kdmBrightness), 3u);
  EXPECT_EQ(CfgGetItemValue(c, item::kdmPrintMacro), 4u);
  // Copies were not saved, so the later 5 stays.
  EXPECT_EQ(CfgGetItemValue(c, item::dmCopies), 5u);  // not a quality item
  EXPECT_EQ(CfgFindDescriptor(c, item::kdmBrightness)->state & kStateChangeMask, 1);
}

}  // namespace
}  // namespace melv::test

namespace melv::test {
namespace {

// Enable prepares quality entry 128 from entry 0's file name, the character
// before the last '.' made 'y'; a name with nothing before its dot gives none.
TEST_F(Sessions, AnEnablePreparesTheUsersQualityEntryFromEntry0) {
  install_module(driver_folder() + u"MELVUIus.DLL", MELV_UI_RESOURCES_US);
  const uint32_t first = enable();
  const std::u16string ini = CfgGetPrinterIniPath(context(first));
  const std::u16string section = CfgGetPrinterSection(context(first));
  // The printer ini's folder is made so the writes below have a file to land in.
  CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  disable(first);
  char16_t key0[32], key128[32];
  CfgFormatQualityKey(key0, 0, 0);
  CfgFormatQualityKey(key128, 128, 0);
  const std::u16string name128 = std::u16string(key128) + u"Name";
  const struct {
    const char16_t *entry0;
    const char16_t *entry128;  // "<default>": none written
    const char16_t *name;
  } cases[] = {
      {u"quality0.ini", u"qualityy.ini", u"Current settings"},
      {u"a.b.c", u"a.y.c", u"Current settings"},
      {u".ini", u"<default>", u"<default>"},
      {u"noextension", u"<default>", u"<default>"},
  };
  // Each round clears entry 128 and its name, writes entry 0, then enables and disables.
  // "quality0.ini" has '0' before its last dot, which becomes "qualityy.ini"; in "a.b.c" the 'b'
  // becomes 'y'; ".ini" and "noextension" give no entry.
  for (const auto &c : cases) {
    SCOPED_TRACE(narrow(c.entry0));
    // Null values are written so nothing from the previous round remains.
    CfgIniWriteString(section.c_str(), key128, nullptr, ini.c_str());
    CfgIniWriteString(section.c_str(), name128.c_str(), nullptr, ini.c_str());
    CfgIniWriteString(section.c_str(), key0, c.entry0, ini.c_str());
    disable(enable());
    EXPECT_EQ(ini_value(section.c_str(), key128, ini.c_str()), c.entry128);
    EXPECT_EQ(ini_value(section.c_str(), name128.c_str(), ini.c_str()), c.name);
  }
}

}  // namespace
}  // namespace melv::test

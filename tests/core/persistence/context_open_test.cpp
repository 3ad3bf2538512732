// What an open builds: full and light kinds, the copies of the opener's
// records, the base buffer's own font blocks, and every allocation failing
// in turn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/buffer_fields.hpp"
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/description/description_cache.hpp"
#include "core/devmode.hpp"
#include "core/feature_modules.hpp"
#include "core/font_items.hpp"
#include "core/hooks.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_tables.hpp"
#include "core/open_scope.hpp"
#include "core/printer_data.hpp"
#include "core/settings_context.hpp"
#include "core/system_services.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/testing.h"

namespace {

using melv::test::PrinterFixture;

class ContextOpen : public PrinterFixture {};

TEST_F(ContextOpen, AFullContextHasEveryPartAndThePrintersFacts) {
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(context->items && context->pages && context->constants && context->work);
  EXPECT_NE(context->buffer, nullptr);
  EXPECT_NE(context->description, nullptr);
  const ContextState &state = context->work->context;
  EXPECT_NE(state.baseBuffer, nullptr);
  EXPECT_NE(state.defaultBuffer, nullptr);
  EXPECT_NE(state.evalStack, nullptr);
  for (uint8_t *snapshot : state.history) EXPECT_NE(snapshot, nullptr);
  EXPECT_EQ(std::u16string(state.printerName), melv::test::kFixturePrinter);
  EXPECT_EQ(std::u16string(state.printerNameUnchanged), melv::test::kFixturePrinter);
  EXPECT_EQ(std::u16string(state.driverName), u"Kestro Test Driver");
  EXPECT_EQ(std::u16string(state.uiLanguage), u"us");  // no help-file name yet
  EXPECT_EQ(state.clientSide, 2u);
  EXPECT_EQ(state.terminalServer, 1u);
  EXPECT_EQ(state.administratorCheck, 1u);
  EXPECT_EQ(state.modelFlags, 0u);
  // The buffer carries its private header; the base is its committed copy.
  EXPECT_EQ(CfgBufGetPrivateTag(context->buffer), 0x76697270u);
  EXPECT_EQ(std::memcmp(context->buffer, state.baseBuffer, kSettingsBufferSize), 0);
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(ContextOpen, AnOpenerHoldingTheMutexOrSkippingTheAdminCheckIsNoted) {
  SettingsContext *context = CfgCreateContextWithInfo(printer_, printer_, nullptr, 0x0302, kModeNumeric, 0, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->work->context.terminalServer, 0u);
  EXPECT_EQ(context->work->context.administratorCheck, 0u);
  EXPECT_EQ(context->work->context.openKind, 2u);
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(ContextOpen, ALightContextHasNoBufferAndReadsZero) {
  SettingsContext *context = CfgCreateContextWithInfo(printer_, printer_, nullptr, 4, kModeCommandString, 0, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(context->items && context->pages && context->constants && context->work);
  EXPECT_EQ(context->buffer, nullptr);
  EXPECT_EQ(context->description, nullptr);
  EXPECT_EQ(context->work->context.evalStack, nullptr);
  for (uint16_t id : {uint16_t{1}, uint16_t{15}, melv::item::kdmJobBinder, uint16_t{10005}}) {
    EXPECT_EQ(CfgGetItemValue(context, id), 0u) << id;
  }
  CfgSetItemValue(context, 15, 2);
  EXPECT_EQ(CfgGetItemValue(context, 15), 0u);
  CfgReleaseContext(context);
}

TEST_F(ContextOpen, TheDriverNameFallsBackToTheModelsNameWithoutPrinterFacts) {
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, 5);
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, 0);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(std::u16string(context->work->context.driverName), u"JP");
  EXPECT_EQ(context->work->context.printerName[0], 0);
  // No printer name: nothing can serve a later open, and nothing is parked.
  CfgReleaseContext(context);
  EXPECT_EQ(CfgPurgeContextCache(1), 1);
}

TEST_F(ContextOpen, TheModelsDriverNameGivesItsModelFlags) {
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(melv::test::kFixturePrinter);
  info.pDriverName = const_cast<LPWSTR>(u"VARNEL strata 720N");
  SettingsContext *context = CfgCreateContextWithInfo(printer_, printer_, nullptr, 0, kModeCommandString, 0, &info);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->work->context.modelFlags, 1u);
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(ContextOpen, TheOpenersRecordsAreCopiedWithTheirOwnStringsOnly) {
  // A device mode shorter than the driver's, in a block of exactly its size,
  // so reading past it would be caught.
  const size_t shortSize = 220 + 16;
  std::vector<BYTE> devmode(shortSize, 0xAB);
  auto *dm = reinterpret_cast<DEVMODEW *>(devmode.data());
  dm->dmSize = 220;
  dm->dmDriverExtra = 16;
  std::u16string server = u"\\\\srv", name = melv::test::kFixturePrinter, share = u"shared", port = u"nul:";
  std::u16string driverName = u"Kestro Test Driver", comment = u"comment";
  PRINTER_INFO_2W info{};
  info.pServerName = server.data();
  info.pPrinterName = name.data();
  info.pShareName = share.data();
  info.pPortName = port.data();
  info.pDriverName = driverName.data();
  info.pComment = comment.data();
  info.pDevMode = dm;
  info.Attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
  std::u16string path = u"C:\\drv\\melvgr.dll", help = u"C:\\drv\\melvuiGM.hlp", data = u"C:\\drv\\melv.mdd";
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pDriverPath = path.data();
  driver.pHelpFile = help.data();
  driver.pDataFile = data.data();
  SettingsContext *context =
      CfgCreateContext(printer_, printer_, nullptr, 0, kModeCommandString, 0, &info, &driver);
  ASSERT_NE(context, nullptr);
  const PRINTER_INFO_2W *copy = context->work->context.printerInfoCopy;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->pPrinterName, info.pPrinterName);
  EXPECT_EQ(std::u16string(copy->pServerName), server);
  EXPECT_EQ(std::u16string(copy->pPrinterName), name);
  EXPECT_EQ(std::u16string(copy->pShareName), share);
  EXPECT_EQ(std::u16string(copy->pDriverName), driverName);
  EXPECT_EQ(copy->pPortName, nullptr);  // not duplicated: never left pointing into the caller's block
  EXPECT_EQ(copy->pComment, nullptr);
  EXPECT_EQ(copy->Attributes, PRINTER_ATTRIBUTE_ENABLE_BIDI);
  const auto *copied = reinterpret_cast<const BYTE *>(copy->pDevMode);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(std::memcmp(copied, devmode.data(), shortSize), 0);
  for (size_t i = shortSize; i < kDevmodeSize; ++i) ASSERT_EQ(copied[i], 0) << i;
  const DRIVER_INFO_3W *driverCopy = context->work->context.driverInfoCopy;
  ASSERT_NE(driverCopy, nullptr);
  EXPECT_EQ(std::u16string(driverCopy->pDriverPath), path);
  EXPECT_EQ(std::u16string(driverCopy->pHelpFile), help);
  EXPECT_EQ(driverCopy->pDataFile, nullptr);
  EXPECT_EQ(context->work->context.clientSide, 1u);
  CfgDestroyContext(context, kReleaseDestroy);
}

// Font tables of count records in their own blocks.
void *PutFontTable(SettingsContext *context, uint16_t count, uint8_t fill) {
  void *block = CfgAlloc(count * 128u);
  std::memset(block, fill, count * 128u);
  CfgSetItemValue(context, 10004, count);
  CfgSetBufferPointerItem(context->buffer, 10005, block);
  return block;
}

TEST_F(ContextOpen, TheBaseBufferKeepsItsOwnCopiesOfTheFontBlocks) {
  const LONG live = PlatTestLiveBlocks();
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  ASSERT_NE(context, nullptr);
  void *current = PutFontTable(context, 2, 0x5A);
  CfgSetItemValue(context, 10006, static_cast<uint64_t>(-1) & 0xffff);  // a negative count copies nothing
  CfgSetBufferPointerItem(context->buffer, 10007, CfgAlloc(68));
  ASSERT_EQ(CfgCommitBaseBuffer(context), 1);
  uint8_t *base = context->work->context.baseBuffer;
  void *baseCopy = CfgGetBufferPointerItem(base, 10005);
  ASSERT_NE(baseCopy, nullptr);
  EXPECT_NE(baseCopy, current);
  EXPECT_EQ(std::memcmp(baseCopy, current, 256), 0);
  EXPECT_EQ(CfgGetBaseItemValue(context, 10004), 2u);
  EXPECT_EQ(CfgGetBufferPointerItem(base, 10007), nullptr);
  EXPECT_EQ(CfgGetBaseItemValue(context, 10006), 0u);
  // A second commit replaces the base's copies without losing the old ones.
  ASSERT_EQ(CfgCommitBaseBuffer(context), 1);
  EXPECT_NE(CfgGetBufferPointerItem(base, 10005), nullptr);
  CfgDestroyContext(context, kReleaseDestroy);
  RulFreeDescriptionCache();
  EXPECT_EQ(PlatTestLiveBlocks(), live);
}

TEST_F(ContextOpen, ReleaseKindsOtherThanParkAndDestroyLeaveTheFontBlocksToTheCaller) {
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  ASSERT_NE(context, nullptr);
  void *kept = PutFontTable(context, 1, 0x11);
  CfgDestroyContext(context, kReleaseKeepFonts);
  EXPECT_EQ(static_cast<uint8_t *>(kept)[127], 0x11);  // still the caller's
  CfgFree(kept);
}

// The melvui build hands the batch install's job items over once.
TEST_F(ContextOpen, TheUiBuildClearsTheBatchInstallMarkOfAnOrdinaryOpen) {
  CfgSetBuildVariant(CoreVariant::Ui);
  const std::u16string ini = u"C:\\Windows\\system32\\MELV.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(melv::test::kFixturePrinter, u"DrvInstSet", u"1", ini.c_str()));
  SettingsContext *light = CfgCreateContextWithInfo(printer_, printer_, nullptr, 1, kModeUi, 0, nullptr);
  EXPECT_EQ(GetPrivateProfileIntW(melv::test::kFixturePrinter, u"DrvInstSet", 9, ini.c_str()), 1u);
  CfgDestroyContext(light, kReleaseDestroy);
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeUi);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(GetPrivateProfileIntW(melv::test::kFixturePrinter, u"DrvInstSet", 9, ini.c_str()), 0u);
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(ContextOpen, TheGraphicsBuildUsesItsOwnBufferAndStoredSettingsSteps) {
  static int buffers = 0, refreshes = 0;
  buffers = refreshes = 0;
  CoreHooks hooks{};
  hooks.grAllocDevmodeBuffer = [](SettingsContext *context, int kind) {
    ++buffers;
    return CfgCreateSettingsBuffer(context, kind);
  };
  hooks.grRefreshPrinterSettings = [](SettingsContext *) {
    ++refreshes;
    return 1;
  };
  CfgSetHooks(&hooks);
  SettingsContext *exc = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  CfgDestroyContext(exc, kReleaseDestroy);
  EXPECT_EQ(buffers + refreshes, 0);
  CfgSetBuildVariant(CoreVariant::Gr);
  SettingsContext *gr = CfgOpenContext(printer_, printer_, nullptr, kModeGraphicsCall);
  ASSERT_NE(gr, nullptr);
  EXPECT_EQ(buffers, 1);
  EXPECT_EQ(refreshes, 1);
  CfgDestroyContext(gr, kReleaseDestroy);
  // Kind 1 reads the stored settings only with flag bit 10.
  gr = CfgCreateContextWithInfo(printer_, printer_, nullptr, 1, kModeGraphicsCall, 0, nullptr);
  EXPECT_EQ(refreshes, 1);
  CfgDestroyContext(gr, kReleaseDestroy);
  gr = CfgCreateContextWithInfo(printer_, printer_, nullptr, 1 | kOpenReadStored, kModeGraphicsCall, 0, nullptr);
  EXPECT_EQ(refreshes, 2);
  CfgDestroyContext(gr, kReleaseDestroy);
}

// A cold open (no parked context; the description already in the
// process) looks each path up once: the printer's and the driver's records
// in one call each, the printer's data in one read, the per-printer ini
// once (missing here: then none of its items is asked for).
TEST_F(ContextOpen, AColdOpenMakesAtMostThirtyFileSystemCalls) {
  const std::vector<BYTE> record = printer_info(printer_);
  ASSERT_FALSE(record.empty());
  const auto *info = reinterpret_cast<const PRINTER_INFO_2W *>(record.data());
  // The layer trusts a store file it has parsed only once the file's change
  // time lies 10 ms back (until then every query reads it again): the
  // printer just added, and what its first open writes, are opened until
  // 20 ms after that first open ended (however slow a loaded machine makes
  // it).
  const auto open = [&] {
    CfgDestroyContext(CfgCreateContextWithInfo(printer_, printer_, nullptr, 0, kModeCommandString, 0, info),
                      kReleaseDestroy);
  };
  open();
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  do open();
  while (std::chrono::steady_clock::now() < settled);
  // The layer looks at its own settings file again every 100 ms, whoever
  // calls: of three opens in a row, at most one pays for that look.
  LONG fewest = 0;
  for (int round = 0; round < 3; ++round) {
    const LONG before = PlatTestFileSystemCalls();
    SettingsContext *context = CfgCreateContextWithInfo(printer_, printer_, nullptr, 0, kModeCommandString, 0, info);
    const LONG calls = PlatTestFileSystemCalls() - before;
    ASSERT_NE(context, nullptr);
    CfgDestroyContext(context, kReleaseDestroy);
    fewest = round == 0 || calls < fewest ? calls : fewest;
  }
  EXPECT_LE(fewest, 30);
}

// Within an open the spooler's driver record and printer data are read once;
// a write through the settings library is seen by the reads after it.
TEST_F(ContextOpen, AnOpensSpoolerAnswersAreReadOnceAndAWriteIsSeen) {
  PlatSpoolerActAsAdministrator(TRUE);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(melv::test::kFixturePrinter, &printer, &all));
  // Straight to the spooler, or through the settings library; and a read.
  const auto spooler = [&](uint32_t v) {
    return SetPrinterDataW(printer, u"MelvScoped", REG_BINARY, reinterpret_cast<const BYTE *>(&v), sizeof v) ==
           ERROR_SUCCESS;
  };
  const auto library = [&](uint32_t v) { return PerSetPrinterDataBinary(printer, &v, sizeof v, u"MelvScoped") == 1; };
  const auto read = [&] {
    uint32_t v = 0;
    return PerGetPrinterData(printer, &v, sizeof v, u"MelvScoped") ? v : 0u;
  };
  ASSERT_TRUE(library(7));
  DRIVER_INFO_2W *second = nullptr;
  {
    const CfgOpenScope scope(printer);
    auto *first = static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(printer, 3));
    second = static_cast<DRIVER_INFO_2W *>(CfgGetPrinterDriverInfo(printer, 2));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::u16string(first->pName), std::u16string(second->pName));
    EXPECT_EQ(std::u16string(first->pDataFile), std::u16string(second->pDataFile));
    CfgFree(first);

    EXPECT_EQ(read(), 7u);
    ASSERT_TRUE(spooler(8));
    EXPECT_EQ(read(), 7u);  // the open keeps what it read
    ASSERT_TRUE(library(9));
    EXPECT_EQ(read(), 9u);
    uint32_t value = 0;
    EXPECT_FALSE(PerGetPrinterData(printer, &value, sizeof value, u"MelvNotThere"));
  }
  // Each caller's copy is its own and outlives the open.
  EXPECT_FALSE(std::u16string(second->pConfigFile).empty());
  EXPECT_FALSE(std::u16string(second->pName).empty());
  CfgFree(second);
  // After the open the spooler is asked again.
  ASSERT_TRUE(spooler(10));
  EXPECT_EQ(read(), 10u);
  ClosePrinter(printer);
  PlatSpoolerActAsAdministrator(FALSE);
}

// Every allocation of a full open fails in turn. The context block or the
// description (its list entry or its block) failing gives null; any other
// failure leaves its member null and the context still works, parks and
// goes without a leak. (The description's own allocations are the cache
// tests'.)
TEST_F(ContextOpen, EveryAllocationOfAnOpenMayFail) {
  use_empty_description();
  const std::vector<BYTE> record = printer_info(printer_);
  ASSERT_FALSE(record.empty());
  const auto *info = reinterpret_cast<const PRINTER_INFO_2W *>(record.data());
  ASSERT_NE(CfgCreateTseMutex(), nullptr);  // lives until the library unloads
  int nulls = 0;
  int n = 1;
  for (;; ++n) {
    SCOPED_TRACE(n);
    RulFreeDescriptionCache();
    const LONG live = PlatTestLiveBlocks();
    const LONG before = PlatTestAllocationCount();
    PlatTestFailAllocation(n, FALSE);
    SettingsContext *context =
        CfgCreateContextWithInfo(printer_, printer_, nullptr, 0, kModeCommandString, 0, info);
    PlatTestFailAllocation(0, FALSE);
    const bool failed = PlatTestAllocationCount() - before >= n;
    if (!context) {
      ++nulls;
    } else {
      CfgSetItemValue(context, 15, 2);
      CfgGetItemValue(context, 15);
      if (context->buffer) PutFontTable(context, 1, 0x22);
      CfgCommitBaseBuffer(context);
      CfgPushHistory(context);
      CfgPopHistory(context, 1);
      CfgReleaseContext(context);
      CfgPurgeContextCache(1);
    }
    RulFreeDescriptionCache();
    ASSERT_EQ(PlatTestLiveBlocks(), live);
    if (!failed) {
      ASSERT_NE(context, nullptr);
      break;
    }
  }
  EXPECT_GT(n, 10);
  EXPECT_EQ(nulls, 3);  // the context block, the description and its list entry
}

}  // namespace

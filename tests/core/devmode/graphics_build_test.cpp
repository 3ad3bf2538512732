// The graphics driver's build of the settings library: each operation it
// runs differently, beside its canonical twin on the same context.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/description/node_queries.hpp"
#include "core/devmode.hpp"
#include "core/devmode_fields.hpp"
#include "core/feature_module_table.hpp"
#include "core/free_size_module.hpp"
#include "core/graphics_build.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "hand_description.hpp"
#include "list_transfers.hpp"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

namespace item = melv::item;
using melv::test::ListTransfers;

using GraphicsBuild = melv::test::ContextFixture;

// The build variant is global and set before each call: every listed module event answers 1 in Exc
// and 0 in Gr.
TEST_F(GraphicsBuild, ModuleEventsMelvgrLeavesUnanswered) {
  struct Case {
    const char *name;
    uint32_t (*module)(SettingsContext *, uint32_t, void *, void *);
    uint32_t event;
  };
  const Case cases[] = {
      {"module 4, before a control's rule actions", RulFreeSizeOnEvent, kEventBeforeControlActions},
      {"module 10, device-option fetch", RulCommonPagesOnEvent, kEventFetchOptionsWithState},
      {"module 10, fetch allowed", RulCommonPagesOnEvent, kEventFetchOptionsAllowed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CfgSetBuildVariant(CoreVariant::Exc);
    EXPECT_EQ(c.module(context_, c.event, nullptr, nullptr), 1u);
    CfgSetBuildVariant(CoreVariant::Gr);
    EXPECT_EQ(c.module(context_, c.event, nullptr, nullptr), 0u);
  }
}

TEST_F(GraphicsBuild, TheNodeKindByteCountsPagesAndSlotsAsPickOne) {
  struct Case {
    uint16_t id;
    uint32_t canonical;
    uint32_t byte;
  };
  // Pick-one, page and slot nodes all give kind byte 1 in the graphics build; an item without a
  // node gives 0 in every query.
  const Case cases[] = {
      {item::dmOrientation, kKindPickOne, 1},
      {item::dmPaperSize, kKindPickPage, 1},
      {item::dmDefaultSource, kKindPickSlot, 1},
      {item::kdmScaleCentering, 0, 0},  // no node
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(RulGetNodeKind(c.id, context_), c.canonical);
    EXPECT_EQ(GrGetNodeKindByte(c.id, context_), c.byte);
    EXPECT_EQ(GrNodeKindOfItem(c.id, context_), c.byte);
  }
  melv::test::HandDescription hand(context_);
  // The byte drops the kKindTypeUnknown bit and leaves plain kKindBoolean.
  hand.node(item::dmCollate, kKindBoolean | kKindTypeUnknown);
  EXPECT_EQ(GrGetNodeKindByte(item::dmCollate, context_), uint32_t{kKindBoolean});
}

TEST_F(GraphicsBuild, CommandNodesAreFoundByKeywordAndSubKey) {
  melv::test::HandDescription hand(context_);
  // Keyword 40 has a base node (variant 0) and one with variant 2; keyword 41's node carries the
  // Identity flag with variant 7.
  DescriptionNode &base = hand.node(item::dmCopies, kKindNumeric);
  base.keywordId = 40;
  DescriptionNode &second = hand.node(item::dmColor, kKindPickOne);
  second.keywordId = 40;
  second.variant = 2;
  DescriptionNode &identity = hand.node(item::dmDuplex, kKindPickOne | kKindIdentity);
  identity.keywordId = 41;
  identity.variant = 7;
  struct Case {
    const char *name;
    uint16_t id;
    uint16_t key;
    const DescriptionNode *node;
  };
  // A node matches its keyword with its own variant, an Identity node matches any sub-key, and
  // anything else gives null; GrFindCommandNode gives the same answers.
  const Case cases[] = {
      {"the base", 40, 0, &base},
      {"a sub-key", 40, 2, &second},
      {"a sub-key nobody has", 40, 3, nullptr},
      {"an Identity node answers every sub-key", 41, 0, &identity},
      {"... and its own", 41, 7, &identity},
      {"another keyword", 42, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GrFindNodeByIdAndKey(c.id, c.key, context_), c.node);
    EXPECT_EQ(GrFindCommandNode(c.id, c.key, context_), c.node);
  }
  // A null context gives null.
  EXPECT_EQ(GrFindNodeByIdAndKey(40, 0, nullptr), nullptr);
}

// A buffer made from the printer's stored device mode: melvgr's leaves the
// computed work-area items as they came (here empty), the canonical build
// takes them from the description.
TEST_F(GraphicsBuild, TheBufferOfAStoredDeviceModeKeepsItsWorkArea) {
  // The fixture's current buffer becomes the stored device mode of a second printer added while
  // acting as administrator.
  std::vector<uint8_t> devmode(context_->buffer, context_->buffer + kDevmodeSize);
  PlatSpoolerActAsAdministrator(TRUE);
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(u"Kestro S");
  info.pPortName = const_cast<LPWSTR>(u"nul:");
  info.pDriverName = const_cast<LPWSTR>(melv::test::kTestDriver);
  info.pDevMode = reinterpret_cast<LPDEVMODEW>(devmode.data());
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  PlatSpoolerActAsAdministrator(FALSE);
  ASSERT_NE(added, nullptr);
  ClosePrinter(added);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Kestro S", &printer, nullptr));
  SettingsContext *stored = CfgOpenContext(printer, printer, nullptr, kModeCommandString);
  ASSERT_NE(stored, nullptr);
  // Reads the version text from any buffer by swapping it into the stored context for the read and
  // restoring the context's own buffer afterwards.
  auto versionText = [&](uint8_t *buffer) {
    char16_t text[64] = {};
    uint8_t *current = stored->buffer;
    stored->buffer = buffer;
    CfgReadItemText(stored, CfgFindDescriptor(stored, item::wdmDriverVersion), text);
    stored->buffer = current;
    return std::u16string(text);
  };
  // For both buffer kinds the canonical buffer carries version "9.00" from the description, the
  // graphics one an empty text, while the first 200 public bytes match.
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    uint8_t *canonical = CfgCreateSettingsBuffer(stored, kind);
    uint8_t *graphics = GrAllocDevmodeBuffer(stored, kind);
    ASSERT_NE(canonical, nullptr);
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(versionText(canonical), u"9.00");
    EXPECT_EQ(versionText(graphics), u"");
    EXPECT_EQ(std::vector<uint8_t>(graphics, graphics + 200), std::vector<uint8_t>(canonical, canonical + 200))
        << "the device mode is the printer's in both";
    CfgFree(canonical);
    CfgFree(graphics);
  }
  CfgDestroyContext(stored, kReleaseDestroy);
  ClosePrinter(printer);
}

TEST_F(GraphicsBuild, TheStoredSettingsAreReadIntoAGraphicsContext) {
  HANDLE admin = nullptr;
  PlatSpoolerActAsAdministrator(TRUE);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(melv::test::kFixturePrinter, &admin, &all));
  // A Logging value of 5 is written to printer data as administrator, before the Gr hooks are
  // installed.
  const DWORD logging = 5;
  ASSERT_EQ(SetPrinterDataW(admin, u"Logging", REG_DWORD, reinterpret_cast<LPBYTE>(const_cast<DWORD *>(&logging)), 4), 0u);
  ClosePrinter(admin);
  PlatSpoolerActAsAdministrator(FALSE);
  CfgSetBuildVariant(CoreVariant::Gr);
  const CoreHooks hooks = GrSettingsHooks();
  CfgSetHooks(&hooks);
  EXPECT_EQ(CfgGetHooks().grRefreshPrinterSettings, &GrRefreshPrinterSettings);
  EXPECT_EQ(CfgGetHooks().grAllocDevmodeBuffer, &GrAllocDevmodeBuffer);
  SettingsContext *graphics = CfgOpenContext(printer_, printer_, nullptr, kModeGraphicsCall);
  ASSERT_NE(graphics, nullptr);
  // Opening a graphics-call context in the Gr variant reads the printer-data Logging into
  // kdmLogging; a null context still makes the refresh answer 1.
  EXPECT_EQ(CfgGetItemValue(graphics, item::kdmLogging), 5u);
  EXPECT_EQ(GrRefreshPrinterSettings(nullptr), 1);
  CfgDestroyContext(graphics, kReleaseDestroy);
}

class GraphicsPaper : public GraphicsBuild {
 protected:
  // 600 dpi each way; the source dot items are 1000 to 1005 and the destination items are zeroed,
  // so output() shows only what the call wrote.
  void SetUp() override {
    GraphicsBuild::SetUp();
    CfgSetItemValue(context_, item::kdmDstResolutionW, 600);
    CfgSetItemValue(context_, item::kdmDstResolutionH, 600);
    for (int n = 0; n < 6; ++n) CfgSetItemValue(context_, static_cast<uint16_t>(item::kdmSrcPaperLengthDot + n), 1000u + n);
    for (int n = 0; n < 6; ++n) CfgSetItemValue(context_, static_cast<uint16_t>(item::kdmDstPaperLengthDot + n), 0);
  }
  std::vector<uint32_t> output() {
    std::vector<uint32_t> items;
    for (int n = 0; n < 6; ++n)
      items.push_back(static_cast<uint32_t>(CfgGetItemValue(context_, static_cast<uint16_t>(item::kdmDstPaperLengthDot + n))));
    return items;
  }
  // A user size on tray 2 with the given slot orientation, set through the free-size width and
  // length options.
  void user_size(uint32_t width, uint32_t length, uint64_t orientation) {
    CfgSetItemOption(context_, item::kdmPaperFreeSizeWidth, width);
    CfgSetItemOption(context_, item::kdmPaperFreeSizeLength, length);
    CfgSetItemValue(context_, item::kdmPaperFreeSizeTray, 2);
    CfgSetItemValue(context_, item::kdmPaperFreeSizeOrient, orientation);
  }
};

// The custom output size takes the source paper whatever dmPaperSize is;
// the canonical build takes a standard paper's own area instead.
TEST_F(GraphicsPaper, ACustomOutputSizeTakesTheSourcePaper) {
  // With dmPaperSize 9 the Gr variant copies the six source values unchanged, while Exc writes a
  // different, nonzero area for the same call.
  const std::vector<uint32_t> source = {1000, 1001, 1002, 1003, 1004, 1005};
  CfgSetItemValue(context_, item::dmPaperSize, 9);
  CfgSetBuildVariant(CoreVariant::Gr);
  CfgApplyOutputPaperUnrotated(1024, item::kdmOutPaperSize, context_, nullptr);
  EXPECT_EQ(output(), source);
  CfgSetBuildVariant(CoreVariant::Exc);
  CfgApplyOutputPaperUnrotated(1024, item::kdmOutPaperSize, context_, nullptr);
  EXPECT_NE(output(), source) << "the canonical build takes A4's area";
  EXPECT_GT(output()[0], 0u);
  // A user dmPaperSize also brings its size into the custom-size items.
  user_size(4800, 7200, 2);
  CfgSetItemValue(context_, item::dmPaperSize, 256);
  CfgSetBuildVariant(CoreVariant::Gr);
  GrApplyOutputPaper(1024, item::kdmOutPaperSize, context_, nullptr);
  EXPECT_EQ(output(), source);
  EXPECT_EQ(CfgGetItemOption(context_, item::wdmFreeSizeWidth), 4800u);
  EXPECT_EQ(CfgGetItemOption(context_, item::wdmFreeSizeLength), 7200u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmFreeSizeOrient), 2u);
}

// A user output size turns with its slot's own orientation in melvgr, with
// the caller's landscape turn elsewhere.
TEST_F(GraphicsPaper, AUserOutputSizeTurnsWithItsSlot) {
  struct Case {
    const char *name;
    CoreVariant variant;
    uint64_t slotOrientation;
    int16_t dmOrientation;
    bool rotate;
    uint32_t length;  // item 47 at 600 dpi
  };
  // The two lengths 2400 and 3600 add to 6000 and the width is always the other one. Gr follows
  // the slot's orientation alone (slot 2 gives 2400, slot 1 gives 3600 even with the rotated
  // call), and Exc follows the call (rotated gives 2400).
  const Case cases[] = {
      {"melvgr, landscape slot", CoreVariant::Gr, 2, 1, false, 2400},
      {"melvgr, portrait slot", CoreVariant::Gr, 1, 2, true, 3600},
      {"melvexc, unrotated", CoreVariant::Exc, 2, 2, false, 3600},
      {"melvexc, rotated in landscape", CoreVariant::Exc, 1, 2, true, 2400},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CfgSetBuildVariant(c.variant);
    user_size(4800, 7200, c.slotOrientation);
    CfgSetItemValue(context_, item::dmOrientation, static_cast<uint64_t>(c.dmOrientation));
    if (c.rotate) CfgApplyOutputPaperRotated(256, item::kdmOutPaperSize, context_, nullptr);
    else CfgApplyOutputPaperUnrotated(256, item::kdmOutPaperSize, context_, nullptr);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmDstPaperLengthDot), c.length);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmDstPaperWidthDot), 6000u - c.length);
  }
}

class GraphicsMacro : public GraphicsBuild {
 protected:
  // The recorder is installed and the per-printer ini gets keys QualityList0, 7, 8 and 128 naming
  // C:\q0.nst and so on.
  void SetUp() override {
    GraphicsBuild::SetUp();
    ListTransfers::install();
    const std::u16string ini = CfgGetPrinterIniPath(context_);
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
    for (int n : {0, 7, 8, 128}) {
      const std::u16string key = u"QualityList" + melv::test::Number(static_cast<uint64_t>(n));
      const std::u16string file = u"C:\\q" + melv::test::Number(static_cast<uint64_t>(n)) + u".nst";
      ASSERT_EQ(CfgIniWriteString(CfgGetPrinterSection(context_), key.c_str(), file.c_str(), ini.c_str()), 1);
    }
  }
};

TEST_F(GraphicsMacro, TheUserMacroOfMelvgrTakesItsOwnQualitySetToo) {
  struct Case {
    const char *name;
    CoreVariant variant;
    uint64_t use;
    uint64_t macro;
    const char16_t *file;  // null: nothing imported
  };
  // In Gr, macro 160 reads key 128 and 32 to 39 read keys 0 to 7; 40 and 161 import nothing
  // although key 8 exists, and so does a macro turned off. Exc with 160 imports nothing, with 33
  // it imports one empty path.
  const Case cases[] = {
      {"melvgr, 160", CoreVariant::Gr, 1, 160, u"C:\\q128.nst"},
      {"melvgr, 32", CoreVariant::Gr, 1, 32, u"C:\\q0.nst"},
      {"melvgr, 39", CoreVariant::Gr, 1, 39, u"C:\\q7.nst"},
      {"melvgr, 40", CoreVariant::Gr, 1, 40, nullptr},
      {"melvgr, 161", CoreVariant::Gr, 1, 161, nullptr},
      {"melvgr, macro off", CoreVariant::Gr, 0, 160, nullptr},
      {"melvexc, 160", CoreVariant::Exc, 1, 160, nullptr},
      {"melvexc, 33 (no such key)", CoreVariant::Exc, 1, 33, u""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CfgSetBuildVariant(c.variant);
    CfgSetItemValue(context_, item::kdmUseUserMacro, c.use);
    CfgSetItemValue(context_, item::kdmUserPrintMacro, c.macro);
    ListTransfers::calls().clear();
    CfgApplyUserQualityFile(context_);
    if (c.file == nullptr) {
      EXPECT_TRUE(ListTransfers::calls().empty());
      continue;
    }
    ASSERT_EQ(ListTransfers::calls().size(), 1u);
    // Each import is a load, never a save, with flags 0x1010.
    EXPECT_FALSE(ListTransfers::calls()[0].save);
    EXPECT_EQ(ListTransfers::calls()[0].flags, 0x1010u);
    EXPECT_EQ(ListTransfers::calls()[0].path, c.file);
  }
  // melvgr's own operation whatever the variant.
  CfgSetBuildVariant(CoreVariant::Exc);
  CfgSetItemValue(context_, item::kdmUseUserMacro, 1);
  CfgSetItemValue(context_, item::kdmUserPrintMacro, 160);
  ListTransfers::calls().clear();
  GrApplyUserMacroFile(context_);
  ASSERT_EQ(ListTransfers::calls().size(), 1u);
  EXPECT_EQ(ListTransfers::calls()[0].path, u"C:\\q128.nst");
}

// Printer data of a printer as the spooler answers it: name → bytes.
std::map<std::u16string, std::string> PrinterDataValues(HANDLE printer) {
  // The first call only sizes the data; if the filling call fails the map stays empty, otherwise
  // each value name maps to its raw bytes.
  DWORD needed = 0, count = 0;
  EnumPrinterDataExW(printer, kPrinterDataKey, nullptr, 0, &needed, &count);
  std::vector<BYTE> packed(needed);
  std::map<std::u16string, std::string> values;
  if (EnumPrinterDataExW(printer, kPrinterDataKey, packed.data(), needed, &needed, &count) != 0) return values;
  const auto *value = reinterpret_cast<const PRINTER_ENUM_VALUESW *>(packed.data());
  for (DWORD n = 0; n < count; ++n)
    values[value[n].pValueName] = std::string(reinterpret_cast<const char *>(value[n].pData), value[n].cbData);
  return values;
}

// Settings a standard user's query parked in the bidi ini reach a print
// job's context unless it is a client's, and stay parked: a job neither
// stores them in printer data nor deletes the section.
TEST_F(GraphicsBuild, AJobsContextTakesParkedSettingsAndLeavesThemParked) {
  // The import itself is the settings-file engine's: here it is recorded,
  // and what it brings is one device item.
  CoreHooks hooks = ListTransfers::recording_hooks();
  hooks.grAllocDevmodeBuffer = GrAllocDevmodeBuffer;
  hooks.grRefreshPrinterSettings = GrRefreshPrinterSettings;
  CfgSetHooks(&hooks);
  ListTransfers::on_import() = [](SettingsContext *context, const melv::test::ListTransfer &t) {
    if (t.flags == kTransferDeviceData) CfgSetItemValue(context, item::kdmPrinterMemory, 777);
  };
  char16_t ini[kPathChars] = {};
  const std::u16string path = PerGetBidiIniPath(context_, ini);
  CreateDirectoryW(path.substr(0, path.rfind(u'\\')).c_str(), nullptr);
  // Writing the bidi flag parks the settings; printer data and the ini bytes are captured so each
  // job can be checked not to have changed them.
  ASSERT_EQ(PerWriteBidiFlagToIni(context_, 1), 1);
  ASSERT_EQ(PerGetBidiFlagFromIni(context_), 1);
  const auto stored = PrinterDataValues(printer_);
  const std::string parked = melv::test::get_file(ini);
  CfgSetBuildVariant(CoreVariant::Gr);
  struct Case {
    const char *name;
    uint64_t serverClientMode;
    uint64_t memory;
  };
  // A server context (mode 0) gets 777 back from the refresh; a client context (mode 1) keeps the
  // 0 set just before.
  const Case cases[] = {{"a server's context", 0, 777}, {"a client's context", 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsContext *job = CfgOpenContext(printer_, printer_, nullptr, kModeGraphicsCall);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(CfgGetItemValue(job, item::kdmPrinterMemory), 777u) << "the open refreshes a server's context";
    CfgSetItemValue(job, item::kdmPrinterMemory, 0);
    CfgSetItemValue(job, item::kdmServerClientMode, c.serverClientMode);
    ListTransfers::calls().clear();
    EXPECT_EQ(GrRefreshPrinterSettings(job), 1);
    EXPECT_EQ(CfgGetItemValue(job, item::kdmPrinterMemory), c.memory);
    // No recorded transfer is a save, and after each job the flag, the ini bytes and the printer
    // data are what they were.
    for (const auto &call : ListTransfers::calls()) EXPECT_FALSE(call.save) << "nothing is parked or exported";
    CfgDestroyContext(job, kReleaseDestroy);
    EXPECT_EQ(PerGetBidiFlagFromIni(context_), 1) << "the section stays";
    EXPECT_EQ(melv::test::get_file(ini), parked);
    EXPECT_EQ(PrinterDataValues(printer_), stored);
  }
}

TEST_F(GraphicsBuild, TheBidiSwitchWithoutAnyFlag) {
  // The bidi item is cleared to 0 whatever it held, and a null context is accepted.
  CfgSetItemValue(context_, item::kdmBiDirect, 1);
  GrApplyBidiSetting(context_);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmBiDirect), 0u);
  GrApplyBidiSetting(nullptr);
}

}  // namespace

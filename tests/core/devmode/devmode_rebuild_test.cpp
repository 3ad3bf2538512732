// The rebuild of a context's settings from the defaults: items from their
// description nodes, locked items, texts, the environment bytes, the
// per-item fallbacks of the undescribed items, the area-3 sync and the
// printer's default settings file.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "companions.hpp"
#include "core/buffer_fields.hpp"
#include "core/description/image_queries.hpp"
#include "core/devmode.hpp"
#include "core/devmode_merge.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/system_services.hpp"
#include "fixture/printer_fixture.hpp"
#include "hand_description.hpp"
#include "plat/files.h"
#include "plat/profile.h"

namespace melv::test {
namespace {

class DevmodeRebuild : public ContextFixture {
 protected:
  uint64_t value(uint16_t id) { return CfgGetItemValue(context_, id); }
  std::u16string text(uint16_t id) {
    char16_t buffer[600] = {};
    CfgReadItemText(context_, CfgFindDescriptor(context_, id), buffer);
    return buffer;
  }
  // Every item scrambled, so the rebuild shows what it writes.
  void scramble() {
    std::memset(context_->buffer, 0x5a, kDevmodeSize);
    for (int n = 0; n < context_->items->count; ++n) {
      const ItemDescriptor &row = context_->items->rows[n];
      const uint32_t type = TypeOfWord(row.sizeWord);
      const bool number = (type >= kTypeS8 && type <= kTypeU32Unsigned) || IsBitType(type);
      if (AreaOfWord(row.sizeWord) != 1 && number && !CfgIsPointerItem(row.id)) CfgSetItemValue(context_, row.id, 0x5a);
    }
  }
};

// The items the rebuild derives after taking their nodes' values.
TEST_F(DevmodeRebuild, DescribedItemsHoldTheirNodesValues) {
  scramble();
  CfgRefreshPrivateState(context_);
  const std::map<uint16_t, const char *> derived = {
      {item::dmCollate, "collation follows the sort command, which offers none here"},
      {item::kdmExtOutputEMFSpool, "the derived settings always spool"},
  };
  int checked = 0;
  for (const DescriptionNode *node = context_->description->nodeList; node; node = node->next) {
    const ItemDescriptor *d = node->itemId ? CfgFindDescriptor(context_, node->itemId) : nullptr;
    if (!d || derived.count(node->itemId)) continue;
    // A node without values leaves the item to its resolver; a text item
    // takes the string of the node's value, which no option reads back.
    const NodeValueShape shape = RulNodeValueShape(node->kind);
    if (shape == kShapeNone || shape == kShapeString) continue;
    EXPECT_EQ(CfgReadItemOption(context_, d), RulGetNodeValue(node)) << "item " << node->itemId;
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

TEST_F(DevmodeRebuild, ThePresetNumberLockedItemsAndTextsHaveRulesOfTheirOwn) {
  struct Case {
    const char *what;
    bool presetNode;
    uint64_t trayLock;
    uint64_t preset, tray;
  };
  const Case cases[] = {
      {"preset node on option 123", true, 0, 4, 1},
      {"no preset node", false, 0, 0, 1},
      {"a locked tray keeps its tray", true, 1, 4, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HandDescription hand(context_);
    const uint32_t tray1 = CfgValueToOption(context_, CfgFindDescriptor(context_, item::dmDefaultSource), 1);
    hand.node(item::dmDefaultSource, kKindPickSlot, {tray1});
    if (c.presetNode) hand.node(item::kdmPresetNo, kKindPickOne, {123});
    hand.numeric(10011, 0, 99, 42);  // a damaged description's value for a font-block pointer
    CfgSetItemValue(context_, item::dmDefaultSource, 3);
    CfgSetItemValue(context_, item::kdmPresetNo, 99);
    CfgSetItemValue(context_, item::kdmLock000InfoBitTray, c.trayLock);
    CfgResetItemsToDefaults(context_);
    EXPECT_EQ(value(item::kdmPresetNo), c.preset);
    EXPECT_EQ(value(item::dmDefaultSource), c.tray);
    EXPECT_EQ(value(10011), 0u);
  }
}

TEST_F(DevmodeRebuild, TextItemsTakeTheStringOfTheirNodesValue) {
  HandDescription hand(context_);
  hand.resources(u"MELVUIUS.DLL");
  install_module(CfgGetResourceDllPath(context_), MELV_UI_RESOURCES_US);
  hand.text(item::kdmHFString, 2026);
  CfgWriteItemText(context_, CfgFindDescriptor(context_, item::kdmTagMark), u"left over");
  CfgResetItemsToDefaults(context_);
  EXPECT_EQ(text(item::kdmHFString), u"Portrait");
  EXPECT_EQ(text(item::kdmTagMark), u"");  // no node: string 0, nothing
  // The stamp fonts are the default stamp font whatever a node says.
  EXPECT_EQ(text(item::kdmHFFontName), u"Arial");
  EXPECT_EQ(text(item::kdmCopyProtectFontName), u"Arial");
}

TEST_F(DevmodeRebuild, TheEnvironmentAndTheVersionAreThisProcesssAndDriversOwn) {
  scramble();
  CfgRefreshPrivateState(context_);
  EXPECT_EQ(CfgGetCallSrc(context_), 1u);
  EXPECT_EQ(CfgGetOSKind(context_), 2u);
  EXPECT_EQ(CfgGetTSE(context_), static_cast<uint32_t>(CfgIsTerminalServerCached(context_->printer)));
  EXPECT_EQ(CfgGetAdmin(context_), static_cast<uint32_t>(CfgIsAdministrator(context_)));
  EXPECT_EQ(CfgGetServerClientMode(context_), 0u);
  EXPECT_EQ(CfgBufGetBatchInst(context_->buffer), 1u);
  for (uint16_t id : {item::kdmPrintLog, item::kdmBiDirect, item::kdmNoPermission, item::kdmUserCodeGet,
                      item::kdmJBInstalled, item::kdmSVInstalled, item::kdmPropertyType, item::kdmUserCodeDLL})
    EXPECT_EQ(value(id), 0u) << id;
  EXPECT_EQ(text(item::wdmDriverVersion), u"9.00");
  EXPECT_EQ(value(item::kdmMachineID), 90u);
  EXPECT_EQ(CfgIsOwnPrivateDevmode(context_->buffer), 1);
  EXPECT_EQ(value(item::dmSize), 220u);
  EXPECT_EQ(value(item::dmDriverExtra), 1016u);
  EXPECT_EQ(value(item::dmCopies), 1u);
}

// The model's A4 at 600 dpi: the paper in dots and its printable area.
TEST_F(DevmodeRebuild, ThePaperItemsFollowTheModelsPaper) {
  scramble();
  CfgRefreshPrivateState(context_);
  ASSERT_EQ(value(item::dmPaperSize), 9u);
  ASSERT_EQ(value(item::kdmDstResolutionW), 600u);
  for (uint16_t first : {item::kdmSrcPaperLengthDot, item::kdmDstPaperLengthDot}) {
    std::vector<uint64_t> got;
    for (uint16_t id = first; id < first + 6; ++id) got.push_back(value(id));
    EXPECT_EQ(got, (std::vector<uint64_t>{7014, 4960, 6814, 4760, 100, 100})) << first;
  }
}

// The fallback walk: a record whose item is not described runs its
// resolver (mode 1 writes the default, mode 2 judges); a described item's
// refused value is corrected by its node, resolver or not; items without a
// record are left alone.
TEST_F(DevmodeRebuild, TheFallbacksJudgeEveryRecordAndResolveTheUndescribed) {
  struct Case {
    const char *what;
    uint16_t id;
    uint64_t before;
    int mode;
    uint64_t after;
  };
  const Case cases[] = {
      {"a set default in mode 1", item::kdmFoldingType, 0, 1, 5},
      {"a set default in mode 2", item::kdmFoldingType, 0, 2, 5},
      {"a range value judged", item::kdmHFFontPoint, 50, 2, 50},
      {"a range value reset", item::kdmHFFontPoint, 50, 1, 10},
      {"out of range judged", item::kdmHFFontPoint, 101, 2, 10},
      {"a record without resolver", item::kdmHidden4Func0, 1, 1, 1},
      {"a described item refused by its node", item::kdmSrcPaperLengthDot, 500, 2, 0},
      {"a described item without a record", item::kdmHidden3Func5, 1, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HandDescription hand(context_);
    PlainItem(context_, item::kdmSrcPaperLengthDot);
    hand.numeric(item::kdmSrcPaperLengthDot, 0, 100, 0);
    PlainItem(context_, item::kdmHidden3Func5);
    hand.numeric(item::kdmHidden3Func5, 0, 0, 0);
    CfgSetItemValue(context_, c.id, c.before);
    CfgRunItemFixups(context_->buffer, context_, c.mode);
    EXPECT_EQ(value(c.id), c.after);
  }
}

TEST_F(DevmodeRebuild, TheDefaultSettingsFileIsReadFromADrivePathOnly) {
  const std::u16string ini = CfgGetPrinterIniPath(context_);
  ASSERT_EQ(ini.substr(1, 1), u":");
  CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  const std::u16string section = CfgGetPrinterSection(context_);
  char16_t buffer[260];
  struct Case {
    const char16_t *stored;  // null: no key
    int answer;
  };
  for (const Case &c : {Case{u"C:\\sets\\office.nst", 1}, Case{u"", 0}, Case{nullptr, 0}}) {
    SCOPED_TRACE(c.answer);
    WritePrivateProfileStringW(section.c_str(), u"DefaultNst", c.stored, ini.c_str());
    buffer[0] = u'#';
    EXPECT_EQ(CfgGetDefaultNstFile(buffer, context_), c.answer);
    EXPECT_EQ(std::u16string(buffer), c.answer ? c.stored : u"");
  }
  // A per-printer ini path that cannot be built is no file to read.
  WritePrivateProfileStringW(section.c_str(), u"DefaultNst", u"C:\\x.nst", ini.c_str());
  static const std::u16string longName(300, u'n');
  context_->constants->slot[static_cast<int>(ConstantSlot::PrinterIniName)].pointer = longName.c_str();
  EXPECT_EQ(CfgGetDefaultNstFile(buffer, context_), 0);
  EXPECT_EQ(CfgGetDefaultNstFile(nullptr, context_), 0);
}

TEST_F(DevmodeRebuild, TheArea3SyncTakesTheNodesOfArea3ItemsOnly) {
  HandDescription hand(context_);
  hand.node(item::wdmCtrlWorkPrompt, kKindBoolean);
  hand.numeric(item::wdmChapterMax, 0, 99, 12);
  hand.numeric(item::dmCopies, 1, 999, 7);
  hand.numeric(10005, 0, 99, 42);  // a pointer item
  CfgSetItemValue(context_, item::dmCopies, 3);
  CfgSetItemValue(context_, item::wdmChapterMax, 0);
  CfgWriteItemText(context_, CfgFindDescriptor(context_, item::wdmDriverVersion), u"0.01");
  CfgSyncArea3FromNodes(context_);
  EXPECT_EQ(value(item::wdmChapterMax), 12u);
  EXPECT_EQ(value(item::dmCopies), 3u);
  EXPECT_EQ(value(10005), 0u);
  EXPECT_EQ(text(item::wdmDriverVersion), u"9.00");
}

}  // namespace
}  // namespace melv::test

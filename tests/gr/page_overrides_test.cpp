// The page overrides of a job: collation from the device mode, and the
// cover and chapter slots that keep the user's output size, scaling switch
// and scale type while a sheet's override is in force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/graphics_build.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/driver_folder.hpp"
#include "core/paper_decisions.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/settings_context.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/job_settings.hpp"
#include "companions.hpp"
#include "fresh_root.hpp"
#include "gr_fixture.hpp"
#include "plat/jobcontrol.h"
#include "writer_harness.hpp"
#include "spooler_helpers.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

class PageOverrides : public GrPrinterFixture {
 protected:
  void SetUp() override {
    GrPrinterFixture::SetUp();
    device_ = enable(nullptr);
    ASSERT_TRUE(device_) << device_.error;
    context_ = device_.pdev()->settings;
  }
  uint64_t value(uint16_t id) const { return CfgGetItemValue(context_, id); }
  void set(uint16_t id, uint64_t v) { CfgSetItemValue(context_, id, v); }
  void set_collate(bool field, short collate) {
    DEVMODEW head;
    std::memcpy(&head, context_->buffer, sizeof head);
    head.dmFields = field ? head.dmFields | DM_COLLATE : head.dmFields & ~DM_COLLATE;
    head.dmCollate = collate;
    std::memcpy(context_->buffer, &head, sizeof head);
  }
  GrDevice device_;
  SettingsContext *context_ = nullptr;
};

TEST_F(PageOverrides, CollationFollowsTheDeviceModesCollateField) {
  struct Case {
    const char *name;
    bool field;
    short collate;
    uint64_t stored, expected;
  };
  const Case cases[] = {
      {"field clear", false, 1, 1, 0},
      {"field set, collate 1", true, 1, 0, 1},
      {"field set, collate 0 leaves the item", true, 0, 1, 1},
      {"field set, collate 0 leaves it off", true, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set(item::kdmFuncSelectSort, c.stored);
    set_collate(c.field, c.collate);
    GrApplyPageOverrides(context_);
    EXPECT_EQ(value(item::kdmFuncSelectSort), c.expected);
  }
}

TEST_F(PageOverrides, SlotsKeepAndRestoreTheThreeItems) {
  set(item::kdmOutPaperSize, 1026);
  set(item::kdmFuncSelectScale, 0);
  set(item::kdmScaleType, 1);
  GrSaveCoverItems(context_, 1);
  EXPECT_EQ(GrIsCoverSaved(context_), 1);
  EXPECT_EQ(GrIsChapterSaved(context_), 0) << "the slots are apart";
  set(item::kdmOutPaperSize, 9);
  set(item::kdmFuncSelectScale, 1);
  set(item::kdmScaleType, 2);
  GrRestoreChapterItems(context_);  // nothing saved there
  EXPECT_EQ(value(item::kdmOutPaperSize), 9u);
  GrRestoreCoverItems(context_);
  EXPECT_EQ(value(item::kdmOutPaperSize), 1026u);
  EXPECT_EQ(value(item::kdmFuncSelectScale), 0u);
  EXPECT_EQ(value(item::kdmScaleType), 1u);
  GrSaveCoverItems(context_, 0);
  EXPECT_EQ(GrIsCoverSaved(context_), 0);
  set(item::kdmOutPaperSize, 9);
  GrRestoreCoverItems(context_);
  EXPECT_EQ(value(item::kdmOutPaperSize), 9u) << "a cleared slot restores nothing";
  GrSetChapterSaved(context_, 1);
  EXPECT_EQ(GrIsChapterSaved(context_), 1);

  // Without a work area (or a context) everything does nothing.
  ContextWorkArea *work = context_->work;
  context_->work = nullptr;
  GrSaveCoverItems(context_, 1);
  GrSetCoverSaved(context_, 1);
  EXPECT_EQ(GrIsCoverSaved(context_), 0);
  GrApplyCoverOverride(context_);
  GrApplyChapterOverride(context_);
  context_->work = work;
  EXPECT_EQ(GrIsCoverSaved(context_), 0);
  GrSaveCoverItems(nullptr, 1);
  EXPECT_EQ(GrIsChapterSaved(nullptr), 0);
}

TEST_F(PageOverrides, SheetsWhoseOutputMissesTheFitRuleKeepTheirSizes) {
  struct Case {
    const char *name;
    uint64_t front;  // kdmFrontFunc: 0x8 cover, 0x20 chapter
    uint64_t outPaperSize;
    int coverSaved, chapterSaved;
  };
  const Case cases[] = {
      {"cover, own output size", 0x8, 1026, 0, 0},
      {"chapter, own output size: kept, the paper not in the key list", 0x20, 1026, 0, 1},
      {"chapter, another output size", 0x20, 9, 0, 0},
      {"no sheet", 0, 1026, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GrSetCoverSaved(context_, 1);  // a stale mark the cover case clears
    GrSetChapterSaved(context_, 0);
    if (c.front != 0x8) GrSetCoverSaved(context_, 0);
    set(item::kdmFrontFunc, c.front);
    set(item::kdmOutPaperSize, c.outPaperSize);
    set(item::kdmFuncSelectScale, 0);
    set(item::kdmScaleType, 1);
    GrApplyPageOverrides(context_);
    EXPECT_EQ(GrIsCoverSaved(context_), c.coverSaved);
    EXPECT_EQ(GrIsChapterSaved(context_), c.chapterSaved);
    EXPECT_EQ(value(item::kdmOutPaperSize), c.outPaperSize);
    EXPECT_EQ(value(item::kdmFuncSelectScale), 0u);
    EXPECT_EQ(value(item::kdmScaleType), 1u);
  }
}

// The model's key list is empty; these cases list the job's paper in both
// runs, whatever the fit size.
constexpr uint32_t kListedPaper = 11;  // A5: no fit size
const uint32_t *ListedPaperKeys() {
  static constexpr uint32_t kKeys[] = {kListedPaper, kModelKeySeparator, kListedPaper, 0};
  return kKeys;
}

class ListedPaperOverrides : public PageOverrides {
 protected:
  void SetUp() override {
    PageOverrides::SetUp();
    CoreHooks hooks = GrSettingsHooks();
    hooks.getModelKeyList = ListedPaperKeys;
    CfgSetHooks(&hooks);
    fit_ = CfgGetFitPaperSize(context_);
  }
  // A job on the listed paper, output size 1026, N-up and duplex off, the
  // user's scaling switch off with scale type 1.
  void job(uint64_t front, uint64_t a4Fit, uint64_t scale = 0, uint64_t scaleType = 1) {
    set(item::dmPaperSize, kListedPaper);
    set(item::kdmFrontFunc, front);
    set(item::kdmExtOutput2A4Fit, a4Fit);
    set(item::kdmOutPaperSize, 1026);
    set(item::kdmPrnMethod, 0);
    set(item::kdmFuncSelectNup, 0);
    set(item::kdmFuncSelectDuplex, 0);
    set(item::kdmFuncSelectScale, scale);
    set(item::kdmScaleType, scaleType);
    GrSetCoverSaved(context_, 0);
    GrSetChapterSaved(context_, 0);
  }
  uint32_t fit_ = 0;
};

TEST_F(ListedPaperOverrides, CoverAndChapterSheetsTakeTheFitSizeAndScale) {
  struct Case {
    const char *name;
    uint64_t front, a4Fit, scale, scaleType;
    uint64_t outPaper, expectedScale, expectedType;  // outPaper 0: the fit size
    int coverSaved, chapterSaved;
  };
  const Case cases[] = {
      {"cover, the A4 rule met", 0x8, 1, 0, 1, 0, 1, 2, 1, 0},
      {"chapter, the rule not met", 0x20, 0, 0, 1, 0, 1, 1, 0, 1},
      {"chapter, scaling on with its own type", 0x20, 0, 1, 0, 0, 1, 0, 0, 1},
      {"cover, the rule not met", 0x8, 0, 0, 1, 1026, 0, 1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    job(c.front, c.a4Fit, c.scale, c.scaleType);
    GrApplyPageOverrides(context_);
    EXPECT_EQ(value(item::kdmOutPaperSize), c.outPaper != 0 ? c.outPaper : fit_);
    EXPECT_EQ(value(item::kdmFuncSelectScale), c.expectedScale);
    EXPECT_EQ(value(item::kdmScaleType), c.expectedType);
    EXPECT_EQ(GrIsCoverSaved(context_), c.coverSaved);
    EXPECT_EQ(GrIsChapterSaved(context_), c.chapterSaved);
  }
  // The chapter sheet of a job that meets the A4 rule does nothing but
  // clear its flag.
  job(0x8 | 0x20, 1);
  GrSetChapterSaved(context_, 1);
  GrApplyChapterOverride(context_);
  EXPECT_EQ(GrIsChapterSaved(context_), 0);
  EXPECT_EQ(value(item::kdmOutPaperSize), 1026u);
  EXPECT_EQ(value(item::kdmFuncSelectScale), 0u);
  EXPECT_EQ(value(item::kdmScaleType), 1u);
}

// Page 1's device-mode block carries the user's items, not the cover
// sheet's; the job goes on with the cover's.
TEST_F(ListedPaperOverrides, TheDeviceModeBlockCarriesTheItemsBeforeTheOverrides) {
  job(0x8, 1);
  GrApplyPageOverrides(context_);
  ASSERT_EQ(value(item::kdmOutPaperSize), fit_);
  LocalPdev local(context_, device_.pdev()->printer);
  CaptureSink sink;
  OutBindSink(&local->state.writer, FakeModule(), &sink, CaptureWrite);
  local->state.job.judgeHook = 1;
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(local.get());
  ASSERT_TRUE(DrvStartPage(&surface));

  const Decoded decoded = DecodeStream(sink.bytes);
  const dump::Block *block = nullptr;
  for (const dump::Block &b : decoded.got.blocks)
    if (b.code == 0xF7) block = &b;
  ASSERT_NE(block, nullptr);
  std::vector<uint8_t> sent(kSettingsBufferSize, 0);
  std::copy(block->payload.begin(), block->payload.end(), sent.begin());
  const auto sentValue = [&](uint16_t id) { return CfgReadBufferItemValue(sent.data(), CfgFindDescriptor(context_, id)); };
  EXPECT_EQ(sentValue(item::kdmOutPaperSize), 1026u);
  EXPECT_EQ(sentValue(item::kdmFuncSelectScale), 0u);
  EXPECT_EQ(sentValue(item::kdmScaleType), 1u);
  EXPECT_EQ(value(item::kdmOutPaperSize), fit_);
  EXPECT_EQ(value(item::kdmFuncSelectScale), 1u);
  EXPECT_EQ(value(item::kdmScaleType), 2u);
}

}  // namespace
}  // namespace melv::test

namespace melv::test {
namespace {

// The rebuild of a document's start on the device's own context, with a
// job device mode whose strings are empty: the merge would empty them.
TEST_F(PageOverrides, TheRebuildKeepsTheJobStringsThatFitAndMarksThePreview) {
  struct Case {
    uint16_t id;
    std::string text;  // as an escape left it: cut to the item, maybe unterminated
    bool kept;
  };
  const Case cases[] = {
      {item::kdmUserID, "ABCDEFGH", true},        {item::kdmUserID, "ABCDEFGHI", false},
      {item::kdmUserCode, "12345678", true},      {item::kdmJOBPassword, "secret", true},
      {item::kdmOwnerName, std::string(16, 'o'), true}, {item::kdmOwnerName, std::string(17, 'o'), false},
      {item::kdmDocumentName, "report", true},    {item::kdmStoredPassword, "123456789", false},
      {item::kdmTelNo, std::string(64, '5'), true}, {item::kdmTelNo, std::string(65, '5'), false},
  };
  const Bytes job = devmode_with({});
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.text);
    ItemDescriptor *descriptor = CfgFindDescriptor(context_, c.id);
    ASSERT_NE(descriptor, nullptr);
    std::string staged = c.text;
    staged.resize(SizeOfWord(descriptor->sizeWord), '\0');
    CfgWriteItemValue(context_, descriptor, reinterpret_cast<uintptr_t>(staged.data()));
    set(item::kdmTelLine, 12);
    set(item::kdmFunc2SelectPreviewFlag, 0);
    GrRebuildJobSettings(context_, job.data(), kMergeFromRendererImageForm, device_.pdev()->printer, 0);
    const auto *at = reinterpret_cast<const char *>(value(c.id));
    const std::string now(at, strnlen(at, staged.size()));
    if (c.kept) {
      EXPECT_EQ(now, c.text);
    } else {
      EXPECT_EQ(now, "") << "a string that fills its item is not put back";
    }
    EXPECT_EQ(value(item::kdmTelLine), 12u);
    EXPECT_EQ(value(item::kdmFunc2SelectPreviewFlag), 1u);
  }
}

}  // namespace
}  // namespace melv::test

namespace melv::test {
namespace {

// What outlives a rebuild and what comes in with it: the settings a
// standard user's query parked in the bidi ini while its flag is set, and a
// user code the job-control library keeps over the one an escape set.
TEST_F(PageOverrides, TheRebuildTakesParkedDeviceSettingsAndTheLibrarysUserCode) {
  const Bytes job = devmode_with({});
  const auto rebuild = [&] {
    GrRebuildJobSettings(context_, job.data(), kMergeFromRendererImageForm, device_.pdev()->printer, 0);
  };
  char16_t ini[kPathChars] = {};
  const std::u16string path = PerGetBidiIniPath(context_, ini);
  CreateDirectoryW(path.substr(0, path.rfind(u'\\')).c_str(), nullptr);
  set(item::kdmPrinterMemory, 777);
  ASSERT_NE(PerSaveSettingsToBidiIni(context_), 0);
  for (const int flag : {1, 0}) {
    SCOPED_TRACE(flag);
    PerWriteBidiFlagToIni(context_, flag);
    set(item::kdmPrinterMemory, 5);
    rebuild();
    EXPECT_EQ(value(item::kdmPrinterMemory) == 777u, flag == 1);
  }

  const std::u16string library = driver_folder() + u"NRVJC64.DLL";
  install_companion(library, StandIn::JobControl, CompanionMode::Working);
  SURFOBJ surface{};
  surface.dhpdev = device_.dhpdev;
  for (const char *kept : {"", "LIB42"}) {
    SCOPED_TRACE(kept);
    const std::u16string code = wide(kept);
    ASSERT_EQ(set_job_control_value(library, kFixturePrinter, JC_CODE_USER_CODE, JC_KIND_TEXT, code.c_str(),
                                    2 * (code.size() + 1)),
              0u);
    char escaped[] = "ESC1";
    ASSERT_EQ(DrvEscape(&surface, 111, sizeof escaped, escaped, 0, nullptr), 1u);
    rebuild();
    EXPECT_STREQ(reinterpret_cast<const char *>(value(item::kdmUserCode)), kept[0] != 0 ? kept : "ESC1");
  }
}

}  // namespace
}  // namespace melv::test

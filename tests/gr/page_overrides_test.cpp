// The page overrides of a job: collation from the device mode, and the
// cover and chapter slots that keep the user's output size, scaling switch
// and scale type while a sheet's override is in force.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/settings_context.hpp"
#include "gr64/job_settings.hpp"
#include "gr_fixture.hpp"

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
    GrRebuildJobSettings(context_, job.data(), kJobMergeFlags, device_.pdev()->printer, 0);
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

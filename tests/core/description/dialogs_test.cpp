// The template context, the pages and controls every context copies, and
// the look-ups of pages, controls, constraint messages and item controls.
#include "core/dialogs.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/control_extra.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_tables.hpp"
#include "core/template_context.hpp"
#include "plat/testing.h"

namespace {

// A context holding the template's copies and nothing else.
class TemplateCopy {
 public:
  // The copy counts as complete only when CfgCopyTemplateContext returns exactly 1; after a
  // partial copy the object still holds whatever members did succeed, and the destructor frees
  // those as well.
  TemplateCopy() { complete_ = CfgCopyTemplateContext(&context_) == 1; }
  ~TemplateCopy() { CfgFreeTemplateCopies(&context_); }
  // Copying is deleted because both objects would hold the same pointers in context_, and each
  // destructor would then free the same copies.
  TemplateCopy(const TemplateCopy &) = delete;
  TemplateCopy &operator=(const TemplateCopy &) = delete;
  SettingsContext *get() { return &context_; }
  bool complete() const { return complete_; }

 private:
  // Value-initialised so that every pointer member starts null; a member whose copy fails stays
  // null, and CfgFreeTemplateCopies can tell which members are owned.
  SettingsContext context_{};
  bool complete_ = false;
};

// The model database is the template every context is copied from, so it carries no printer, no
// page, no description and no string module.
TEST(TemplateContext, HasTheShapeOfAContextWithNothingOwned) {
  const ModelDatabase *db = CfgGetModelDatabase();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->printer, nullptr);
  EXPECT_EQ(db->pageId, 0u);
  EXPECT_EQ(db->items->count, 1989);
  EXPECT_EQ(db->pages->count, 79);
  EXPECT_EQ(db->names->count, melv::model::kNameCount);
  EXPECT_EQ(db->messages->count, melv::model::kMessageCount);
  EXPECT_EQ(db->constants, &melv::model::kDriverConstants);
  EXPECT_EQ(db->description, nullptr);
  EXPECT_EQ(db->stringModule, nullptr);
  // Every byte of the settings buffer and of the work area must be zero; the failing index is
  // printed so a stray byte can be found.
  for (uint32_t i = 0; i < kSettingsBufferSize; ++i) ASSERT_EQ(db->buffer[i], 0) << i;
  const auto *work = reinterpret_cast<const unsigned char *>(db->work);
  for (size_t i = 0; i < sizeof(ContextWorkArea); ++i) ASSERT_EQ(work[i], 0) << i;
}

// Names and messages are shared by pointer with the template. Constants and the page rows are
// separate copies owned by the context.
TEST(TemplateContext, CopyOwnsDescriptorsPagesAndConstantsAndSharesTheRest) {
  TemplateCopy copy;
  ASSERT_TRUE(copy.complete());
  SettingsContext *context = copy.get();
  const ModelDatabase *db = CfgGetModelDatabase();
  EXPECT_EQ(context->names, db->names);
  EXPECT_EQ(context->messages, db->messages);
  EXPECT_NE(context->constants, db->constants);
  ASSERT_EQ(context->pages->count, 79);
  EXPECT_NE(context->pages->rows, db->pages->rows);
  // Each page points at its own copy of its controls, bound to the
  // context's own descriptors.
  for (int16_t i = 0; i < context->pages->count; ++i) {
    const PageDescriptor &page = context->pages->rows[i];
    EXPECT_EQ(page.id, db->pages->rows[i].id);
    for (int16_t c = 0; c < page.controlCount; ++c) {
      const ControlDescriptor &control = page.controls[c];
      // The control lives at a different address from the template's control, so each page row
      // points at a copied control array.
      EXPECT_NE(&control, &db->pages->rows[i].controls[c]);
      if (!control.item) continue;
      // A bound control's item must be the same pointer that CfgFindDescriptor returns for that id
      // in this context: copied controls are re-pointed at the context's own descriptors, not left
      // on the template's.
      EXPECT_EQ(control.item, CfgFindDescriptor(context, control.item->id)) << control.id;
    }
  }
  // A write into a context's control leaves the template alone.
  ControlDescriptor *preset = CfgFindControlById(context, nullptr, ControlId::MVX_IDC_PRESET_ICONLIST);
  ASSERT_NE(preset, nullptr);
  // Writing into the context's copy must not reach the template row, which keeps state 0.
  preset->state = 1;
  EXPECT_EQ(melv::model::kPageRows[0].controls[0].state, 0);
  EXPECT_EQ(preset->item->id, 37);
}

// Every allocation of the copy may fail: the result is 0, the member that
// failed is null, the others are usable and nothing leaks.
TEST(TemplateContext, CopyFailsMemberByMemberWithoutLeaks) {
  LONG before = PlatTestLiveBlocks();
  // Allocation n is made to fail for n = 1, 2 and 3. Each time exactly one of items, pages and
  // constants stays null, and the call returns 0 instead of 1.
  for (LONG n = 1; n <= 3; ++n) {
    SettingsContext context{};
    PlatTestFailAllocation(n, FALSE);
    EXPECT_EQ(CfgCopyTemplateContext(&context), 0) << n;
    PlatTestFailAllocation(0, FALSE);
    int missing = (context.items == nullptr) + (context.pages == nullptr) + (context.constants == nullptr);
    EXPECT_EQ(missing, 1) << n;
    // The name table is shared, not allocated, so it is set even when a copy fails.
    EXPECT_EQ(context.names, &melv::model::kNameTable);
    // This case only arises when the pages were copied but the descriptors were not. The controls
    // then still point at the template's item entries.
    if (context.pages && !context.items) {
      // Without runtime descriptors the controls keep the template's.
      EXPECT_EQ(CfgFindControlById(&context, nullptr, ControlId::MVX_IDC_PRESET_ICONLIST)->item, &melv::model::kItemTemplates[36]);
    }
    CfgFreeTemplateCopies(&context);
    EXPECT_EQ(context.pages, nullptr);
  }
  // After all three failed copies are freed, the live block count is back where it started, so
  // nothing leaked.
  EXPECT_EQ(PlatTestLiveBlocks(), before);
  // Both calls accept a null context: the copy returns 0 and the free does nothing.
  EXPECT_EQ(CfgCopyTemplateContext(nullptr), 0);
  CfgFreeTemplateCopies(nullptr);
}

TEST(Dialogs, FindsEveryPageByIdAndByName) {
  TemplateCopy copy;
  ASSERT_TRUE(copy.complete());
  int found = 0;
  for (const PageDescriptor &page : melv::model::kPageRows) {
    PageDescriptor *byId = CfgFindPage(copy.get(), static_cast<PageId>(page.id));
    ASSERT_NE(byId, nullptr) << page.id;
    EXPECT_EQ(CfgFindPageByName(copy.get(), page.name), byId) << page.name;
    // With a null context the lookup by name returns the template row itself; a context returns
    // its own copy.
    EXPECT_EQ(CfgFindPageByName(nullptr, page.name), &page) << page.name;
    const NameTableEntry *name = CfgFindNameEntry(page.name);
    ASSERT_NE(name, nullptr) << page.name;
    EXPECT_EQ(name->nameIndex, page.nameIndex);
    ++found;
  }
  EXPECT_EQ(found, 79);
  // A missing id returns null. A null context returns null for a look-up by id, unlike the look-up
  // by name.
  EXPECT_EQ(CfgFindPage(copy.get(), static_cast<PageId>(1050)), nullptr);
  EXPECT_EQ(CfgFindPage(nullptr, PageId::MVX_IDD_PRESET), nullptr);
  EXPECT_EQ(CfgFindPageByName(copy.get(), "MVX_IDD_NONE"), nullptr);
  EXPECT_EQ(CfgFindPageByName(copy.get(), nullptr), nullptr);

  struct Kind {
    uint16_t page, kind;
  };
  // Each entry pairs a page id with the kind value its page must carry. Several pages share a
  // kind, as 1010 and 4023 both do.
  const Kind kinds[] = {{1001, 0x1},    {1003, 0x11}, {1010, 0x5},  {4023, 0x5},   {1011, 0x6},
                        {1008, 0x2},    {4019, 0xa},  {1038, 0x20}, {4001, 0x100}, {4009, 0x2000},
                        {4015, 0x8000}, {1017, 0x4},  {4034, 0x4}};
  for (const Kind &k : kinds) EXPECT_EQ(CfgFindPage(copy.get(), static_cast<PageId>(k.page))->kind, k.kind) << k.page;
  // Row 8 holds page 1009, so a row's index cannot be taken from its page id.
  EXPECT_EQ(melv::model::kPageRows[8].id, 1009);  // table order, not id order
}

TEST(Dialogs, PageControlsAndControlLookups) {
  TemplateCopy copy;
  ASSERT_TRUE(copy.complete());
  SettingsContext *context = copy.get();
  PageDescriptor *basic = CfgFindPage(context, PageId::MVX_IDD_BASIC);
  PageDescriptor *preset = CfgFindPage(context, PageId::MVX_IDD_PRESET);
  ASSERT_NE(basic, nullptr);
  ASSERT_GT(basic->controlCount, 0);
  // Index bounds: a null page, a negative index and an index equal to controlCount all give null.
  // The last valid index returns the control's address inside the page's array.
  EXPECT_EQ(CfgGetPageControl(nullptr, 0), nullptr);
  EXPECT_EQ(CfgGetPageControl(basic, -1), nullptr);
  EXPECT_EQ(CfgGetPageControl(basic, basic->controlCount), nullptr);
  EXPECT_EQ(CfgGetPageControl(basic, basic->controlCount - 1), &basic->controls[basic->controlCount - 1]);
  EXPECT_EQ(CfgGetPageControl(CfgFindPage(context, PageId::MVX_IDD_DIALOG_ROTATION), 0), nullptr);  // a page without controls

  // Without a page every page is searched in table order: 2007 sits on the
  // preset page before the basic page.
  ControlDescriptor *tray = CfgFindControlById(context, nullptr, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY);
  // The search without a page stops at the first page in table order that holds the id. The basic
  // page holds its own, different control with the same id.
  EXPECT_EQ(tray, CfgFindControlById(context, preset, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY));
  EXPECT_NE(CfgFindControlById(context, basic, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY), tray);
  EXPECT_EQ(CfgFindControlById(context, basic, ControlId::MVX_IDC_PRESET_ICONLIST), nullptr);
  EXPECT_EQ(CfgFindControlById(context, nullptr, static_cast<ControlId>(9999)), nullptr);
  EXPECT_EQ(CfgFindControlById(nullptr, nullptr, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY), nullptr);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->lockItem, 10419);
  EXPECT_EQ(tray->lockMessage, 10204);

  ControlDescriptor *printSize = CfgFindControlByName(context, nullptr, "MVX_IDC_BASIC_CHOICE_PRINTSIZE");
  ASSERT_NE(printSize, nullptr);
  EXPECT_EQ(printSize->id, 2053);
  EXPECT_EQ(printSize->item->id, 46);
  // Look-up by name and look-up by nameIndex must reach the same control.
  EXPECT_EQ(CfgFindControlByNameIndex(context, nullptr, printSize->nameIndex), printSize);
  EXPECT_EQ(CfgFindControlByName(context, nullptr, "MVX_NO_SUCH_NAME"), nullptr);

  // The custom-size edits and spins show dots in display units and link to
  // each other.
  PageDescriptor *input = CfgFindPage(context, PageId::MVX_IDD_DIALOG_FREESIZE_INPUT);
  // Each edit carries the dots flag, and its link names a spin on the same page whose link points
  // back at the edit, so the pairing holds in both directions.
  for (uint16_t id : {2682, 2683, 2684, 2689, 2690, 2691}) {
    ControlDescriptor *edit = CfgFindControlById(context, input, static_cast<ControlId>(id));
    ASSERT_NE(edit, nullptr) << id;
    EXPECT_EQ(edit->flags & kControlLengthInDots, kControlLengthInDots);
    ControlDescriptor *spin = CfgFindControlById(context, input, static_cast<ControlId>(edit->link));
    ASSERT_NE(spin, nullptr) << id;
    EXPECT_EQ(spin->link, id);
  }
  // Control 2688 is not on the input page. The spin for the other length lives on the freesize
  // page instead.
  EXPECT_EQ(CfgFindControlById(context, input, static_cast<ControlId>(2688)), nullptr);
  EXPECT_NE(CfgFindControlById(context, CfgFindPage(context, PageId::MVX_IDD_DIALOG_FREESIZE), ControlId::MVX_IDC_FREESIZE_SPIN_LENGTH_MISC), nullptr);
}

// The extra records the model hangs on controls reach a context's copy,
// and what they point at is there: step targets on the same page, switch
// items that are one-bit items, preview roles bound through the name table.
TEST(Dialogs, ControlExtraRecordsPointAtWhatThePagesHold) {
  TemplateCopy copy;
  ASSERT_TRUE(copy.complete());
  SettingsContext *context = copy.get();
  // The first two bytes of an extra record are its kind tag. They are read with memcpy because the
  // record's alignment is not known here.
  auto tagOf = [](const ControlDescriptor *control) {
    uint16_t tag = 0;
    std::memcpy(&tag, control->extra, sizeof tag);
    return tag;
  };

  PageDescriptor *balance = CfgFindPage(context, PageId::MVX_IDD_DIALOG_USER_BALANCE);
  struct StepCase {
    uint16_t button;
    int16_t step;
  } const steps[] = {{3445, -1}, {3446, 1}};
  // Button 3445 steps its targets by -1 and 3446 by +1. Each has three entries, and every target
  // is on the same page and bound to an item.
  for (const StepCase &c : steps) {
    ControlDescriptor *button = CfgFindControlById(context, balance, static_cast<ControlId>(c.button));
    ASSERT_NE(button, nullptr) << c.button;
    ASSERT_NE(button->extra, nullptr) << c.button;
    ASSERT_EQ(tagOf(button), ExtraStepButtons::kKind);
    const auto *list = static_cast<const ExtraStepButtons *>(button->extra);
    ASSERT_EQ(list->count, 3);
    for (int i = 0; i < list->count; ++i) {
      EXPECT_EQ(list->entries[i].step, c.step);
      ControlDescriptor *target = CfgFindControlById(context, balance, static_cast<ControlId>(list->entries[i].target));
      ASSERT_NE(target, nullptr) << list->entries[i].target;
      EXPECT_NE(target->item, nullptr) << list->entries[i].target;
    }
  }
  ControlDescriptor *sample = CfgFindControlById(context, balance, ControlId::MVX_IDC_USER_QUALITY_SAMPLE);
  ASSERT_NE(sample, nullptr);
  ASSERT_NE(sample->extra, nullptr);
  // Only the kind tag of the sample's record is checked, not its contents.
  EXPECT_EQ(tagOf(sample), ExtraDependentItems::kKind);

  // The switch list holds one one-bit item per entry: the three words of
  // hidden functions, 32 bits each.
  ControlDescriptor *switches = CfgFindControlById(context, CfgFindPage(context, PageId::MVX_IDD_DIALOG_HIDDEN_FUNC), ControlId::MVX_IDC_HIDDEN_FUNC);
  ASSERT_NE(switches, nullptr);
  ASSERT_NE(switches->extra, nullptr);
  // The switch list is read as a bare uint16_t array with no kind tag, and ends in 0.
  const auto *items = static_cast<const uint16_t *>(switches->extra);
  for (int i = 0; i < 96; ++i) {
    const uint16_t first[] = {349, 447, 615};
    // Entry i belongs to word i/32, starting at that word's first item, plus i%32. For example, i
    // = 33 gives 447 + 1 = 448.
    EXPECT_EQ(items[i], first[i / 32] + i % 32) << i;
    ItemDescriptor *item = CfgFindDescriptor(context, items[i]);
    ASSERT_NE(item, nullptr) << items[i];
    EXPECT_GE(TypeOfWord(item->sizeWord), kTypeFirstBit) << items[i];
  }
  EXPECT_EQ(items[96], 0) << "the array ends with 0";

  // The preview's roles name the stamp items in role order; the list ends
  // with 0.
  ControlDescriptor *preview = CfgFindControlById(context, CfgFindPage(context, PageId::MVX_IDD_BASIC), ControlId::MVX_IDC_BASIC_STATIC_PREVIEW);
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(preview->extra, nullptr);
  ASSERT_EQ(tagOf(preview), ExtraPreviewItems::kKind);
  const auto *roles = static_cast<const ExtraPreviewItems *>(preview->extra);
  const int16_t stampItems[] = {929, 945, 951, 938, 947, 937, 944, 946, 930, 952, 939, 940, 935, 0};
  for (int i = 0; i < ExtraPreviewItems::kSlots; ++i) {
    // Each role holds a name index. A role whose index has no name entry is compared as 0, which
    // is what the final expected value checks.
    const NameTableEntry *entry = CfgFindNameEntryByIndex(static_cast<int16_t>(roles->items[i]));
    EXPECT_EQ(entry ? entry->item : 0, stampItems[i]) << "role " << i;
  }
}

// The cover and chapter dialogs: each holds its tray choice and the value
// labels of that tray, which take the tray from the label's own item, so
// each label is bound to the item its page's tray choice shows.
TEST(Dialogs, TrayLabelsOfTheCoverAndChapterDialogsFollowTheirTrayChoice) {
  TemplateCopy copy;
  ASSERT_TRUE(copy.complete());
  SettingsContext *context = copy.get();
  struct Case {
    PageId page;
    ControlId choice;
    uint16_t item;
    uint16_t labels[4];
  } const cases[] = {
      {PageId::MVX_IDD_DIALOG_COVER, ControlId::MVX_IDC_COVER_CHOICE_TRAY, 125, {2458, 2459, 2462, 2463}},
      {PageId::MVX_IDD_DIALOG_MARK, ControlId::MVX_IDC_MARK_CHOICE_TRAY, 123, {2518, 2519, 2462, 2463}},
      {PageId::MVX_IDD_DIALOG_BACKCOVER, ControlId::MVX_IDC_BACKCOVER_CHOICE_TRAY, 127, {2754, 2760, 2462, 2463}},
      {PageId::MVX_IDD_DIALOG_REVERSECOVER, ControlId::MVX_IDC_REVERSECOVER_CHOICE_TRAY, 408, {2847, 2848, 2462, 2463}},
      {PageId::MVX_IDD_DIALOG_CHAPTER, ControlId::MVX_IDC_CHAPTER_CHOICE_TRAY, 1003, {2772, 2782, 2462, 2463}},
  };
  // Labels 2462 and 2463 appear on every one of these pages and are looked up within each page.
  // Each page's copy must therefore be bound to that page's own tray item.
  for (const Case &c : cases) {
    PageDescriptor *page = CfgFindPage(context, c.page);
    ASSERT_NE(page, nullptr) << c.page;
    ControlDescriptor *choice = CfgFindControlById(context, page, c.choice);
    ASSERT_NE(choice, nullptr) << c.page;
    ASSERT_NE(choice->item, nullptr) << c.page;
    EXPECT_EQ(choice->item->id, c.item) << c.page;
    for (uint16_t id : c.labels) {
      ControlDescriptor *label = CfgFindControlById(context, page, static_cast<ControlId>(id));
      ASSERT_NE(label, nullptr) << c.page << "/" << id;
      // Pointer equality: the label shares the choice's descriptor object, not just its id.
      EXPECT_EQ(label->item, choice->item) << c.page << "/" << id;
    }
  }
}

TEST(Dialogs, ItemControlRowsPointAtControlsBoundToTheirItems) {
  TemplateCopy copy;
  ASSERT_TRUE(copy.complete());
  ASSERT_EQ(CfgGetItemControlCount(), 11);
  const ItemControlRow *rows = CfgGetItemControlTable();
  for (int i = 0; i < CfgGetItemControlCount(); ++i) {
    // Each row's item id finds its own row again. Each row's page and control must then name a
    // control bound to that same item.
    EXPECT_EQ(CfgFindItemControl(rows[i].item), &rows[i]);
    ControlDescriptor *control = CfgFindControlById(copy.get(), CfgFindPage(copy.get(), static_cast<PageId>(rows[i].page)), static_cast<ControlId>(rows[i].control));
    ASSERT_NE(control, nullptr) << rows[i].item;
    ASSERT_NE(control->item, nullptr) << rows[i].item;
    EXPECT_EQ(control->item->id, rows[i].item);
  }
  const ItemControlRow *tray = CfgFindItemControl(13);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->page, 1002);
  EXPECT_EQ(tray->control, 2007);
  // Item 14 has no row, so the look-up returns null.
  EXPECT_EQ(CfgFindItemControl(14), nullptr);
}

TEST(Dialogs, ConstraintMessages) {
  TemplateCopy copy;
  ASSERT_TRUE(copy.complete());
  // The copy shares the template's message table, so both counts agree.
  EXPECT_EQ(CfgGetMessageCount(copy.get()), CfgGetMessageCount(nullptr));
  // The key is a name index. Index 10 names something that is not a message, so the look-up at the
  // end returns null.
  const ConstraintMessage *scale = CfgFindConstraintMessage(nullptr, 474);
  ASSERT_NE(scale, nullptr);
  EXPECT_STREQ(scale->name, "MVX_ScaleIllegalMessage");
  EXPECT_EQ(scale->text, 235);
  EXPECT_EQ(scale->caption, 0);
  EXPECT_EQ(CfgFindConstraintMessageByName(copy.get(), "MVX_ScaleIllegalMessage"), scale);
  // Row 0 of the message table is that same message. Row count and row -1 are both out of range
  // and give null.
  EXPECT_EQ(CfgGetMessageRow(copy.get(), 0), scale);
  EXPECT_EQ(CfgGetMessageRow(copy.get(), CfgGetMessageCount(nullptr)), nullptr);
  EXPECT_EQ(CfgGetMessageRow(nullptr, -1), nullptr);
  EXPECT_EQ(CfgFindConstraintMessage(nullptr, 10), nullptr);  // a name that is no message
  EXPECT_EQ(CfgFindConstraintMessageByName(nullptr, "MVX_NO_SUCH_NAME"), nullptr);
  const ConstraintMessage *locked = CfgFindConstraintMessageByName(nullptr, "MVX_LockedPaperMessage");
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(locked->text, 10205);
}

}  // namespace

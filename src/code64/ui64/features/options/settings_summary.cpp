// The settings summary's text: the lines of the control's layout that mean
// something for the current settings, each a label and the value of its
// item, written into the control. Which lines show is decided by a fixed
// set of rules, tried in order for every line; a rule names the labels it
// governs.
#include "ui64/features/options/settings_summary.hpp"

#include <array>
#include <iterator>
#include <string_view>
#include <type_traits>

#include "core/chapters.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/paper_decisions.hpp"
#include "core/printer_data.hpp"
#include "core/string_resources.hpp"
#include "plat/controls.h"
#include "plat/window.h"
#include "ui64/controls/control_extra.hpp"
#include "ui64/features/options/printer_option_module.hpp"
#include "ui64/features/options/printer_option_trays.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/controls/control_states.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "ui64/services/install/model_option_table.hpp"

namespace item = melv::item;

namespace {

constexpr int kLayoutCapacity = 10240;
constexpr int kPlainCapacity = 1025;
// Once fewer characters than this are left, the text ends with kMore.
constexpr int kMoreRoom = 256;
constexpr char16_t kMore[] = u"\u30fb\u30fb\u30fb\u30fb\u30fbetc";
constexpr char16_t kLineBreak[] = u"\r\n";

constexpr uint16_t kOnText = 370;
constexpr uint16_t kOffText = 371;
constexpr uint16_t kTrayPaperText = 13446;
constexpr uint16_t kTrayMediaText = 13447;
constexpr uint16_t kTrayLockText = 13448;

// Labels some rules write themselves.
constexpr uint16_t kInstalledOptionsLabel = 13442;
constexpr uint16_t kTraysLabel = 13444;
constexpr uint16_t kMetricRegionLabel = 13440;
constexpr uint16_t kLetterRegionLabel = 13628;
constexpr uint16_t kMediaTypeLabel = 1145;
constexpr uint16_t kCompanionLabel = 13420;

struct Condition {
  uint16_t item;  // 0: none (always holds)
  uint32_t value;
};

// One condition on a set of labels.
struct LabelCondition {
  std::array<uint16_t, 12> labels;  // ended by 0
  Condition first;
  Condition second;
};

// Single and double conditions: the first row naming the label decides.
constexpr LabelCondition kSingleConditions[] = {
    {{1006, 1007}, {item::kdmScaleType, 3}, {}},
    {{1008}, {item::kdmScaleType, 1}, {}},
    {{1010, 1011}, {item::kdmFuncSelectCover, 1}, {}},
    {{1127, 1128, 13097}, {item::kdmFuncSelectBack, 1}, {}},
    {{1016, 1017}, {item::kdmFuncSelectMark, 1}, {}},
    {{1140, 1141, 1142}, {item::kdmFuncSelectReverseCover, 1}, {}},
    {{1020}, {item::kdmFuncSelectNup, 1}, {}},
    {{1037, 1038, 1039, 1040, 1041, 1042, 1045, 1046, 1051, 1052, 1053, 13077}, {item::kdmFuncSelectMargin, 1}, {}},
    {{1147}, {item::kdmExtOutput2SeparationSheet, 1}, {}},
    {{13123, 13124, 13125, 13126, 13127, 13128, 13363, 13567}, {item::kdmFuncSelectPanelPriority, 0}, {}},
    {{13164, 13165, 13166, 13167, 13168, 13169, 13170, 13171, 13172, 13173, 13174, 13175},
     {item::kdmFuncSelectCopyProtect, 1},
     {}},
    {{13176, 13177, 13178, 13179}, {item::kdmFuncSelectCopyProtect, 1}, {}},
    {{13379, 13380, 13381}, {item::dmPaperSize, 256}, {}},
    {{13383, 13384, 13385}, {item::kdmOutPaperSize, 448}, {}},
    {{13400}, {item::kdmPrnMethod, 5}, {}},
    {{13386}, {item::kdmPrnMethod, 2}, {}},
    {{13387, 13396}, {item::kdmPrnMethod, 1}, {}},
    {{13391, 13392, 13397}, {item::kdmPrnMethod, 3}, {}},
    {{13388, 13393}, {item::kdmPrnMethod, 8}, {}},
    {{13389, 13394, 13398, 13401}, {item::kdmPrnMethod, 9}, {}},
    {{13390, 13395, 13399, 13402}, {item::kdmPrnMethod, 10}, {}},
    {{13452, 13453, 13454}, {item::wdmImageFormJob, 1}, {}},
    {{13657, 13658}, {item::kdmFunc2SelectFolding, 1}, {}},
};

constexpr LabelCondition kDoubleConditions[] = {
    {{1104}, {item::kdmColorMatching, 1}, {item::kdmICMType, 0}},
    {{1022, 1023, 1024, 1025, 1026, 1027, 1029, 1028, 13075}, {item::kdmFuncSelectWaterMark, 1}, {item::kdmWmKind, 1}},
    {{1034, 13076}, {item::kdmFuncSelectWaterMark, 1}, {item::kdmWmKind, 2}},
    {{1035, 1036}, {item::kdmFuncSelectWaterMark, 1}, {item::kdmWmKind, 3}},
    {{13287, 13288, 13289}, {item::kdmFuncSelectTonerSave, 1}, {item::kdmTonerSaveDensityType, 256}},
    {{13654}, {item::kdmFunc2SelectFolding, 1}, {item::kdmFoldingType, 5}},
    {{13655}, {item::kdmFunc2SelectFolding, 1}, {item::kdmFoldingType, 6}},
    {{13656}, {item::kdmFunc2SelectFolding, 1}, {item::kdmFoldingType, 7}},
};

// Labels that occur several times in a layout: the n-th line of a label
// (n counted per summary, only over lines that reach this rule) must meet
// the row for (label, n); a line without a row passes.
struct OccurrenceCondition {
  uint16_t label;
  uint8_t occurrence;
  Condition first;
  Condition second;
};

constexpr Condition kColourMatchingOn = {item::kdmColorMatching, 1};
constexpr Condition kProfileMatching = {item::kdmICMType, 1};
constexpr Condition kStampOn = {item::kdmFuncSelectWaterMark, 1};
constexpr Condition kMarginOn = {item::kdmFuncSelectMargin, 1};

constexpr OccurrenceCondition kOccurrenceConditions[] = {
    {1125, 0, kColourMatchingOn, kProfileMatching},
    {1125, 1, kColourMatchingOn, kProfileMatching},
    {1125, 2, kColourMatchingOn, kProfileMatching},
    {1125, 3, kColourMatchingOn, kProfileMatching},
    {1021, 0, kStampOn, {item::kdmWmKind, 1}},
    {1021, 1, kStampOn, {item::kdmWmKind, 2}},
    {1030, 0, kStampOn, {item::kdmWmKind, 1}},
    {1030, 1, kStampOn, {item::kdmWmKind, 2}},
    {1031, 0, kStampOn, {item::kdmWmKind, 1}},
    {1031, 1, kStampOn, {item::kdmWmKind, 2}},
    {1032, 0, kStampOn, {item::kdmWmKind, 1}},
    {1032, 1, kStampOn, {item::kdmWmKind, 2}},
    {1033, 0, kStampOn, {item::kdmWmKind, 1}},
    {1033, 1, kStampOn, {item::kdmWmKind, 2}},
    {1033, 2, kStampOn, {item::kdmWmKind, 3}},
    {1203, 0, kStampOn, {item::kdmWmKind, 1}},
    {243, 0, {item::kdmColorMatching, 0}, {}},
    {243, 1, {item::kdmColorMatching, 0}, {}},
    {243, 2, {item::kdmColorMatching, 0}, {}},
    {243, 3, {item::kdmColorMatching, 0}, {}},
    {1113, 0, {item::kdmColorMatching, 1}, {}},
    {1113, 1, {item::kdmColorMatching, 1}, {}},
    {1113, 2, {item::kdmColorMatching, 1}, {}},
    {1113, 3, {item::kdmColorMatching, 1}, {}},
    {1043, 0, kMarginOn, {item::kdmHFFuncSelectDate, 1}},
    {1043, 1, kMarginOn, {item::kdmHFFuncSelectPage, 1}},
    {1043, 2, kMarginOn, {item::kdmHFFuncSelectString, 1}},
    {1044, 0, kMarginOn, {item::kdmHFFuncSelectDate, 1}},
    {1044, 1, kMarginOn, {item::kdmHFFuncSelectPage, 1}},
    {1044, 2, kMarginOn, {item::kdmHFFuncSelectString, 1}},
    {1201, 0, {item::kdmFuncSelectNup, 1}, {}},
    {1201, 1, {item::kdmFuncSelectNup, 1}, {}},
};
// The labels counted, once each.
constexpr uint16_t kCountedLabels[] = {1125, 1021, 1030, 1031, 1032, 1033, 1203, 243, 1113, 1043, 1044, 1201};

// The margin lines by shift direction: margin on and kdmShiftDir one of two.
struct ShiftCondition {
  uint16_t label;
  uint32_t first, second;
};
constexpr ShiftCondition kShiftConditions[] = {{1047, 1, 3}, {1048, 2, 4}, {1049, 1, 2}, {1050, 3, 4}};

// The media line of a cover kind shows while that cover is on; the line is
// known by the name of its value, that of the cover dialog's media choice.
// The back and reverse covers' media choices have no name in the model.
struct CoverMedia {
  PageId page;
  ControlId control;
  uint16_t item;
};
constexpr CoverMedia kCoverMedia[] = {
    {PageId::MVX_IDD_DIALOG_COVER, ControlId::MVX_IDC_COVER_CHOICE_MEDIATYPE, item::kdmFuncSelectCover},
    {PageId::MVX_IDD_DIALOG_MARK, ControlId::MVX_IDC_MARK_CHOICE_MEDIATYPE, item::kdmFuncSelectMark},
    {PageId::MVX_IDD_DIALOG_BACKCOVER, ControlId{2865}, item::kdmFuncSelectBack},
    {PageId::MVX_IDD_DIALOG_REVERSECOVER, ControlId{2855}, item::kdmFuncSelectReverseCover},
};

// The operating-system kinds (kdmOSKind, as a bit 1 << kind) a line needs.
struct SystemKinds {
  uint16_t label;
  uint8_t kinds;
};
constexpr uint8_t kKindNt4 = 1 << 1, kKind2000 = 1 << 2, kKindLater = 1 << 3;
constexpr SystemKinds kSystemKinds[] = {
    {1057, kKindNt4},
    {1148, kKindNt4 | kKind2000},
    {13182, kKindNt4 | kKind2000},
    {1103, kKind2000 | kKindLater},
    {1104, kKind2000 | kKindLater},
    {1113, kKind2000 | kKindLater},
    {1125, kKind2000 | kKindLater},
    {13455, kKind2000 | kKindLater},
};

// Lines of a text item: an empty text leaves a bare line break instead.
struct LabelItem {
  uint16_t label, item;
};
constexpr LabelItem kTextLines[] = {
    {13333, item::kdmSystemVersion}, {13334, item::kdmEmulationVersion}, {13335, item::kdmUserCode}};

// Lines of a function the description may not offer at all: left out when
// the item's node does not offer its value 0.
constexpr LabelItem kOfferedLines[] = {
    {1058, item::kdmEmulation},       {13422, item::kdmActionSecurity},    {13421, item::kdmActionProof},
    {13423, item::kdmActionStored},   {13420, item::kdmActionMarge},       {13424, item::kdmActionOverlay},
    {13425, item::kdmActionPause},    {13426, item::kdmActionSave},        {13427, item::kdmActionPrintAndSave},
    {13451, item::wdmImageFormJob},   {13460, item::kdmBalanceMacro},
};
// Lines of the job-merge companion's functions, shown only while the
// tint-block setting is off.
constexpr uint16_t kTintBlockLabels[] = {13420, 13423, 13424};

template <class Rows>
const auto *FindByLabel(const Rows &rows, uint16_t label) {
  for (const auto &row : rows) {
    if (row.label == label) return &row;
  }
  return static_cast<const std::remove_reference_t<decltype(*std::begin(rows))> *>(nullptr);
}

bool Names(const LabelCondition &row, uint16_t label) {
  for (uint16_t named : row.labels) {
    if (named == 0) return false;
    if (named == label) return true;
  }
  return false;
}

// The text being built: every piece is cut to the room that is left, and
// the text stays terminated.
class SummaryText {
 public:
  SummaryText(char16_t *buffer, int capacity) : buffer_(buffer), capacity_(capacity) { buffer_[0] = 0; }
  int room() const { return capacity_ - 1 - length_; }
  int left() const { return capacity_ - length_; }
  char16_t *end() { return buffer_ + length_; }
  int length() const { return length_; }
  void append(const char16_t *text) {
    for (; *text && length_ < capacity_ - 1; ++text) buffer_[length_++] = *text;
    buffer_[length_] = 0;
  }
  // A piece written in place by a producer given the end and room + 1.
  template <class Producer>
  void produce(Producer &&producer) {
    producer(end(), room() + 1);
    length_ += static_cast<int>(std::char_traits<char16_t>::length(end()));
  }

 private:
  char16_t *buffer_;
  int capacity_;
  int length_ = 0;
};

// A block of characters from the settings library's allocator, freed on
// leaving; empty when the allocation fails.
class CharBlock {
 public:
  explicit CharBlock(size_t characters)
      : block_(static_cast<char16_t *>(CfgAlloc(characters * sizeof(char16_t)))) {}
  ~CharBlock() { CfgFree(block_); }
  CharBlock(const CharBlock &) = delete;
  CharBlock &operator=(const CharBlock &) = delete;
  char16_t *get() const { return block_; }

 private:
  char16_t *block_;
};

class SummaryBuilder {
 public:
  SummaryBuilder(SettingsContext *context, SummaryText &text) : context_(context), text_(text) {}

  // Writes the entry's lines; false once the text is full and ended.
  bool write(const SummaryEntry &entry, bool last) {
    uint16_t label = entry.label;
    if (!Allowed(entry)) return true;
    if (IsEmptyTextLine(label)) {
      text_.append(kLineBreak);
      return Continue(last);
    }
    if (label == kInstalledOptionsLabel) {
      WriteInstalledOptions();
      return Continue(last);
    }
    if (label == kTraysLabel) {
      WriteTrays();
      return Continue(last);
    }
    if (label == kMetricRegionLabel || label == kLetterRegionLabel)
      label = CfgIsLetterRegion(context_) ? kLetterRegionLabel : kMetricRegionLabel;
    WriteString(label);
    WriteValue(entry);
    if (!last) text_.append(kLineBreak);
    return Continue(last);
  }

 private:
  // The text ends early, with kMore, once little room is left.
  bool Continue(bool last) {
    if (last || text_.left() >= kMoreRoom) return true;
    text_.append(kMore);
    return false;
  }

  uint64_t Value(uint16_t id) { return CfgGetItemValue(context_, id); }
  // The item a name is bound to, 0 for none: a described item's own name
  // is the first bound to it, so the name table answers for both kinds
  // (and without a walk over the descriptors on every paint).
  uint16_t ItemOfName(uint16_t nameIndex) {
    const NameTableEntry *name = nameIndex ? CfgFindNameEntryByIndex(static_cast<int16_t>(nameIndex)) : nullptr;
    if (!name || name->item <= 0) return 0;
    const ItemDescriptor *descriptor = CfgFindDescriptor(context_, static_cast<uint16_t>(name->item));
    return descriptor ? descriptor->id : 0;
  }
  bool Holds(const Condition &condition) { return !condition.item || Value(condition.item) == condition.value; }

  // The rules that only keep or drop a line, in their order; those that
  // write lines of their own (empty text, options, trays) name other
  // labels and come after.
  bool Allowed(const SummaryEntry &entry) {
    const uint16_t label = entry.label;
    if (!FirstNamingHolds(kSingleConditions, label) || !FirstNamingHolds(kDoubleConditions, label)) return false;
    if (!OccurrenceHolds(label)) return false;
    if (const ShiftCondition *shift = FindByLabel(kShiftConditions, label)) {
      const uint64_t direction = Value(item::kdmShiftDir);
      if (Value(item::kdmFuncSelectMargin) != 1 || (direction != shift->first && direction != shift->second))
        return false;
    }
    if (label == kMediaTypeLabel && !CoverMediaShown(entry.valueName)) return false;
    if (const SystemKinds *kinds = FindByLabel(kSystemKinds, label)) {
      const uint64_t kind = Value(item::kdmOSKind);
      if (kind > 7 || !(kinds->kinds & (1u << kind))) return false;
    }
    if (label == kCompanionLabel && PerIsCompanionInstalled(kCompanionJobBinder, context_) != 1) return false;
    for (uint16_t tint : kTintBlockLabels) {
      if (label == tint && Value(item::kdmFunc2SelectTintBlockUI) != 0) return false;
    }
    if (const LabelItem *offered = FindByLabel(kOfferedLines, label)) {
      ItemDescriptor *descriptor = CfgFindDescriptor(context_, offered->item);
      DescriptionNode *node = RulGetItemNode(offered->item, context_);
      if (node && RulIsChoiceExcluded(node, CfgValueToOption(context_, descriptor, 0), context_)) return false;
    }
    return true;
  }

  template <size_t N>
  bool FirstNamingHolds(const LabelCondition (&rows)[N], uint16_t label) {
    for (const LabelCondition &row : rows) {
      if (Names(row, label)) return Holds(row.first) && Holds(row.second);
    }
    return true;
  }

  bool OccurrenceHolds(uint16_t label) {
    size_t counter = 0;
    while (counter < std::size(kCountedLabels) && kCountedLabels[counter] != label) ++counter;
    if (counter == std::size(kCountedLabels)) return true;
    for (const OccurrenceCondition &row : kOccurrenceConditions) {
      if (row.label != label || row.occurrence != occurrences_[counter]) continue;
      ++occurrences_[counter];
      return Holds(row.first) && Holds(row.second);
    }
    return true;
  }

  bool CoverMediaShown(uint16_t valueName) {
    for (const CoverMedia &cover : kCoverMedia) {
      PageDescriptor *page = CfgFindPage(context_, cover.page);
      const ControlDescriptor *control = page ? CfgFindControlById(context_, page, cover.control) : nullptr;
      if (control && control->nameIndex == static_cast<int16_t>(valueName) && Value(cover.item) != 1) return false;
    }
    return true;
  }

  bool IsEmptyTextLine(uint16_t label) {
    const LabelItem *line = FindByLabel(kTextLines, label);
    if (!line) return false;
    const ItemDescriptor *descriptor = CfgFindDescriptor(context_, line->item);
    if (!descriptor) return true;
    CharBlock whole(SizeOfWord(descriptor->sizeWord) + 1);
    if (!whole.get()) return true;
    CfgReadItemText(context_, descriptor, whole.get());
    return whole.get()[0] == 0;
  }

  void WriteString(uint32_t id) {
    text_.produce([&](char16_t *at, int capacity) { CfgLoadString(context_, id, at, capacity, 1); });
  }
  // The value's text of an item named by its name index; nothing for 0 or
  // a name bound to no item.
  void WriteItemText(uint16_t nameIndex) {
    if (const uint16_t id = ItemOfName(nameIndex)) WriteItemValue(id);
  }
  void WriteItemValue(uint16_t id) {
    text_.produce([&](char16_t *at, int capacity) { UisFormatItemValueText(context_, id, at, capacity); });
  }

  // The switch's text while it is off; the value's (or, without one, the
  // switch's) while it is on or absent.
  void WriteValue(const SummaryEntry &entry) {
    bool on = entry.switchName == 0;
    if (!on) {
      const uint16_t id = ItemOfName(entry.switchName);
      on = id && CfgGetItemOption(context_, id) == 1;
    }
    WriteItemText(on && entry.valueName ? entry.valueName : entry.switchName);
  }

  void WriteInstalledOptions() {
    WriteString(kInstalledOptionsLabel);
    text_.append(kLineBreak);
    for (const ModelOptionRow *row = UisGetModelOptionTable(0); row && row->key; ++row) {
      if (!PgIsOptionInstalled(context_, row)) continue;
      WriteString(row->key);
      text_.append(kLineBreak);
    }
  }

  // Every tray the printer-option page's tray list offers, with its paper,
  // media and lock.
  void WriteTrays() {
    WriteString(kTraysLabel);
    text_.append(kLineBreak);
    PageDescriptor *page = CfgFindPage(context_, PageId::MVX_IDD_DIALOG_OPTION);
    const ControlDescriptor *list = page ? CfgFindControlById(context_, page, ControlId::MVX_IDC_OPTION_CHOICE_SOURCE) : nullptr;
    DescriptionNode *node = list ? list->node : nullptr;
    for (const void *choice = UiFirstNodeChoice(node); choice; choice = UiNextNodeChoice(node, choice)) {
      const uint32_t option = UisGetNodeChoiceValue(node, choice, nullptr);
      if (option == 0) break;
      const uint16_t label = RulTrayOptionLabel(static_cast<uint16_t>(option));
      if (UisIsChoiceDisabled(context_, node, option) || label == 0) continue;
      WriteString(label);
      text_.append(kLineBreak);
      // Trays whose kind lies past the per-tray items have no paper, media
      // or lock of their own.
      const uint32_t kind = RulTrayOptionToKind(static_cast<uint16_t>(option));
      const uint16_t paper = PgTrayItem(item::kdmTray1Paper, kind);
      if (!paper) continue;
      WriteString(kTrayPaperText);
      WriteItemValue(paper);
      text_.append(kLineBreak);
      WriteString(kTrayMediaText);
      WriteItemValue(PgTrayItem(item::kdmTray1Media, kind));
      text_.append(kLineBreak);
      WriteString(kTrayLockText);
      WriteString(CfgGetItemOption(context_, PgTrayItem(item::kdmTrayLock0, kind)) ? kOnText : kOffText);
      text_.append(kLineBreak);
    }
  }

  SettingsContext *context_;
  SummaryText &text_;
  std::array<uint8_t, std::size(kCountedLabels)> occurrences_{};
};

const ExtraListNotes *LayoutOf(const ControlDescriptor *control) {
  const ExtraListNotes *layout = UiGetControlExtra<ExtraListNotes>(control);
  return layout && layout->entries && layout->entryCount ? layout : nullptr;
}

// A control without a layout shows its bound text item (when that lies in
// a storage area), else what its window holds.
void ReadPlainText(SettingsContext *context, const ControlDescriptor *control, char16_t *text, int capacity) {
  const ItemDescriptor *descriptor = control->item;
  if (descriptor && AreaOfWord(descriptor->sizeWord) != 0) {
    CharBlock whole(SizeOfWord(descriptor->sizeWord) + 1);
    if (!whole.get()) return;
    CfgReadItemText(context, descriptor, whole.get());
    SummaryText(text, capacity).append(whole.get());
    return;
  }
  if (control->window) GetWindowTextW(control->window, text, capacity);
}

// Backslash-n as typed in a layout's texts becomes a line break.
void ExpandLineBreaks(char16_t *text) {
  char16_t *out = text;
  for (const char16_t *in = text; *in; ++in) {
    if (in[0] == u'\\' && in[1] == u'n') {
      // Two characters become two: the text never grows.
      *out++ = u'\r';
      *out++ = u'\n';
      ++in;
    } else {
      *out++ = *in;
    }
  }
  *out = 0;
}

}  // namespace

void PgBuildSettingsSummary(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  (void)page;
  if (!control) return;
  const ExtraListNotes *layout = LayoutOf(control);
  const int capacity = layout ? kLayoutCapacity : kPlainCapacity;
  CharBlock fresh(static_cast<size_t>(capacity));
  CharBlock current(static_cast<size_t>(capacity));
  if (!fresh.get() || !current.get()) return;
  fresh.get()[0] = 0;
  current.get()[0] = 0;
  if (layout) {
    SummaryText text(fresh.get(), capacity);
    SummaryBuilder builder(context, text);
    for (int n = 0; n < layout->entryCount; ++n) {
      if (!builder.write(layout->entries[n], n + 1 == layout->entryCount)) break;
    }
  } else {
    ReadPlainText(context, control, fresh.get(), capacity);
  }
  if (!control->window) return;
  if (GetWindowLongW(control->window, GWL_STYLE) & ES_MULTILINE) ExpandLineBreaks(fresh.get());
  GetWindowTextW(control->window, current.get(), capacity);
  if (std::u16string_view(fresh.get()) != std::u16string_view(current.get()))
    SetWindowTextW(control->window, fresh.get());
}

intptr_t PgSummaryOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second, void *privateBlock) {
  (void)first;
  (void)second;
  (void)privateBlock;
  if (page && page->id == PageId::MVX_IDD_DIALOG_STATUS && control && control->id == ControlId::MVX_IDC_STATUS_LIST && message == WM_PAINT)
    PgBuildSettingsSummary(context, page, control);
  return 0;
}

// The fold tables and fold tray lists of the machines that fold, the
// manual-tray test, and the media lists of the custom media.
#include "core/description/fold_media.hpp"

#include <span>

#include "core/description/paper_lists.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/paper_decisions.hpp"
#include "core/work/chapter_state.hpp"

namespace item = melv::item;

namespace {

// One paper code and its fold kind.
struct FoldRow {
  int16_t paper;
  uint8_t kind;
};

// Kind 1 half fold, 2 and 3 the larger folds; the first row of a code
// decides (162 lists 512 twice).
constexpr FoldRow kFoldRows[] = {
    {8, 1},   {12, 1},  {3, 1},   {5, 1},   {9, 2},   {1, 2},   {6, 3},   {11, 3},  {13, 3},  {70, 3},  {88, 3},
    {43, 3},  {82, 3},  {7, 3},   {514, 3}, {513, 3}, {14, 3},  {517, 3}, {93, 3},  {384, 3}, {385, 3}, {386, 3},
    {387, 3}, {388, 3}, {389, 3}, {390, 3}, {391, 3}, {392, 3}, {393, 3}, {256, 3}, {448, 3},
};
constexpr FoldRow kFoldRows162[] = {
    {512, 1}, {8, 1},   {12, 1},  {3, 1},   {5, 1},   {9, 2},   {1, 2},   {6, 3},   {11, 3},  {13, 3},  {70, 3},
    {88, 3},  {512, 3}, {43, 3},  {82, 3},  {7, 3},   {514, 3}, {513, 3}, {14, 3},  {517, 3}, {93, 3},  {384, 3},
    {385, 3}, {386, 3}, {387, 3}, {388, 3}, {389, 3}, {390, 3}, {391, 3}, {392, 3}, {393, 3}, {256, 3}, {448, 3},
};
// Machine 144 checks seven trays; the other machines check five.
constexpr int16_t kFoldTrays144[] = {kTray1, kTray2, kTray3, kTray4, kTrayLct261, kTray262, kTray263};
constexpr int16_t kFoldTrays[] = {kTray1, kTray2, kTray3, kTray4, kTrayLct};

struct FoldMachine {
  uint8_t machine;
  std::span<const FoldRow> rows;
  std::span<const int16_t> trays;
};
// Matched against kdmMachineID. A machine not listed yields a null pointer, which gives fold kind
// 0 and no trays.
constexpr FoldMachine kFoldMachines[] = {
    {144, kFoldRows, kFoldTrays144},
    {158, kFoldRows, kFoldTrays},
    {186, kFoldRows, kFoldTrays},
    {162, kFoldRows162, kFoldTrays},
};

const FoldMachine *MachineOf(SettingsContext *context) {
  const uint64_t machine = CfgGetItemValue(context, item::kdmMachineID);
  for (const FoldMachine &m : kFoldMachines)
    if (m.machine == machine) return &m;
  return nullptr;
}

// Returns the kind of the first matching row. 0 means no machine or a paper missing from the
// table.
uint8_t KindIn(const FoldMachine *machine, int32_t paper) {
  if (!machine) return 0;
  for (const FoldRow &row : machine->rows)
    if (row.paper == paper) return row.kind;
  return 0;
}

// A tray of the list reporting a paper that passes the test with the
// orientation bit.
template <typename Test>
bool AnyTray(SettingsContext *context, const FoldMachine *machine, int32_t bit, Test test) {
  if (!machine) return false;
  for (int16_t tray : machine->trays) {
    // If RulGetTrayPaper leaves them unset, an orientation of -1 never equals the 0 every caller
    // here passes.
    int32_t paper = -1, orientation = -1;
    RulGetTrayPaper(context, tray, &paper, &orientation);
    // The orientation must equal bit exactly.
    if (orientation == bit && test(paper)) return true;
  }
  return false;
}

bool Holds(SettingsContext *context, const FoldMachine *machine, int32_t paper, int32_t bit) {
  return AnyTray(context, machine, bit, [&](int32_t held) { return held == paper; });
}

bool HoldsKind(SettingsContext *context, const FoldMachine *machine, uint8_t kind, int32_t bit) {
  // Any tray paper whose kind in this machine's table equals kind.
  return AnyTray(context, machine, bit, [&](int32_t held) { return KindIn(machine, held) == kind; });
}

int16_t Signed16(SettingsContext *context, uint16_t id) {
  // Keeps the low 16 bits as signed, so a stored 0xFFFF compares as -1.
  return static_cast<int16_t>(static_cast<uint16_t>(CfgGetItemValue(context, id)));
}

// A tray item naming the manual tray while its function is on.
bool ManualWhileOn(SettingsContext *context, uint16_t tray, uint16_t function) {
  // The function item must be exactly 1; other nonzero values count as off.
  return Signed16(context, tray) == kTrayManualOrMulti && CfgGetItemValue(context, function) == 1;
}

// Chapter-use trays 1-7 take part; the eighth does not.
constexpr std::span<const uint16_t> kChapterUseTrays{kChapterUseTrayItems, 7};

// The chapter function must be exactly 1. Then either the chapter tray or any of the seven
// chapter-use trays naming the manual tray counts.
bool ChaptersUseManualTray(SettingsContext *context) {
  if (CfgGetItemValue(context, item::kdmFuncSelectChapter) != 1) return false;
  if (Signed16(context, item::wdmChapterTray) == kTrayManualOrMulti) return true;
  for (uint16_t id : kChapterUseTrays)
    if (Signed16(context, id) == kTrayManualOrMulti) return true;
  return false;
}

// Base media types that must not be printed on both sides, fed from a tray
// or used as a cover: colour, seal, the two half-thick media,
// transparencies and envelopes (the second list without colour).
constexpr uint32_t kMediaColor = 264;
constexpr uint32_t kFirstMediaList[] = {kMediaColor, 262, 257, 293, 2, 276};

// With withColor false, only the kMediaColor entry is skipped.
bool InFirstList(uint64_t value, bool withColor) {
  for (uint32_t media : kFirstMediaList)
    if (media == value && (withColor || media != kMediaColor)) return true;
  return false;
}

// Sixteen custom media codes, inclusive.
constexpr uint32_t kFirstCustomMedia = 1025, kLastCustomMedia = 1040;

}  // namespace

// Returns 0 for an unknown machine or a paper missing from its table.
uint8_t RulGetFoldKind(SettingsContext *context, uint32_t paper) {
  return KindIn(MachineOf(context), static_cast<int32_t>(paper));
}

// Returns 0 as soon as any source is on the manual tray, and 1 only when none is.
int RulIsManualTrayUnused(SettingsContext *context) {
  if (Signed16(context, item::dmDefaultSource) == kTrayManualOrMulti) return 0;
  if (ManualWhileOn(context, item::kdmCoverInputTray, item::kdmFuncSelectCover)) return 0;
  if (ManualWhileOn(context, item::kdmMPInputTray, item::kdmFuncSelectMark)) return 0;
  if (ManualWhileOn(context, item::kdmBackCoverInputTray, item::kdmFuncSelectBack)) return 0;
  if (ManualWhileOn(context, item::kdmReverseCoverInputTray, item::kdmFuncSelectReverseCover)) return 0;
  return ChaptersUseManualTray(context) ? 0 : 1;
}

int RulIsFoldDirectionHeld(SettingsContext *context, int direction) {
  // A null context, or a manual tray in use, gives 0 before any machine lookup.
  if (!context || !RulIsManualTrayUnused(context)) return 0;
  const FoldMachine *machine = MachineOf(context);
  const auto paper = static_cast<int32_t>(CfgGetEffectiveOutPaperSize(context));
  const uint8_t kind = KindIn(machine, paper);
  // along holds for direction 1 in landscape or direction 0 in portrait.
  const bool along = direction == (RulIsEffectiveLandscape(context) ? 1 : 0);
  switch (kind) {
    // Kind 1 folds only along the feed, and needs a tray holding this exact paper with orientation
    // bit 0.
    case 1: return along && Holds(context, machine, paper, 0) ? 1 : 0;
    // Kind 2 along the feed needs this exact paper in a tray. Across the feed it needs any tray
    // holding a kind-1 paper.
    case 2: return (along ? Holds(context, machine, paper, 0) : HoldsKind(context, machine, 1, 0)) ? 1 : 0;
    // Kind 3 ignores direction: any tray holding a kind-1 or kind-2 paper is enough.
    case 3: return HoldsKind(context, machine, 1, 0) || HoldsKind(context, machine, 2, 0) ? 1 : 0;
    default: return 0;
  }
}

// Kinds 0 and 5 test the full list, kind 1 tests it without colour, and other kinds give 0.
int RulIsCustomMediaInKindList(SettingsContext *context, uint16_t id, int kind) {
  const uint64_t value = CfgGetItemValue(context, id);
  switch (kind) {
    case 0:
    case 5: return InFirstList(value, true) ? 1 : 0;
    case 1: return InFirstList(value, false) ? 1 : 0;
    default: return 0;
  }
}

int RulIsCustomMediaOfKind(SettingsContext *context, int kind) {
  const uint16_t media = kind == 5 ? item::kdmCoverMediaType : kind == 6 ? item::kdmMPInputMediaType : item::kdmMediaType;
  const auto value = static_cast<uint32_t>(CfgGetItemValue(context, media));
  // Only custom media codes 1025-1040 go on; any other value gives 0.
  if (value < kFirstCustomMedia || value > kLastCustomMedia) return 0;
  // Example: value 1027 reads item wdmCustomMedia1Quot + 2, so the sixteen item ids must be
  // consecutive.
  const auto quot = static_cast<uint16_t>(item::wdmCustomMedia1Quot + (value - kFirstCustomMedia));
  return RulIsCustomMediaInKindList(context, quot, kind);
}

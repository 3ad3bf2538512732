// The cover and chapter page overrides: a cover or chapter sheet of an
// output paper size of its own (kdmOutPaperSize 1024-1028) prints on the
// fit paper size, scaled, while the job's device-mode block keeps what
// the user chose; the slots of the work area hold those choices.
#include <cstdint>
#include <cstring>

#include "core/devmode_fields.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/model_rules.hpp"
#include "core/paper_decisions.hpp"
#include "core/settings_context.hpp"
#include "gr64/job_settings.hpp"
#include "plat/devmode.h"

namespace {

namespace item = melv::item;

// Bit 0x8 of kdmFrontFunc makes GrApplyPageOverrides run the cover override, and bit 0x20 runs the
// chapter override; when both are set, both run, the cover first.
constexpr uint64_t kCoverOverride = 0x8;    // of kdmFrontFunc
constexpr uint64_t kChapterOverride = 0x20;

// Null when the context or its work area is missing; each public cover and chapter function goes
// through these two, so a null context makes the setters do nothing and the queries answer 0.
PageOverrideSlot *CoverSlot(SettingsContext *context) {
  return context != nullptr && context->work != nullptr ? &context->work->pageOverrides.cover : nullptr;
}
PageOverrideSlot *ChapterSlot(SettingsContext *context) {
  return context != nullptr && context->work != nullptr ? &context->work->pageOverrides.chapter : nullptr;
}

uint32_t Value(SettingsContext *context, uint16_t id) { return static_cast<uint32_t>(CfgGetItemValue(context, id)); }

// With save 0 only the saved mark is cleared and the old values stay in the slot; otherwise the
// three current values are recorded and the slot is marked, so Restore writes back exactly these
// three items.
void Save(SettingsContext *context, PageOverrideSlot *slot, int save) {
  if (slot == nullptr) return;
  if (save == 0) {
    slot->saved = 0;
    return;
  }
  slot->outPaperSize = Value(context, item::kdmOutPaperSize);
  slot->scaleSwitch = Value(context, item::kdmFuncSelectScale);
  slot->scaleType = Value(context, item::kdmScaleType);
  slot->saved = 1;
}

// Restore leaves the saved mark set, so a second call writes the same values again; GrSet*Saved is
// the way to clear it.
void Restore(SettingsContext *context, const PageOverrideSlot *slot) {
  if (slot == nullptr || slot->saved == 0) return;
  CfgSetItemValue(context, item::kdmOutPaperSize, slot->outPaperSize);
  CfgSetItemValue(context, item::kdmFuncSelectScale, slot->scaleSwitch);
  CfgSetItemValue(context, item::kdmScaleType, slot->scaleType);
}

// Inclusive: 1024 and 1028 count as an output size of its own, 1023 and 1029 do not.
bool HasOwnOutputSize(SettingsContext *context) {
  const uint32_t size = Value(context, item::kdmOutPaperSize);
  return size >= 1024 && size <= 1028;
}

// Duplex in force with a duplex type outside 1 to 3.
bool OddDuplex(SettingsContext *context) {
  // For example, duplex on with type 0 or 4 answers true, and that keeps the overrides from
  // forcing scaling on.
  const uint32_t type = Value(context, item::kdmDuplexType);
  return Value(context, item::kdmFuncSelectDuplex) != 0 && (type < 1 || type > 3);
}

// The fit size goes into kdmOutPaperSize and is then applied unrotated to context->buffer;
// GrApplyPageOverrides returns early when that buffer is null.
void UseFitPaperSize(SettingsContext *context) {
  const uint32_t fit = CfgGetFitPaperSize(context);
  CfgSetItemValue(context, item::kdmOutPaperSize, fit);
  CfgApplyOutputPaperUnrotated(fit, item::kdmOutPaperSize, context, context->buffer);
}

}  // namespace

void GrSaveCoverItems(SettingsContext *context, int save) { Save(context, CoverSlot(context), save); }
void GrSaveChapterItems(SettingsContext *context, int save) { Save(context, ChapterSlot(context), save); }
void GrRestoreCoverItems(SettingsContext *context) { Restore(context, CoverSlot(context)); }
void GrRestoreChapterItems(SettingsContext *context) { Restore(context, ChapterSlot(context)); }

int GrIsCoverSaved(SettingsContext *context) {
  const PageOverrideSlot *slot = CoverSlot(context);
  return slot != nullptr ? static_cast<int>(slot->saved) : 0;
}
int GrIsChapterSaved(SettingsContext *context) {
  const PageOverrideSlot *slot = ChapterSlot(context);
  return slot != nullptr ? static_cast<int>(slot->saved) : 0;
}
void GrSetCoverSaved(SettingsContext *context, int value) {
  if (PageOverrideSlot *slot = CoverSlot(context)) slot->saved = static_cast<uint32_t>(value);
}
void GrSetChapterSaved(SettingsContext *context, int value) {
  if (PageOverrideSlot *slot = ChapterSlot(context)) slot->saved = static_cast<uint32_t>(value);
}

// The cover override acts only when CfgCheckOutputA4Fit answers non-zero. When it answers 0, the
// slot is only marked unsaved. Otherwise the user's three items are saved first, and then the fit
// size is applied. Scaling is forced on with type 2 unless N-up is selected or the duplex type is
// odd.
void GrApplyCoverOverride(SettingsContext *context) {
  if (CoverSlot(context) == nullptr || !HasOwnOutputSize(context)) return;
  if (CfgCheckOutputA4Fit(context) == 0) {
    GrSaveCoverItems(context, 0);
    return;
  }
  GrSaveCoverItems(context, 1);
  UseFitPaperSize(context);
  if (Value(context, item::kdmFuncSelectNup) == 0 && !OddDuplex(context)) {
    CfgSetItemValue(context, item::kdmFuncSelectScale, 1);
    CfgSetItemValue(context, item::kdmScaleType, 2);
  }
}

// The chapter override uses the opposite test: it acts only when CfgCheckOutputA4Fit answers 0.
// The slot is saved before the model key list is checked. So a paper size missing from that list
// leaves the items unchanged, but still marked saved.
void GrApplyChapterOverride(SettingsContext *context) {
  if (ChapterSlot(context) == nullptr || !HasOwnOutputSize(context)) return;
  if (CfgCheckOutputA4Fit(context) != 0) {
    GrSaveChapterItems(context, 0);
    return;
  }
  GrSaveChapterItems(context, 1);
  if (CfgIsInModelKeyList(context, Value(context, item::dmPaperSize)) == 0) return;
  UseFitPaperSize(context);
  // Scaling counts as on only with a type other than 2. For example, scale on with type 2 counts
  // as off and is replaced by type 1, while scale on with type 3 is kept.
  const bool scalingOn = Value(context, item::kdmFuncSelectScale) != 0 && Value(context, item::kdmScaleType) != 2;
  if (Value(context, item::kdmFuncSelectNup) == 0 && !OddDuplex(context) && !scalingOn) {
    CfgSetItemValue(context, item::kdmFuncSelectScale, 1);
    CfgSetItemValue(context, item::kdmScaleType, 1);
  }
}

// The sort item follows the device-mode head. When DM_COLLATE is not among dmFields, sorting goes
// off. When it is there and dmCollate is 1, sorting goes on. Any other dmCollate value leaves
// kdmFuncSelectSort as it was. The modules are told once both overrides have run.
void GrApplyPageOverrides(SettingsContext *context) {
  if (context == nullptr || context->buffer == nullptr) return;
  DEVMODEW head;
  std::memcpy(&head, context->buffer, sizeof head);
  if ((head.dmFields & DM_COLLATE) == 0) {
    CfgSetItemValue(context, item::kdmFuncSelectSort, 0);
  } else if (head.dmCollate == 1) {
    CfgSetItemValue(context, item::kdmFuncSelectSort, 1);
  }
  const uint64_t front = CfgGetItemValue(context, item::kdmFrontFunc);
  if ((front & kCoverOverride) != 0) GrApplyCoverOverride(context);
  if ((front & kChapterOverride) != 0) GrApplyChapterOverride(context);
  CfgBroadcastModuleEvent(context, kEventPageOverridesApplied, nullptr);
}

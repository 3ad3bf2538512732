// The public members of an incoming device mode merged into the context's
// own: each member present in the incoming dmFields is taken when the
// description allows it and replaced otherwise; the paper members decide
// between a custom size, a paper code and an orientation change.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/build_variant.hpp"
#include "core/description/availability.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/paper_geometry.hpp"
#include "core/description/records.hpp"
#include "core/devmode_fields.hpp"
#include "core/devmode_rebuild.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/public_defaults.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"
#include "settings/devmode_bytes.hpp"
#include "plat/devmode.h"

namespace item = melv::item;
namespace dm = melv::dm;

namespace {

// Byte position of a DEVMODEW member; every member is then read and written through the unaligned
// dm helpers.
#define MELV_AT(name) offsetof(DEVMODEW, name)

constexpr uint32_t kSizeBits = DM_PAPERLENGTH | DM_PAPERWIDTH;
// The paper members; MergePaper uses this mask to tell an orientation-only change, where
// DM_ORIENTATION is the only one of the four bits present.
constexpr uint32_t kPaperBits = DM_ORIENTATION | DM_PAPERSIZE | kSizeBits;

// The members copied as they come when their bit is present.
struct RawMember {
  uint32_t bit;
  size_t at;
  size_t width;
};
// Copied before any check, so each checked merge below finds the incoming value already in the
// target and only has to replace a refused one. The dmYResolution copied here is overwritten later
// from dmPrintQuality.
constexpr RawMember kRawMembers[] = {
    {DM_ORIENTATION, MELV_AT(dmOrientation), 2}, {DM_PAPERSIZE, MELV_AT(dmPaperSize), 2},
    {DM_PAPERLENGTH, MELV_AT(dmPaperLength), 2}, {DM_PAPERWIDTH, MELV_AT(dmPaperWidth), 2},
    {DM_SCALE, MELV_AT(dmScale), 2},             {DM_COPIES, MELV_AT(dmCopies), 2},
    {DM_DEFAULTSOURCE, MELV_AT(dmDefaultSource), 2}, {DM_PRINTQUALITY, MELV_AT(dmPrintQuality), 2},
    {DM_COLOR, MELV_AT(dmColor), 2},             {DM_DUPLEX, MELV_AT(dmDuplex), 2},
    {DM_YRESOLUTION, MELV_AT(dmYResolution), 2}, {DM_TTOPTION, MELV_AT(dmTTOption), 2},
    {DM_COLLATE, MELV_AT(dmCollate), 2},         {DM_ICMMETHOD, MELV_AT(dmICMMethod), 4},
    {DM_ICMINTENT, MELV_AT(dmICMIntent), 4},     {DM_MEDIATYPE, MELV_AT(dmMediaType), 4},
    {DM_DITHERTYPE, MELV_AT(dmDitherType), 4},
};

// A member checked by the description: its check, item, default slot, and
// what becomes of its bit when it is taken (kept) or replaced (refused).
enum class Bit { kUntouched, kSet };
struct CheckedMember {
  uint32_t bit;
  size_t at;
  bool wide;  // 4 bytes (else a signed 16-bit member)
  // A non-zero result keeps the incoming value.
  int (*check)(uint32_t value, SettingsContext *context);
  uint16_t item;
  ConstantSlot slot;
  bool resetFromNode;  // a refused value takes the node's value when there is one
  // Bit::kSet adds the member's bit to the target's dmFields; kUntouched leaves whatever the
  // target already had there.
  Bit kept, refused;
};
using Slot = ConstantSlot;
constexpr CheckedMember kSource{DM_DEFAULTSOURCE, MELV_AT(dmDefaultSource), false, RulCheckDefaultSource,
                                item::dmDefaultSource, Slot::DefaultDefaultSource, true, Bit::kSet, Bit::kSet};
constexpr CheckedMember kOrientation{DM_ORIENTATION, MELV_AT(dmOrientation), false, RulCheckOrientation,
                                     item::dmOrientation, Slot::DefaultOrientation, true, Bit::kSet, Bit::kSet};
// dmMediaType's bit stays as the target had it, whether the value is kept or replaced.
constexpr CheckedMember kMediaType{DM_MEDIATYPE, MELV_AT(dmMediaType), true, RulCheckMediaType, item::dmMediaType,
                                   Slot::DefaultMediaType, false, Bit::kUntouched, Bit::kUntouched};
constexpr CheckedMember kDuplex{DM_DUPLEX, MELV_AT(dmDuplex), false, RulCheckDuplex, item::dmDuplex,
                                Slot::DefaultDuplex, false, Bit::kSet, Bit::kSet};
constexpr CheckedMember kColor{DM_COLOR, MELV_AT(dmColor), false, RulCheckColor, item::dmColor, Slot::DefaultColor,
                               false, Bit::kSet, Bit::kSet};
// From here on a refused value leaves the bit as it was, while a kept one sets it.
constexpr CheckedMember kTTOption{DM_TTOPTION, MELV_AT(dmTTOption), false, RulCheckTTOption, item::dmTTOption,
                                  Slot::DefaultTTOption, false, Bit::kSet, Bit::kUntouched};
constexpr CheckedMember kICMMethod{DM_ICMMETHOD, MELV_AT(dmICMMethod), true, RulCheckICMMethod, item::dmICMMethod,
                                   Slot::DefaultICMMethod, false, Bit::kSet, Bit::kUntouched};
constexpr CheckedMember kICMIntent{DM_ICMINTENT, MELV_AT(dmICMIntent), true, RulCheckICMIntent, item::dmICMIntent,
                                   Slot::DefaultICMIntent, false, Bit::kSet, Bit::kUntouched};
constexpr CheckedMember kDitherType{DM_DITHERTYPE, MELV_AT(dmDitherType), true, RulCheckDitherType,
                                    item::dmDitherType, Slot::DefaultDitherType, false, Bit::kSet, Bit::kUntouched};

// A 2-byte member is sign-extended before widening, so a stored -1 reaches the check as
// 0xFFFFFFFF.
uint32_t ReadMember(const uint8_t *devmode, const CheckedMember &m) {
  return m.wide ? dm::Get32(devmode, m.at) : static_cast<uint32_t>(dm::GetShort(devmode, m.at));
}

void WriteSlot(SettingsContext *context, uint8_t *target, size_t at, bool wide, ConstantSlot slot) {
  const auto value = static_cast<uint32_t>(CfgGetConstant(context, slot));
  if (wide) dm::Put32(target, at, value);
  else dm::PutShort(target, at, static_cast<int32_t>(value));
}

// With resetFromNode and a node for the item the reset goes through its descriptor; otherwise the
// default constant overwrites the copied bytes at the member's position.
void Merge(SettingsContext *context, uint8_t *target, const uint8_t *incoming, const CheckedMember &m) {
  const bool kept = m.check(ReadMember(incoming, m), context) != 0;
  if (!kept) {
    if (m.resetFromNode && RulFindItemNode(m.item, context))
      CfgResetItemFromNode(context, CfgFindDescriptor(context, m.item));
    else
      WriteSlot(context, target, m.at, m.wide, m.slot);
  }
  if ((kept ? m.kept : m.refused) == Bit::kSet) dm::SetFieldBits(target, m.bit);
}

// A range from the item's Numeric node, else from two driver constants.
struct Range {
  int32_t minimum, maximum;
};
// The node's choices are used only when its kind is Numeric and it returns a range; otherwise both
// ends come from the two constants.
Range RangeOf(SettingsContext *context, uint16_t id, ConstantSlot minSlot, ConstantSlot maxSlot) {
  if (RulGetNodeKind(id, context) == kKindNumeric) {
    if (const auto *range = static_cast<const NumericRange *>(RulGetNodeChoices(id, context, nullptr)))
      return {range->minimum, range->maximum};
  }
  return {static_cast<int32_t>(CfgGetConstant(context, minSlot)), static_cast<int32_t>(CfgGetConstant(context, maxSlot))};
}

// An out-of-range value is replaced by the default constant, not clamped: with copies limited to
// 1..999, an incoming 0 and an incoming 1000 both become the default copies value.
void KeepInRange(SettingsContext *context, uint8_t *target, size_t at, Range range, ConstantSlot slot) {
  const int32_t value = dm::GetShort(target, at);
  if (value < range.minimum || value > range.maximum) WriteSlot(context, target, at, false, slot);
}

bool IsGraphics() { return CfgGetBuildVariant() == CoreVariant::Gr; }

// melvgr keeps a user size turned with the page: in landscape the stored
// length is the width.
void TurnStoredSizeForGraphics(uint8_t *target) {
  // Swaps length and width only in the graphics variant and only when the target is landscape; a
  // second call in landscape swaps them back.
  if (!IsGraphics() || !dm::IsLandscape(target)) return;
  const int32_t length = dm::GetShort(target, MELV_AT(dmPaperLength));
  dm::PutShort(target, MELV_AT(dmPaperLength), dm::GetShort(target, MELV_AT(dmPaperWidth)));
  dm::PutShort(target, MELV_AT(dmPaperWidth), length);
}

// The custom-size items 341 (length) and 340 (width) in 1200-dpi dots from
// the target's size in tenths of a millimetre.
void WriteCustomSizeItems(SettingsContext *context, const uint8_t *target) {
  // Non-positive sizes count as 0 before conversion.
  auto dots = [&](size_t at) {
    const int32_t tenths = dm::GetShort(target, at);
    return CfgUnitsToDots(kUnitMetric, tenths > 0 ? static_cast<uint32_t>(tenths) : 0, kDeviceDpi);
  };
  CfgSetItemValue(context, item::kdmPaperFreeSizeLength, dots(MELV_AT(dmPaperLength)));
  CfgSetItemValue(context, item::kdmPaperFreeSizeWidth, dots(MELV_AT(dmPaperWidth)));
}

void TakeCustomSize(SettingsContext *context, uint8_t *target, const uint8_t *incoming) {
  const int32_t code = dm::GetShort(incoming, MELV_AT(dmPaperSize));
  // melvgr stores any code that names no user paper as the user size.
  const int32_t stored = IsGraphics() && !RulIsUserPaperSize(code) ? static_cast<int32_t>(kUserPaperSize) : code;
  dm::PutShort(target, MELV_AT(dmPaperSize), stored);
  dm::PutShort(target, MELV_AT(dmPaperLength), dm::GetShort(incoming, MELV_AT(dmPaperLength)));
  dm::PutShort(target, MELV_AT(dmPaperWidth), dm::GetShort(incoming, MELV_AT(dmPaperWidth)));
  dm::SetFieldBits(target, kSizeBits);
  // The hidden item decides whether a custom size still reports DM_PAPERSIZE.
  if (CfgGetItemValue(context, item::kdmHidden2Func24)) dm::SetFieldBits(target, DM_PAPERSIZE);
  else dm::ClearFieldBits(target, DM_PAPERSIZE);
  TurnStoredSizeForGraphics(target);
  // The event receives the target's address in one 64-bit word; the items are written after it,
  // from the target as it then stands.
  uint64_t record[1] = {reinterpret_cast<uintptr_t>(target)};
  CfgBroadcastModuleEvent(context, kEventDevmodeSizeToItems, record);
  WriteCustomSizeItems(context, target);
}

// The described size of the target's paper code, turned with the page.
void TakeDescribedSize(SettingsContext *context, uint8_t *target) {
  // When no dimensions are described the size members stay as they were copied.
  SIZE size{};
  if (!RulGetPaperDimensions(context, &size, item::dmPaperSize)) return;
  dm::PutShort(target, MELV_AT(dmPaperLength), size.cy);
  dm::PutShort(target, MELV_AT(dmPaperWidth), size.cx);
}

void TakePaperCode(SettingsContext *context, uint8_t *target, int32_t code, bool over) {
  if (RulIsUserPaperSize(code)) {
    dm::PutShort(target, MELV_AT(dmPaperSize), code);
    // Under the short-over switch only the code is taken and the size bits are dropped; the size
    // members are not rewritten.
    if (over) {
      dm::ClearFieldBits(target, kSizeBits);
    } else {
      CfgLoadFreeSizeTable(context);
      // The user paper's free-size slot is filled from the code; a missing slot writes a size of 0
      // by 0.
      const int slot = CfgPaperToFreeSizeSlot(static_cast<uint32_t>(code), context);
      CfgFillFreeSizeSlot(context, static_cast<uint32_t>(code), slot);
      const FreeSizeSlot *s = CfgGetFreeSizeSlot(context, slot);
      auto tenths = [](int32_t dots) {
        return static_cast<int32_t>(CfgDotsToUnits(kUnitMetric, dots > 0 ? static_cast<uint32_t>(dots) : 0, kDeviceDpi));
      };
      dm::PutShort(target, MELV_AT(dmPaperLength), s ? tenths(s->length) : 0);
      dm::PutShort(target, MELV_AT(dmPaperWidth), s ? tenths(s->width) : 0);
      dm::SetFieldBits(target, kSizeBits);
      TurnStoredSizeForGraphics(target);
    }
  } else if (RulCheckPaperSize(static_cast<uint32_t>(code), context)) {
    dm::PutShort(target, MELV_AT(dmPaperSize), code);
    dm::ClearFieldBits(target, kSizeBits);
    if (!over) TakeDescribedSize(context, target);
  } else {
    // A refused code is replaced from the paper node or the default constant, and the size bits
    // are dropped with it.
    if (RulFindItemNode(item::dmPaperSize, context))
      CfgResetItemFromNode(context, CfgFindDescriptor(context, item::dmPaperSize));
    else
      WriteSlot(context, target, MELV_AT(dmPaperSize), false, Slot::DefaultPaperSize);
    dm::ClearFieldBits(target, kSizeBits);
  }
  // In all three cases the target ends with DM_PAPERSIZE set.
  dm::SetFieldBits(target, DM_PAPERSIZE);
}

// Only the orientation changed: the size follows the page.
void TurnWithPage(SettingsContext *context, uint8_t *target) {
  // A custom size moves only in the graphics variant, and its items are rewritten only when the
  // page is now landscape.
  if (dm::HoldsCustomSize(target)) {
    if (!IsGraphics()) return;
    TurnStoredSizeForGraphics(target);
    if (dm::IsLandscape(target)) WriteCustomSizeItems(context, target);
    return;
  }
  // Without a paper code there is no size to follow.
  if (!(dm::GetFields(target) & DM_PAPERSIZE)) return;
  if (RulIsUserPaperSize(dm::GetShort(target, MELV_AT(dmPaperSize)))) {
    TurnStoredSizeForGraphics(target);
    return;
  }
  // A described paper takes its size again from the description, now read for the new orientation.
  TakeDescribedSize(context, target);
}

// A form name is copied cut to 31 characters and terminated: an
// application's dmFormName need not be.
void MergeFormName(uint8_t *target, const uint8_t *incoming) {
  const size_t at = MELV_AT(dmFormName);
  // The name bit follows whether the target already held a name, not the incoming bit.
  const bool hadName = dm::Get16(target, at) != 0;
  if (dm::Get16(incoming, at) == 0) {
    // An empty incoming name clears the whole name buffer and its bit.
    std::memset(target + at, 0, CCHFORMNAME * sizeof(WCHAR));
    dm::ClearFieldBits(target, DM_FORMNAME);
    return;
  }
  std::memmove(target + at, incoming + at, (CCHFORMNAME - 1) * sizeof(WCHAR));
  dm::Put16(target, at + (CCHFORMNAME - 1) * sizeof(WCHAR), 0);
  if (hadName) dm::SetFieldBits(target, DM_FORMNAME);
  else dm::ClearFieldBits(target, DM_FORMNAME);
}

void MergePaper(SettingsContext *context, uint8_t *target, const uint8_t *incoming, uint32_t fields) {
  const int32_t code = dm::GetShort(incoming, MELV_AT(dmPaperSize));
  // The user code is a request for a size: with DM_PAPERSIZE, code kUserPaperSize and sides 2100
  // by 2970 the fields become the two size bits, so TakeCustomSize runs; with a side of 0 no paper
  // case applies and only a form name can still be merged.
  if (code == static_cast<int32_t>(kUserPaperSize)) fields = (fields | kSizeBits) & ~DM_PAPERSIZE;
  const bool over = CfgGetItemValue(context, item::kdmFuncSelectFreeShortOver) == 1;
  // Under the short-over switch the size is never taken as a custom size: the size bits go and
  // DM_PAPERSIZE comes, so TakePaperCode always runs.
  if (over) fields = (fields & ~kSizeBits) | DM_PAPERSIZE;
  const bool sized = (fields & kSizeBits) == kSizeBits && dm::GetShort(incoming, MELV_AT(dmPaperLength)) >= 1 &&
                     dm::GetShort(incoming, MELV_AT(dmPaperWidth)) >= 1;
  // A code counts as custom when no code bit is present, or in the graphics variant when the code
  // names a user paper.
  const bool customCode = !(fields & DM_PAPERSIZE) || (IsGraphics() && RulIsUserPaperSize(code));
  // The first test that holds wins, so a form name is merged only when no paper case applies: with
  // DM_ORIENTATION and DM_FORMNAME alone the page turns and the name is ignored.
  if (sized && customCode) TakeCustomSize(context, target, incoming);
  else if (fields & DM_PAPERSIZE) TakePaperCode(context, target, code, over);
  else if ((fields & kPaperBits) == DM_ORIENTATION) TurnWithPage(context, target);
  else if (fields & DM_FORMNAME) MergeFormName(target, incoming);
}

// Collation is the incoming choice when it has one, else the sort switch.
void MergeCollate(SettingsContext *context, uint8_t *target, const uint8_t *incoming) {
  const size_t at = MELV_AT(dmCollate);
  // Collation is cleared first and decided whatever the incoming fields say; without collation
  // available the target keeps 0 and no bit.
  dm::ClearFieldBits(target, DM_COLLATE);
  dm::PutShort(target, at, 0);
  if (!CfgIsCollateAvailable(context)) return;
  dm::SetFieldBits(target, DM_COLLATE);
  const bool asked = (dm::GetFields(incoming) & DM_COLLATE) != 0;
  // Only an incoming 1 collates; any other value, 2 included, writes 0.
  const bool collate = asked ? dm::GetShort(incoming, at) == 1 : CfgGetItemValue(context, item::kdmFuncSelectSort) != 0;
  dm::PutShort(target, at, collate ? 1 : 0);
}

}  // namespace

void CfgMergeDevmodeFields(uint8_t *target, const uint8_t *incoming, SettingsContext *context) {
  if (!target || !incoming || !context || !context->buffer) return;
  const uint32_t fields = dm::GetFields(incoming);
  for (const RawMember &m : kRawMembers) {
    if (fields & m.bit) std::memmove(target + m.at, incoming + m.at, m.width);
  }
  // Orientation is merged before the paper because the paper cases read the target's orientation
  // to turn the stored size.
  if (fields & DM_DEFAULTSOURCE) Merge(context, target, incoming, kSource);
  if (fields & DM_ORIENTATION) Merge(context, target, incoming, kOrientation);
  MergePaper(context, target, incoming, fields);
  if (fields & DM_SCALE) {
    KeepInRange(context, target, MELV_AT(dmScale),
                RangeOf(context, item::dmScale, Slot::ScaleRangeMin, Slot::ScaleRangeMax), Slot::DefaultScale);
    // DM_SCALE is cleared after the range check whether or not the value was kept.
    dm::ClearFieldBits(target, DM_SCALE);
  }
  if (fields & DM_COPIES) {
    KeepInRange(context, target, MELV_AT(dmCopies),
                RangeOf(context, item::dmCopies, Slot::CopiesRangeMin, Slot::CopiesRangeMax), Slot::DefaultCopies);
    dm::SetFieldBits(target, DM_COPIES);
  }
  if (fields & DM_MEDIATYPE) Merge(context, target, incoming, kMediaType);
  if (fields & DM_PRINTQUALITY) CfgMergePrintQuality(target, incoming, context);
  // dmYResolution always follows dmPrintQuality, even when the incoming fields named neither.
  dm::PutShort(target, MELV_AT(dmYResolution), dm::GetShort(target, MELV_AT(dmPrintQuality)));
  dm::SetFieldBits(target, DM_YRESOLUTION);
  for (const CheckedMember *m : {&kDuplex, &kColor, &kTTOption}) {
    if (fields & m->bit) Merge(context, target, incoming, *m);
  }
  // Collation is merged on every call, with or without DM_COLLATE in the incoming fields.
  MergeCollate(context, target, incoming);
  for (const CheckedMember *m : {&kICMMethod, &kICMIntent, &kDitherType}) {
    if (fields & m->bit) Merge(context, target, incoming, *m);
  }
}

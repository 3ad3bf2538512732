// Checks and defaults of the public device-mode members. The members are
// read and written in the context's current device mode directly, so a
// default never passes through an item's option list.
#include "core/public_defaults.hpp"

#include <cstddef>

#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/settings_queries.hpp"
#include "settings/devmode_bytes.hpp"
#include "plat/devmode.h"

using namespace melv;

namespace {

// A member: its item, position, width (2 or 4 bytes), dmFields bit (0 for
// none) and the driver-constant slot of its default.
struct Member {
  // The item whose description node gives the member its kind and range.
  uint16_t item;
  // The byte offset within DEVMODEW, applied to the context buffer.
  size_t offset;
  // Read and Write treat any width other than 2 as 4.
  int width;
  // Mark ORs this bit into dmFields or masks it out. A bit of 0 turns both operations into no-ops.
  uint32_t bit;
  // CfgGetConstant reads this slot only through Default.
  ConstantSlot slot;
};

// The default of dm<name> is in slot Default<name>.
#define MELV_MEMBER(name, bit)                                                                             \
  Member {                                                                                                  \
    item::dm##name, offsetof(DEVMODEW, dm##name), static_cast<int>(sizeof(DEVMODEW::dm##name)), bit, \
        ConstantSlot::Default##name                                                                         \
  }
// A member whose default is a fixed value, not a driver constant: its slot
// is never read.
#define MELV_FIXED_MEMBER(name)                                                                            \
  Member {                                                                                                  \
    item::dm##name, offsetof(DEVMODEW, dm##name), static_cast<int>(sizeof(DEVMODEW::dm##name)), 0, \
        static_cast<ConstantSlot>(-1)                                                                       \
  }

// SpecVersion, DriverVersion and Fields carry bit 0, so their defaults write a value and mark
// nothing.
const Member kSpecVersion = MELV_MEMBER(SpecVersion, 0);
const Member kDriverVersion = MELV_MEMBER(DriverVersion, 0);
// Size and DriverExtra receive fixed values from their own default functions, so their slot, cast
// from -1, never reaches CfgGetConstant.
const Member kSize = MELV_FIXED_MEMBER(Size);
const Member kDriverExtra = MELV_FIXED_MEMBER(DriverExtra);
const Member kFields = MELV_MEMBER(Fields, 0);
const Member kOrientation = MELV_MEMBER(Orientation, DM_ORIENTATION);
const Member kPaperSize = MELV_MEMBER(PaperSize, DM_PAPERSIZE);
const Member kPaperLength = MELV_MEMBER(PaperLength, DM_PAPERLENGTH);
const Member kPaperWidth = MELV_MEMBER(PaperWidth, DM_PAPERWIDTH);
const Member kScale = MELV_MEMBER(Scale, DM_SCALE);
const Member kCopies = MELV_MEMBER(Copies, DM_COPIES);
const Member kDefaultSource = MELV_MEMBER(DefaultSource, DM_DEFAULTSOURCE);
const Member kPrintQuality = MELV_MEMBER(PrintQuality, DM_PRINTQUALITY);
const Member kColor = MELV_MEMBER(Color, DM_COLOR);
const Member kDuplex = MELV_MEMBER(Duplex, DM_DUPLEX);
const Member kYResolution = MELV_MEMBER(YResolution, DM_YRESOLUTION);
const Member kTTOption = MELV_MEMBER(TTOption, DM_TTOPTION);
const Member kCollate = MELV_MEMBER(Collate, DM_COLLATE);
const Member kICMMethod = MELV_MEMBER(ICMMethod, DM_ICMMETHOD);
const Member kICMIntent = MELV_MEMBER(ICMIntent, DM_ICMINTENT);
const Member kMediaType = MELV_MEMBER(MediaType, DM_MEDIATYPE);
const Member kDitherType = MELV_MEMBER(DitherType, DM_DITHERTYPE);

#undef MELV_MEMBER
#undef MELV_FIXED_MEMBER

// This is the same pair of sizes that PerLoadPrinterDevmode requires of a stored device mode.
constexpr uint16_t kFixedSize = kPublicDevmodeSize, kFixedDriverExtra = kPrivateDevmodeSize;

// What the dmFields bit becomes.
enum class Bit { kUntouched, kSet, kClear };

// Only CfgValidatePublicMembers tests this pointer for null. The single check and default
// functions use it as they receive it.
uint8_t *Devmode(SettingsContext *context) { return context ? context->buffer : nullptr; }

// Signed: 2-byte members sign-extended.
int32_t Read(SettingsContext *context, const Member &m) {
  const uint8_t *dm = Devmode(context);
  // A stored 0xFFFC reads as -4, which lets the print-quality check see the negative standard
  // codes.
  if (m.width == 2) return static_cast<int16_t>(dm::Get16(dm, m.offset));
  return static_cast<int32_t>(dm::Get32(dm, m.offset));
}

// The value is cut to the member's width: a 2-byte member keeps only the low 16 bits.
void Write(SettingsContext *context, const Member &m, uint64_t value) {
  uint8_t *dm = Devmode(context);
  if (m.width == 2) dm::Put16(dm, m.offset, static_cast<uint16_t>(value));
  else dm::Put32(dm, m.offset, static_cast<uint32_t>(value));
}

// kUntouched leaves dmFields as it is. The other two choices change only this member's bit.
void Mark(SettingsContext *context, const Member &m, Bit bit) {
  uint8_t *dm = Devmode(context);
  const size_t at = offsetof(DEVMODEW, dmFields);
  if (bit == Bit::kSet) dm::Put32(dm, at, dm::Get32(dm, at) | m.bit);
  if (bit == Bit::kClear) dm::Put32(dm, at, dm::Get32(dm, at) & ~m.bit);
}

uint32_t Kind(SettingsContext *context, const Member &m) { return RulGetNodeKind(m.item, context); }
bool HasNode(SettingsContext *context, uint16_t id) { return RulFindItemNode(id, context) != nullptr; }

bool KindIs(SettingsContext *context, const Member &m, uint32_t kind) { return Kind(context, m) == kind; }

// A Numeric node whose range holds the member's value.
bool InRange(SettingsContext *context, const Member &m) {
  // Only a Numeric node has a range, so any other kind fails here whatever the value is.
  if (!KindIs(context, m, kKindNumeric)) return false;
  const auto *range = static_cast<const NumericRange *>(RulGetNodeChoices(m.item, context, nullptr));
  const int32_t v = Read(context, m);
  // Both ends are inclusive: with a range of 1 to 999, 999 passes and 1000 fails. A null range
  // fails.
  return range && range->minimum <= v && v <= range->maximum;
}

// Writes the slot's constant over the member, then applies the bit choice.
void Default(SettingsContext *context, const Member &m, Bit bit) {
  Write(context, m, CfgGetConstant(context, m.slot));
  Mark(context, m, bit);
}

// The common shape: on pass the bit as given, on failure the default and
// the bit as given.
void Check(SettingsContext *context, const Member &m, bool passes, Bit onPass, Bit onFail) {
  // The bit choice depends on the outcome, so a check can set the bit on a pass and leave it
  // untouched on a failure.
  if (passes) Mark(context, m, onPass);
  else Default(context, m, onFail);
}

// Kind 1 with a positive value.
bool PickOnePositive(SettingsContext *context, const Member &m) {
  return KindIs(context, m, kKindPickOne) && Read(context, m) > 0;
}
// Unlike PickOnePositive, this accepts negative values and refuses only 0.
bool PickOneNotZero(SettingsContext *context, const Member &m) {
  return KindIs(context, m, kKindPickOne) && Read(context, m) != 0;
}

// A paper length or width: not negative on a Numeric node. A positive one
// carries its bit only together with a positive other side.
void CheckPaperSide(SettingsContext *context, const Member &side, const Member &other) {
  const int32_t v = Read(context, side);
  // Any node kind other than Numeric, or a negative side, takes the default with the bit cleared.
  if (!KindIs(context, side, kKindNumeric) || v < 0) return Default(context, side, Bit::kClear);
  // A side of 0 passes without touching the bit. A length of 2970 with a width of 0 keeps its
  // value but clears DM_PAPERLENGTH. With a width of 2100, the bit is set.
  if (v > 0) Mark(context, side, Read(context, other) > 0 ? Bit::kSet : Bit::kClear);
}

// The name counts as empty when its first UTF-16 unit is 0.
bool IsNameEmpty(SettingsContext *context, size_t offset) { return dm::Get16(Devmode(context), offset) == 0; }

}  // namespace

void CfgCheckDmDeviceName(SettingsContext *) {
  // Neither outcome changes anything: the device name is the printer's.
}
// The five header checks default a member only when its item has no node. When a node exists, the
// value is never examined.
void CfgCheckDmSpecVersion(SettingsContext *c) {
  if (!HasNode(c, kSpecVersion.item)) CfgDefaultDmSpecVersion(c);
}
void CfgCheckDmDriverVersion(SettingsContext *c) {
  if (!HasNode(c, kDriverVersion.item)) CfgDefaultDmDriverVersion(c);
}
void CfgCheckDmSize(SettingsContext *c) {
  if (!HasNode(c, kSize.item)) CfgDefaultDmSize(c);
}
void CfgCheckDmDriverExtra(SettingsContext *c) {
  if (!HasNode(c, kDriverExtra.item)) CfgDefaultDmDriverExtra(c);
}
void CfgCheckDmFields(SettingsContext *c) {
  if (!HasNode(c, kFields.item)) CfgDefaultDmFields(c);
}
void CfgCheckDmOrientation(SettingsContext *c) {
  const int32_t v = Read(c, kOrientation);
  // Passes only as 1 or 2 on a PickOne node. On both paths DM_ORIENTATION ends set.
  Check(c, kOrientation, KindIs(c, kOrientation, kKindPickOne) && (v == 1 || v == 2), Bit::kSet, Bit::kSet);
}
void CfgCheckDmPaperSize(SettingsContext *c) {
  const int32_t v = Read(c, kPaperSize);
  // Codes 1 to 118 and anything from 256 up pass. Codes 119 to 255, 0 and negative codes take the
  // default, as does any node that is not PickPage.
  const bool known = (v >= 1 && v <= 118) || v >= 256;
  Check(c, kPaperSize, KindIs(c, kPaperSize, kKindPickPage) && known, Bit::kSet, Bit::kSet);
}
void CfgCheckDmPaperLength(SettingsContext *c) { CheckPaperSide(c, kPaperLength, kPaperWidth); }
void CfgCheckDmPaperWidth(SettingsContext *c) { CheckPaperSide(c, kPaperWidth, kPaperLength); }
void CfgCheckDmScale(SettingsContext *c) {
  // On both paths the bit is left as it was found.
  Check(c, kScale, PickOnePositive(c, kScale) || InRange(c, kScale), Bit::kUntouched, Bit::kUntouched);
}
void CfgCheckDmCopies(SettingsContext *c) {
  // Even a range that starts at 0 refuses 0, because the value must also be positive.
  Check(c, kCopies, InRange(c, kCopies) && Read(c, kCopies) > 0, Bit::kSet, Bit::kSet);
}
void CfgCheckDmDefaultSource(SettingsContext *c) {
  const int32_t v = Read(c, kDefaultSource);
  // Sources 1 to 15, or 256 and above, pass on a PickSlot node.
  const bool known = (v >= 1 && v <= 15) || v >= 256;
  Check(c, kDefaultSource, KindIs(c, kDefaultSource, kKindPickSlot) && known, Bit::kSet, Bit::kSet);
}
void CfgCheckDmPrintQuality(SettingsContext *c) {
  const uint32_t kind = Kind(c, kPrintQuality);
  const int32_t v = Read(c, kPrintQuality);
  // The standard codes (-1 draft to -4 high) pass on either kind, whatever the range.
  const bool standard = (kind == kKindPickOne || kind == kKindNumeric) && v >= -4 && v <= -1;
  // On a Numeric node with a range of 72 to 1200, -3 passes as a standard code, 300 passes by the
  // range, and 0 fails every test and takes the default.
  const bool passes = standard || PickOnePositive(c, kPrintQuality) || InRange(c, kPrintQuality);
  Check(c, kPrintQuality, passes, Bit::kSet, Bit::kSet);
}
void CfgCheckDmColor(SettingsContext *c) {
  // A failed color takes the default without touching its bit, while a pass sets the bit.
  Check(c, kColor, PickOnePositive(c, kColor), Bit::kSet, Bit::kUntouched);
}
void CfgCheckDmDuplex(SettingsContext *c) {
  // A Boolean node is accepted as well as PickOne, but the value must still be positive.
  const bool passes = (KindIs(c, kDuplex, kKindPickOne) || KindIs(c, kDuplex, kKindBoolean)) && Read(c, kDuplex) > 0;
  Check(c, kDuplex, passes, Bit::kSet, Bit::kSet);
}
void CfgCheckDmYResolution(SettingsContext *c) {
  // A failure goes to CfgDefaultDmYResolution, which derives the value from the print quality.
  if (PickOnePositive(c, kYResolution) || InRange(c, kYResolution)) return Mark(c, kYResolution, Bit::kSet);
  CfgDefaultDmYResolution(c);
}
void CfgCheckDmTTOption(SettingsContext *c) {
  Check(c, kTTOption, PickOnePositive(c, kTTOption), Bit::kSet, Bit::kSet);
}
void CfgCheckDmCollate(SettingsContext *c) {
  // When collation is unsupported, dmCollate, its bit and both sort items are cleared whatever the
  // incoming value.
  if (!CfgIsCollateSupported(c)) {
    // What the printer's options allow decides: a printer that cannot sort
    // has the sort switch and type off as well, so the pages, the command
    // interface and the job all say so.
    CfgSetItemValue(c, item::kdmFuncSelectSort, 0);
    CfgSetItemValue(c, item::kdmSortType, 0);
    Write(c, kCollate, 0);
    return Mark(c, kCollate, Bit::kClear);
  }
  // With DM_COLLATE already set, the incoming value stands unchecked.
  if (dm::Get32(Devmode(c), offsetof(DEVMODEW, dmFields)) & DM_COLLATE) return;
  // Otherwise dmCollate follows the sort switch: 1 when kdmFuncSelectSort is nonzero, else 0.
  Write(c, kCollate, CfgGetItemValue(c, item::kdmFuncSelectSort) ? 1 : 0);
  Mark(c, kCollate, Bit::kSet);
}
void CfgCheckDmFormName(SettingsContext *c) {
  // The offset and width are 0 because Mark uses only the bit.
  static const Member kFormName{item::dmFormName, 0, 0, DM_FORMNAME, ConstantSlot::DefaultFormName};
  // Passes when the item has a node and the name is not empty.
  if (HasNode(c, item::dmFormName) && !IsNameEmpty(c, offsetof(DEVMODEW, dmFormName)))
    return Mark(c, kFormName, Bit::kSet);
  CfgDefaultDmFormName(c);
}
void CfgCheckDmICMMethod(SettingsContext *c) {
  Check(c, kICMMethod, PickOneNotZero(c, kICMMethod), Bit::kSet, Bit::kUntouched);
}
void CfgCheckDmICMIntent(SettingsContext *c) {
  Check(c, kICMIntent, PickOneNotZero(c, kICMIntent), Bit::kSet, Bit::kUntouched);
}
void CfgCheckDmMediaType(SettingsContext *c) {
  Check(c, kMediaType, PickOneNotZero(c, kMediaType), Bit::kUntouched, Bit::kUntouched);
}
void CfgCheckDmDitherType(SettingsContext *c) {
  Check(c, kDitherType, PickOneNotZero(c, kDitherType), Bit::kSet, Bit::kUntouched);
}

void CfgDefaultDmSpecVersion(SettingsContext *c) { Default(c, kSpecVersion, Bit::kUntouched); }
void CfgDefaultDmDriverVersion(SettingsContext *c) { Default(c, kDriverVersion, Bit::kUntouched); }
// Size and DriverExtra only write the fixed sizes and never touch dmFields.
void CfgDefaultDmSize(SettingsContext *c) { Write(c, kSize, kFixedSize); }
void CfgDefaultDmDriverExtra(SettingsContext *c) { Write(c, kDriverExtra, kFixedDriverExtra); }
void CfgDefaultDmFields(SettingsContext *c) { Default(c, kFields, Bit::kUntouched); }
void CfgDefaultDmOrientation(SettingsContext *c) { Default(c, kOrientation, Bit::kSet); }
void CfgDefaultDmPaperSize(SettingsContext *c) { Default(c, kPaperSize, Bit::kSet); }
// A defaulted paper side has its bit cleared, just as CheckPaperSide clears it on failure.
void CfgDefaultDmPaperLength(SettingsContext *c) { Default(c, kPaperLength, Bit::kClear); }
void CfgDefaultDmPaperWidth(SettingsContext *c) { Default(c, kPaperWidth, Bit::kClear); }
void CfgDefaultDmScale(SettingsContext *c) { Default(c, kScale, Bit::kUntouched); }
void CfgDefaultDmCopies(SettingsContext *c) { Default(c, kCopies, Bit::kSet); }
void CfgDefaultDmDefaultSource(SettingsContext *c) { Default(c, kDefaultSource, Bit::kSet); }
void CfgDefaultDmPrintQuality(SettingsContext *c) { Default(c, kPrintQuality, Bit::kSet); }
void CfgDefaultDmColor(SettingsContext *c) { Default(c, kColor, Bit::kUntouched); }
void CfgDefaultDmDuplex(SettingsContext *c) { Default(c, kDuplex, Bit::kSet); }
void CfgDefaultDmYResolution(SettingsContext *c) {
  // Without a print-quality node, the y resolution takes its own constant.
  if (!HasNode(c, kPrintQuality.item)) return Default(c, kYResolution, Bit::kUntouched);
  // Checking first means a failing print quality is defaulted before it is copied.
  CfgCheckDmPrintQuality(c);
  // The copy keeps 16 bits, so a standard code such as -2 is copied as it is. The DM_YRESOLUTION
  // bit is not changed here.
  Write(c, kYResolution, static_cast<uint16_t>(Read(c, kPrintQuality)));
}
void CfgDefaultDmTTOption(SettingsContext *c) { Default(c, kTTOption, Bit::kSet); }
void CfgDefaultDmFormName(SettingsContext *c) {
  const char16_t *name = CfgGetConstantText(c, ConstantSlot::DefaultFormName);
  // A null constant text leaves both the member and its bit untouched.
  if (!name) return;
  // Bounded by the member, always terminated.
  uint8_t *dm = Devmode(c);
  const size_t at = offsetof(DEVMODEW, dmFormName), width = CCHFORMNAME;
  size_t n = 0;
  // Copies at most CCHFORMNAME - 1 units. A 40-unit name in a 32-unit member keeps 31 units and a
  // terminator.
  for (; n + 1 < width && name[n]; ++n) dm::Put16(dm, at + 2 * n, static_cast<uint16_t>(name[n]));
  // The rest of the member is zero-filled, so no units of an earlier name remain.
  for (; n < width; ++n) dm::Put16(dm, at + 2 * n, 0);
  // The default form name clears DM_FORMNAME instead of setting it.
  dm::Put32(dm, offsetof(DEVMODEW, dmFields), dm::Get32(dm, offsetof(DEVMODEW, dmFields)) & ~DM_FORMNAME);
}
void CfgDefaultDmICMMethod(SettingsContext *c) { Default(c, kICMMethod, Bit::kUntouched); }
void CfgDefaultDmICMIntent(SettingsContext *c) { Default(c, kICMIntent, Bit::kUntouched); }
void CfgDefaultDmMediaType(SettingsContext *c) { Default(c, kMediaType, Bit::kUntouched); }
void CfgDefaultDmDitherType(SettingsContext *c) { Default(c, kDitherType, Bit::kUntouched); }

// Runs each check once, in table order, on the context buffer. A check that defaults a member
// changes what the later checks read.
void CfgValidatePublicMembers(SettingsContext *context) {
  if (!Devmode(context)) return;
  using Step = void (*)(SettingsContext *);
  static constexpr Step kSteps[] = {
      CfgCheckDmDeviceName,  CfgCheckDmSpecVersion, CfgCheckDmDriverVersion, CfgCheckDmSize,
      CfgCheckDmDriverExtra, CfgCheckDmFields,      CfgCheckDmOrientation,   CfgCheckDmPaperSize,
      CfgCheckDmPaperLength, CfgCheckDmPaperWidth,  CfgCheckDmScale,         CfgCheckDmCopies,
      CfgCheckDmDefaultSource, CfgCheckDmPrintQuality, CfgCheckDmColor,      CfgCheckDmDuplex,
      CfgCheckDmYResolution, CfgCheckDmTTOption,    CfgCheckDmCollate,       CfgCheckDmFormName,
      CfgCheckDmICMMethod,   CfgCheckDmICMIntent,   CfgCheckDmMediaType,     CfgCheckDmDitherType,
  };
  for (Step step : kSteps) step(context);
}

// Only kind 1 validates, and it works on the context buffer, not on the pointer argument.
// CfgRefreshPrivateState passes kind 1.
void CfgApplyPublicDefaults(uint8_t *, int kind, SettingsContext *context) {
  if (kind == 1) CfgValidatePublicMembers(context);
}

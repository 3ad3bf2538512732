// The UI's builds of shared item operations and its small getters. Where the
// UI build behaves as the settings library's operation, it calls it.
#include "ui_item_operations.hpp"

#include "core/description/availability.hpp"
#include "core/description/capability_lists.hpp"
#include "core/devmode_fields.hpp"
#include "core/hooks.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/system_services.hpp"
#include "core/user_lists.hpp"
#include "plat/locale.h"
#include "plat/spooler.h"

namespace item = melv::item;

namespace {

// The help file of the driver record the context was opened with, else of
// the printer's: its file part, null when there is none.
template <typename Use>
auto WithHelpFileName(SettingsContext *context, Use use) {
  // The driver record copied into the context's work state is used first, and the spooler is asked
  // only when there is none. Only the record fetched here is freed after the callback, so the copy
  // the context owns is never released.
  const DRIVER_INFO_3W *driver = context && context->work ? context->work->context.driverInfoCopy : nullptr;
  DRIVER_INFO_3W *fetched = nullptr;
  if (!driver && context) driver = fetched = static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(context->printer, 3));
  // An empty help-file string counts as none, so callers fall back to the default language just as
  // they do when the field is null.
  const char16_t *help = driver && driver->pHelpFile && driver->pHelpFile[0] ? driver->pHelpFile : nullptr;
  // The help pointer points into the driver record, so the callback runs and its answer is taken
  // before the fetched record is freed.
  const auto answer = use(help);
  CfgFree(fetched);
  return answer;
}

// These follow the Windows LANGID layout: the low ten bits hold the primary language and the bits
// above them the sub-language.
constexpr uint32_t kLanguageBits = 0x3FF;
constexpr uint32_t kSubLanguageShift = 10;

}  // namespace

uint32_t UisGetHelpFileLanguageIndex(SettingsContext *context) {
  return WithHelpFileName(context, [&](const char16_t *help) {
    return help ? CfgLanguageFromFileName(help, context) : kDefaultLanguageIndex;
  });
}

const char16_t *UisGetHelpFileLanguageCode(SettingsContext *context) {
  return WithHelpFileName(context, [&](const char16_t *help) {
    return help ? CfgLanguageCodeFromFileName(help, context) : CfgLanguageCodeOfIndex(kDefaultLanguageIndex);
  });
}

const char16_t *UisGetPrinterDataHelpLanguageCode(HANDLE printer) {
  SettingsContext probe{};
  probe.printer = printer;
  return CfgGetHelpFileLanguageCode(&probe);
}

uint32_t UisGetUserLanguageIndex() {
  // Only the low 16 bits of the LCID, the LANGID, are used. For example, 0x0C0A gives primary 0x0A
  // and sub-language 3.
  const uint32_t locale = GetUserDefaultLCID() & 0xFFFF;
  const uint32_t primary = locale & kLanguageBits;
  const uint32_t sub = locale >> kSubLanguageShift;
  // Rows are scanned in table order up to the end marker. The first row with the same primary
  // language wins. A locale with sub-language 0 matches any row of that primary language, while a
  // non-zero sub-language must equal the row's.
  for (const LanguageRow *row = CfgGetLanguageTable(); row && row->index != kLanguageEnd; ++row) {
    if (row->primary != primary) continue;
    if (sub != 0 && row->sublanguage != sub) continue;
    return row->index;
  }
  return kUisNoLanguage;
}

uint32_t UisGetPrimaryLanguageId(uint32_t index) {
  // Indices above 0xFF return 0 before the narrowing cast, so 0x101, for example, cannot wrap
  // around to index 1.
  return index > 0xFF ? 0 : CfgGetLangIdByIndex(static_cast<uint8_t>(index), nullptr);
}

int UisCheckListItemChoice(ItemDescriptor *descriptor, uint16_t id, uint32_t value, SettingsContext *context) {
  return RulCheckValueOnNode(descriptor, id, value, context);
}

uint32_t UisRemapNupType(uint32_t type, uint32_t *flag) {
  // Type 3 sets the flag to 2 and every other type sets it to 1; the kind itself comes from the
  // library's layout mapping.
  if (flag) *flag = type == 3 ? 2 : 1;
  return RulNupKindOfLayout(type);
}

void UisApplyUserMacroFile(SettingsContext *context) { CfgApplyUserQualityFileAs(context, CoreVariant::Ui); }

int UisUpdateCustomSizeTray(SettingsContext *context, uint32_t paper, int mode) {
  // Only user-defined paper codes have a custom-size slot. Any other paper, or a null context,
  // returns 0 whatever the mode.
  if (!context || !RulIsUserDefinedPaperCode(static_cast<int32_t>(paper))) return 0;
  // The table is loaded before the paper is mapped to a slot and that slot is refilled, so the
  // tray read below comes from the refreshed slot.
  CfgLoadFreeSizeTable(context);
  const int slot = CfgPaperToFreeSizeSlot(paper, context);
  CfgFillFreeSizeSlot(context, paper, slot);
  const FreeSizeSlot *s = CfgGetFreeSizeSlot(context, slot);
  // A slot the library cannot return gives tray 0.
  const int tray = s ? s->tray : 0;
  if (mode == 0) return tray;
  // Modes other than 0 and 1 return 0, after the slot has already been refreshed.
  if (mode != 1) return 0;
  // The tray passes through int64, so a negative tray is sign-extended into the 64-bit item value
  // rather than zero-extended.
  CfgSetItemValue(context, item::dmDefaultSource, static_cast<uint64_t>(static_cast<int64_t>(tray)));
  return 1;
}

int UisApplyFreeSizeTray(SettingsContext *context, uint32_t paper, int mode) {
  return UisUpdateCustomSizeTray(context, paper, mode);
}

const ItemDescriptor *UisTemplateDescriptor(uint16_t id) {
  int count = 0;
  const ItemDescriptor *rows = CfgGetItemTemplates(&count);
  // This is a linear search; when an id appears twice, the first template row wins.
  for (int i = 0; rows && i < count; ++i)
    if (rows[i].id == id) return &rows[i];
  return nullptr;
}

int UisIsColorOutput(uint32_t flags, const DEVMODEW *devmode) {
  // The descriptor comes from the templates rather than from a context, so it can read a device
  // mode that has no context.
  const ItemDescriptor *colour = UisTemplateDescriptor(item::kdmMachineTypeColor);
  if (!devmode || !colour) return 0;
  auto *bytes = reinterpret_cast<uint8_t *>(const_cast<DEVMODEW *>(devmode));
  // The descriptor locates the colour-machine item inside the device mode's raw bytes; a zero
  // value means no colour, whatever dmColor says.
  if (CfgReadBufferItemValue(bytes, colour) == 0) return 0;
  // Flags bit 0 makes a monochrome dmColor count as non-colour even on a colour machine.
  if ((flags & 1) && devmode->dmColor == DMCOLOR_MONOCHROME) return 0;
  return 1;
}

// Bit positions outside 0-7 give 0. For example, value 0x1A4 with n 2 gives 0xA4 >> 2 = 0x29,
// whose low bit is 1.
int UisBit(uint32_t value, int n) { return n < 0 || n > 7 ? 0 : static_cast<int>((value & 0xFF) >> n & 1); }

int UisListResolutions(SettingsContext *context, int32_t *pairs) {
  // The caller sized the output from the count asked before: the fill is
  // held to that count, never more.
  const int count = RulListResolutionPairs(context, nullptr, 0, 0);
  // With no output buffer, or when no pair is offered, the first query's count is returned
  // unchanged, so zero or a negative result passes straight through.
  if (!pairs || count <= 0) return count;
  // The second query is capped at the counted number of pairs.
  return RulListResolutionPairs(context, pairs, static_cast<uint32_t>(count), 0);
}

int UisHasAllowedValue(SettingsContext *context, uint16_t id) {
  uint32_t count = 0;
  // Only the count is wanted here: capacity 0 and no buffer, with disabled entries left out (last
  // argument 1).
  ApiGetCommandAllowedValues(context, id, 0, nullptr, &count, 1);
  return count > 0 ? 1 : 0;
}

int UisListOfferedValues(SettingsContext *context, uint16_t id, uint32_t capacity, uint32_t *values, uint32_t *count,
                         int skipDisabled) {
  uint32_t n = 0;
  const int answer = ApiGetCommandAllowedValues(context, id, capacity, values, &n, skipDisabled);
  if (count) *count = n;
  // The result needs both an answer of 1 and a non-zero count; *count is written even when the
  // query answers otherwise.
  return answer == 1 && n > 0 ? 1 : 0;
}

// Both handlers return 0 for any argument and touch nothing.
int UisIgnoreItemEvent(SettingsContext *, uintptr_t) { return 0; }
int UisIgnoreDevmodeEvent(SettingsContext *, uintptr_t) { return 0; }

uint8_t *UisGetSettingsBuffer(SettingsContext *context) { return context ? context->buffer : nullptr; }

const ModelDatabase *UisGetModelDatabase() { return CfgGetModelDatabase(); }

// The slot count is fixed and does not depend on the context.
int UisGetFreeSizeMax(SettingsContext *) { return kUisFreeSizeSlots; }

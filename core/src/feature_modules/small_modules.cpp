// The small feature modules: presets (the preset list of the per-printer
// ini), stamps (command 327) and font substitution (event 3), with the
// callbacks of the rows that claim nothing.
#include "core/dialog_ids.hpp"
#include "core/dialog_types.hpp"
#include "core/feature_module_table.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "plat/format.h"
#include "wide_text.hpp"

namespace item = melv::item;

namespace {

constexpr uint64_t kCallSourceApplication = 0;       // KDMCALLSRC_APPL

// The per-printer ini for the printer and driver records the context was
// opened with.
const char16_t *CachedPrinterIni(SettingsContext *context) {
  const ContextState *state = context && context->work ? &context->work->context : nullptr;
  return CfgGetPrinterIniPathFor(context, state ? state->printerInfoCopy : nullptr,
                                 state ? state->driverInfoCopy : nullptr);
}

}  // namespace

uint32_t RulModuleClaimsNothing(SettingsContext *, uint16_t, void *) { return 0; }
uint32_t RulModuleAnswersNothing(SettingsContext *, uint32_t, void *, void *) { return 0; }

// --- Module 1, presets ---

namespace {

// Appends "key=value" and its NUL at lines[n] → the next n.
size_t AppendLine(char16_t *lines, size_t n, const char16_t *key, const char16_t *value) {
  for (; *key; ++key) lines[n++] = *key;
  lines[n++] = u'=';
  for (; value && *value; ++value) lines[n++] = *value;
  lines[n++] = 0;
  return n;
}

}  // namespace

// The entry's three keys and the new count go in one write of the section:
// the list is rewritten once per entry, not once per key.
void RulAppendPresetListEntry(SettingsContext *context, const char16_t *file, const char16_t *name,
                              const char16_t *comment) {
  if (!context) return;
  const char16_t *ini = CachedPrinterIni(context);
  const char16_t *section = CfgGetPrinterSection(context);
  if (!ini || !*ini || !section) return;
  const auto n = static_cast<int>(CfgIniReadInt(section, u"Count", 0, ini));
  using melv::core::TextLength;
  const size_t room = 4 * (kListKeyChars + 2) + 16 + TextLength(file) + TextLength(name) + TextLength(comment) + 1;
  auto *lines = static_cast<char16_t *>(CfgAlloc(room * sizeof(char16_t)));
  if (!lines) return;
  const char16_t *values[3] = {file, name, comment};
  size_t at = 0;
  char16_t key[kListKeyChars];
  for (int kind = 0; kind < 3; ++kind) {
    CfgFormatPresetKey(key, n, kind);
    at = AppendLine(lines, at, key, values[kind]);
  }
  char16_t count[16];
  wsprintfW(count, u"%d", n + 1);
  at = AppendLine(lines, at, u"Count", count);
  lines[at] = 0;
  CfgIniMergeSection(section, lines, ini);
  CfgFree(lines);
  CfgPresetImageCache(context, nullptr, kPresetImageFree);
}

void RulClearPresetList(SettingsContext *context) {
  if (!context) return;
  const char16_t *ini = CfgGetPrinterIniPath(context);
  const char16_t *section = CfgGetPrinterSection(context);
  if (ini && *ini && section) CfgIniWriteString(section, u"Count", u"0", ini);
  CfgPresetImageCache(context, nullptr, kPresetImageFree);
}

int RulIsMaskedTextItem(uint16_t id) {
  return id == item::kdmCopyProtectChar || id == item::wdmAuthenticationUserName ? 1 : 0;
}

// --- Module 2, stamps ---

uint32_t RulStampsOnCommand(SettingsContext *context, uint16_t command, void *) {
  if (command != kCommandStoreStamp) return 0;
  const uint32_t n = CfgGetItemOption(context, item::kdmWmID);
  const int count = CfgGetStampCount(context);
  if (CfgGetItemValue(context, item::kdmFuncSelectWaterMark) && count > 0 && n < static_cast<uint32_t>(count))
    CfgSaveStamp(context, static_cast<int>(n));
  return 1;
}

// --- Module 7, font substitution ---

uint32_t RulFontSubstitutionOnEvent(SettingsContext *context, uint32_t event, void *argument, void *) {
  if (event != kEventControlState || !argument) return 0;
  auto *arg = static_cast<uint64_t *>(argument);
  auto *control = reinterpret_cast<ControlDescriptor *>(static_cast<uintptr_t>(arg[0]));
  if (!control || control->id != ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT) return 0;
  const auto *page = reinterpret_cast<const PageDescriptor *>(static_cast<uintptr_t>(arg[1]));
  if (CfgGetItemValue(context, item::kdmCallSrc) == kCallSourceApplication ||
      (page && page->id == PageId::MVX_IDD_DIALOG_USER_TTF)) {
    control->state = static_cast<uint16_t>((control->state & ~kControlDisableMask) | (1u << 2));
    arg[2] = 1;
  }
  return 1;
}

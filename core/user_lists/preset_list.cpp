// The preset list of the per-printer ini: its entries appended and the
// list cleared.
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "core/wide_text.hpp"
#include "plat/format.h"

namespace {

// The per-printer ini for the printer and driver records the context was
// opened with.
const char16_t *CachedPrinterIni(SettingsContext *context) {
  const ContextState *state = context && context->work ? &context->work->context : nullptr;
  return CfgGetPrinterIniPathFor(context, state ? state->printerInfoCopy : nullptr,
                                 state ? state->driverInfoCopy : nullptr);
}

// Appends "key=value" and its NUL at lines[n] → the next n.
size_t AppendKeyLine(char16_t *lines, size_t n, const char16_t *key, const char16_t *value) {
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
    at = AppendKeyLine(lines, at, key, values[kind]);
  }
  char16_t count[16];
  wsprintfW(count, u"%d", n + 1);
  at = AppendKeyLine(lines, at, u"Count", count);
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

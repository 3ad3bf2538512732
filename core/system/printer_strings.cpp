// Printer and driver strings of a context.
#include "core/printer_strings.hpp"

#include <cstring>

#include "core/wide_text.hpp"

#include "core/ini_files.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "plat/version.h"

using melv::core::CopyCut;
using melv::core::JoinText;
using melv::core::StartsWith;
using melv::core::TextLength;

namespace {

// Names of this form are two backslashes, "CSR|", a server, a backslash and a queue;
// CfgBuildCsrConnectionName rewrites only names that start with it.
constexpr const char16_t *kCsrPrefix = u"\\\\CSR|";

// A DsSpooler text value of at most 260 bytes, ended within the buffer.
bool ReadDsSpoolerText(HANDLE printer, const char16_t *value, char16_t (&text)[131]) {
  // Zeroed first so that a short or failed read still leaves a terminated buffer.
  std::memset(text, 0, sizeof text);
  DWORD type = 0;
  DWORD needed = 0;
  // 260 bytes is 130 UTF-16 units. Any nonzero return, such as a value larger than the buffer,
  // counts as no text.
  if (GetPrinterDataExW(printer, u"DsSpooler", value, &type, reinterpret_cast<BYTE *>(text), 260, &needed) != 0)
    return false;
  // The last unit is forced to zero so that a value filling all 260 bytes still ends inside the
  // array.
  text[130] = 0;
  // An empty value is treated like a missing one.
  return text[0] != 0;
}

// "\\" + server + "\" + printer into name when it fits (lengths + 3 below
// the size); otherwise name stays as it was.
void WriteServerName(char16_t *name, int size, const char16_t *server, const char16_t *printer) {
  const size_t s = TextLength(server);
  const size_t p = TextLength(printer);
  // Example: server "S1" and printer "P" need 2 + 1 + 3 = 6 units plus the terminator, so size
  // must be at least 7.
  if (size <= 0 || s + p + 3 >= static_cast<size_t>(size)) return;
  JoinText(name, static_cast<size_t>(size), {u"\\\\", server, u"\\", printer});
}

// Null when there is no context or no work area; the public getters then return null.
ContextState *State(SettingsContext *context) { return context && context->work ? &context->work->context : nullptr; }

// Fills the work area's printer facts from the given record, the context's
// copy or the spooler, while the name is still empty.
void FillPrinterFacts(SettingsContext *context, const PRINTER_INFO_2W *info, const char16_t *name) {
  // A name that is already filled is the cached answer, so nothing is fetched again.
  if (name[0]) return;
  const ContextState *state = State(context);
  // Without a caller record, the context's stored copy is preferred over a spooler query.
  if (!info) info = state->printerInfoCopy;
  if (info) {
    CfgCachePrinterFacts(info, context);
  } else if (auto *fetched = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(context->printer, 2))) {
    CfgCachePrinterFacts(fetched, context);
    // The fetched level-2 record is freed here, after CfgCachePrinterFacts has used it.
    CfgFree(fetched);
  }
}

}  // namespace

void CfgRebuildServerPrinterName(HANDLE printer, char16_t *name, int size) {
  // Only names that already start with two backslashes are rebuilt, and only when the major system
  // version is above 5. Otherwise name is left untouched.
  if (!name || size <= 0 || name[0] != u'\\' || name[1] != u'\\' || !CfgIsVistaOrLater()) return;
  char16_t server[131];
  char16_t printerName[131];
  // Both DsSpooler values must be present and non-empty, or name keeps its old text.
  if (!ReadDsSpoolerText(printer, u"shortServerName", server) ||
      !ReadDsSpoolerText(printer, u"printerName", printerName))
    return;
  WriteServerName(name, size, server, printerName);
}

const char16_t *CfgGetPrinterNameFrom(SettingsContext *context, const PRINTER_INFO_2W *info) {
  ContextState *state = State(context);
  if (!state) return nullptr;
  // The name buffer may still be empty after this if no record could be had.
  FillPrinterFacts(context, info, state->printerName);
  return state->printerName;
}

const char16_t *CfgGetPrinterName(SettingsContext *context) { return CfgGetPrinterNameFrom(context, nullptr); }
// The ini section of a printer is its name.
const char16_t *CfgGetPrinterSection(SettingsContext *context) { return CfgGetPrinterName(context); }
const char16_t *CfgGetPrinterSectionName(SettingsContext *context) { return CfgGetPrinterName(context); }

const char16_t *CfgGetPrinterNamePlain(SettingsContext *context) {
  ContextState *state = State(context);
  if (!state) return nullptr;
  // Filled from the same facts as the printer name, but read from printerNameUnchanged.
  FillPrinterFacts(context, nullptr, state->printerNameUnchanged);
  return state->printerNameUnchanged;
}

char16_t *CfgBuildCsrConnectionName(HANDLE printer, char16_t *dst, int size, const PRINTER_INFO_2W *info) {
  // A record is fetched only when the caller gives none, and only that fetched record is freed.
  PRINTER_INFO_2W *fetched = info ? nullptr : static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  const PRINTER_INFO_2W *record = info ? info : fetched;
  // Returns null without touching dst when there is no record, the record has no name, or dst is
  // unusable.
  if (!record || !record->pPrinterName || !dst || size <= 0) {
    CfgFree(fetched);
    return nullptr;
  }
  const char16_t *name = record->pPrinterName;
  const size_t prefix = TextLength(kCsrPrefix);
  // Anything other than a CSR name on a major version above 5 leaves dst as it was, yet dst is
  // still returned.
  if (CfgIsVistaOrLater() && record->pServerName && StartsWith(name, kCsrPrefix)) {
    char16_t server[131] = {};
    size_t n = 0;
    // Copies the server part after the prefix, up to the next backslash and at most 130 units.
    // Example: \\CSR|srv\q gives "srv", and the queue part is replaced by the DsSpooler
    // printerName value.
    for (const char16_t *p = name + prefix; *p && *p != u'\\' && n + 1 < 131; ++p) server[n++] = *p;
    char16_t printerName[131];
    if (n > 0 && ReadDsSpoolerText(printer, u"printerName", printerName))
      WriteServerName(dst, size, server, printerName);
  }
  CfgFree(fetched);
  return dst;
}

const char16_t *CfgGetPrinterConnectionName(SettingsContext *context) {
  ContextState *state = State(context);
  if (!state) return nullptr;
  char16_t *connection = context->work->paths.connectionName;
  // A non-empty connection name is the cached answer from an earlier call.
  if (connection[0]) return connection;
  // On failure the empty buffer is returned, so callers get an empty string rather than null.
  if (!CfgBuildCsrConnectionName(context->printer, connection, kConnectionNameChars, state->printerInfoCopy))
    return connection;
  // A non-CSR printer leaves the buffer empty. The plain printer name is returned instead, and the
  // build is tried again on the next call.
  return connection[0] ? connection : CfgGetPrinterNamePlain(context);
}

char16_t *CfgGetPrinterConnectionNameInto(HANDLE printer, char16_t *dst, int size, const PRINTER_INFO_2W *info) {
  if (!info || !dst || size <= 0) return nullptr;
  // Cleared first because the build leaves dst untouched for names it does not rewrite, and the
  // test below relies on an empty result.
  dst[0] = 0;
  CfgBuildCsrConnectionName(printer, dst, size, info);
  // Falls back to the record's own printer name, copied with CopyCut into size units.
  if (!dst[0]) CopyCut(dst, static_cast<size_t>(size), info->pPrinterName);
  return dst;
}

const char16_t *CfgGetDriverName(SettingsContext *context) {
  ContextState *state = State(context);
  if (!state) return nullptr;
  FillPrinterFacts(context, nullptr, state->driverName);
  // When no fact gave a driver name, the constant text of the DriverNameFallback slot is stored,
  // so later calls find it cached.
  if (!state->driverName[0]) CopyCut(state->driverName, kDriverNameChars, CfgGetConstantText(context, ConstantSlot::DriverNameFallback));
  return state->driverName;
}

const char16_t *CfgReadModelName(SettingsContext *context) {
  if (!State(context)) return nullptr;
  char16_t *model = context->work->paths.modelName;
  // Cleared on every call, so a failed read never returns a stale model.
  model[0] = 0;
  const char16_t *ini = CfgGetDriverIniPath(context);
  // Reads key Models, with an empty default, from the section named after the driver in the driver
  // ini.
  if (ini && ini[0]) CfgIniReadString(CfgGetDriverName(context), u"Models", u"", model, kModelNameChars, ini);
  // An empty result, including one caused by a missing ini, is reported as null.
  return model[0] ? model : nullptr;
}

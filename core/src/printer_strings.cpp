// Printer and driver strings of a context, the driver folder, and the
// language code of the printer's help file.
#include "core/printer_strings.hpp"

#include <cstring>

#include "wide_text.hpp"

#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/pending.hpp"
#include "core/system_services.hpp"
#include "plat/version.h"

using melv::core::CopyCut;
using melv::core::TextLength;

namespace {

// A DsSpooler text value of at most 260 bytes, ended within the buffer.
bool ReadDsSpoolerText(HANDLE printer, const char16_t *value, char16_t (&text)[131]) {
  // Zeroing first and passing only 260 bytes (130 characters) leaves text[130] untouched by the
  // call. A nonzero status counts as failure, and so does empty text.
  std::memset(text, 0, sizeof text);
  DWORD type = 0;
  DWORD needed = 0;
  if (GetPrinterDataExW(printer, u"DsSpooler", value, &type, reinterpret_cast<BYTE *>(text), 260, &needed) != 0)
    return false;
  text[130] = 0;
  return text[0] != 0;
}

// Lowers ASCII only: 'A' (65) becomes 'a' (97), and every other character passes unchanged.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

constexpr const char16_t *kDefaultLanguageCode = u"us";

}  // namespace

// Rewrites a name that starts with two backslashes as two backslashes, the short server name, a
// backslash and the printer name, all from the DsSpooler data. On any failed check the name is
// left as it was.
void CfgRebuildServerPrinterName(HANDLE printer, char16_t *name, int size) {
  if (!name || size <= 0 || name[0] != u'\\' || name[1] != u'\\' || !CfgIsVistaOrLater()) return;
  char16_t server[131];
  char16_t printerName[131];
  if (!ReadDsSpoolerText(printer, u"shortServerName", server) ||
      !ReadDsSpoolerText(printer, u"printerName", printerName))
    return;
  const size_t s = TextLength(server);
  const size_t p = TextLength(printerName);
  // The result takes s + p + 3 characters plus a terminator, so size must be at least s + p + 4.
  // With s = 4 and p = 5, size 13 fits and size 12 is rejected.
  if (s + p + 3 >= static_cast<size_t>(size)) return;
  char16_t *out = name;
  *out++ = u'\\';
  *out++ = u'\\';
  std::memcpy(out, server, s * sizeof(char16_t));
  out += s;
  *out++ = u'\\';
  std::memcpy(out, printerName, p * sizeof(char16_t));
  out[p] = 0;
}

// dst must hold kPathChars characters and receives the driver file's folder with its trailing
// backslash, so C:\d\drv.dll gives C:\d\. A driver passed in by the caller is never freed; only
// info fetched here goes to CfgFree.
char16_t *CfgGetDriverDirectoryIntoFrom(HANDLE printer, char16_t *dst, const DRIVER_INFO_3W *driver) {
  if (!dst) return dst;
  dst[0] = 0;
  DRIVER_INFO_3W *fetched = nullptr;
  if (!driver) driver = fetched = static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(printer, 3));
  if (driver && driver->pDriverPath) {
    const char16_t *path = driver->pDriverPath;
    size_t cut = 0;
    for (size_t i = 0; path[i]; ++i) {
      if (path[i] == u'\\') cut = i + 1;
    }
    // A path with no backslash, or a folder too long for dst, leaves dst empty.
    if (cut > 0 && cut < static_cast<size_t>(kPathChars)) {
      std::memcpy(dst, path, cut * sizeof(char16_t));
      dst[cut] = 0;
    }
  } else {
    // With no driver path, the folder is the system folder plus a fixed spooler suffix. The check
    // keeps the suffix and its terminator within kPathChars, since sizeof kFallback counts the
    // terminator.
    const UINT n = GetSystemDirectoryW(dst, kPathChars);
    static constexpr char16_t kFallback[] = u"\\spool\\drivers\\w32x86\\2\\";
    if (n == 0 || n + TextLength(kFallback) >= static_cast<size_t>(kPathChars)) {
      dst[0] = 0;
    } else {
      std::memcpy(dst + n, kFallback, sizeof kFallback);
    }
  }
  CfgFree(fetched);
  return dst;
}

char16_t *CfgGetDriverDirectoryInto(HANDLE printer, char16_t *dst) {
  return CfgGetDriverDirectoryIntoFrom(printer, dst, nullptr);
}

// Joins the driver folder and name, copying n + 1 characters so the terminator comes along. If the
// folder is empty or the joined text needs kPathChars characters or more, dst is returned
// untouched, not even emptied.
char16_t *CfgBuildDriverDirPathFrom(char16_t *dst, int size, const char16_t *name, HANDLE printer,
                                    const DRIVER_INFO_3W *driver) {
  (void)size;  // callers pass kPathChars buffers
  if (!dst || !name) return dst;
  char16_t folder[kPathChars];
  CfgGetDriverDirectoryIntoFrom(printer, folder, driver);
  const size_t f = TextLength(folder);
  const size_t n = TextLength(name);
  if (f == 0 || f + n >= static_cast<size_t>(kPathChars)) return dst;
  std::memcpy(dst, folder, f * sizeof(char16_t));
  std::memcpy(dst + f, name, (n + 1) * sizeof(char16_t));
  return dst;
}

char16_t *CfgBuildDriverDirPath(char16_t *dst, int size, const char16_t *name, HANDLE printer) {
  return CfgBuildDriverDirPathFrom(dst, size, name, printer, nullptr);
}

// On first use, fills the context's cached driver name from its stored printer-info copy or from
// freshly fetched level 2 info. If that is still empty, it falls back to constant text slot 49.
// The pointer returned points into the context's own state.
const char16_t *CfgGetDriverName(SettingsContext *context) {
  if (!context || !context->work) return nullptr;
  ContextState &state = context->work->context;
  if (!state.driverName[0]) {
    if (state.printerInfoCopy) {
      CfgCachePrinterFacts(state.printerInfoCopy, context);
    } else if (auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(context->printer, 2))) {
      CfgCachePrinterFacts(info, context);
      CfgFree(info);
    }
  }
  if (!state.driverName[0]) CopyCut(state.driverName, kDriverNameChars, CfgGetConstantText(context, 49));
  return state.driverName;
}

// Accepts exactly two characters and compares them case-insensitively with the first two of each
// table code. It returns the table's own string rather than the caller's buffer, so "EN" yields
// the row's code. Any other input gives "us".
const char16_t *CfgCanonicalLanguageCode(const char16_t *code) {
  if (!code || !code[0] || !code[1]) return kDefaultLanguageCode;
  for (const LanguageRow *row = CfgGetLanguageTable(); row->index != kLanguageEnd; ++row) {
    if (row->code && Lower(row->code[0]) == Lower(code[0]) && Lower(row->code[1]) == Lower(code[1]) &&
        code[2] == 0)
      return row->code;
  }
  return kDefaultLanguageCode;
}

// The two characters just before the extension of the file part.
const char16_t *CfgLanguageCodeFromFileName(const char16_t *fileName, SettingsContext *context) {
  (void)context;
  // Only backslashes split the path. For C:\help\drvEN.chm the file part is drvEN.chm, the last
  // dot comes before chm, and EN is canonicalised. x.hlp has fewer than two characters before its
  // dot and gives "us".
  if (!fileName) return kDefaultLanguageCode;
  const char16_t *file = fileName;
  for (const char16_t *p = fileName; *p; ++p) {
    if (*p == u'\\') file = p + 1;
  }
  const char16_t *dot = nullptr;
  for (const char16_t *p = file; *p; ++p) {
    if (*p == u'.') dot = p;
  }
  if (!dot || dot - file < 2) return kDefaultLanguageCode;
  const char16_t code[3] = {dot[-2], dot[-1], 0};
  return CfgCanonicalLanguageCode(code);
}

// The help-file name is read into a text buffer of 1025 characters, the
// size every caller of the help-file reader passes.
const char16_t *CfgGetHelpFileLanguageCode(SettingsContext *context) {
  char16_t text[1025] = {};
  // Passes 2050 bytes less one character, which is 2048. A failed read gives "us".
  if (!PerGetHelpFileName(text, sizeof text - sizeof(char16_t), context)) return kDefaultLanguageCode;
  return CfgLanguageCodeFromFileName(text, context);
}

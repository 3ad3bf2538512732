// The local side of the remote-configuration sync: the printer folder that
// receives a full sync's copies, the marker ini in it, the 4-byte printer
// data of the markers, and the local file a server path may name.
#include "core/data_folders.hpp"
#include "core/file_names.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "plat/format.h"
#include "plat/text.h"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/setup/remote_config_session.hpp"
#include "ui64/setup/remote_config_sync.hpp"

using melv::ui::JoinText;

namespace melv::ui::remote {

// Builds the shared data folder, then "\\", then the printer name with path characters stripped.
// It fails without a name or shared folder, on a name made only of stripped characters, or on
// overflow. With make, the shared folder is created before the printer folder inside it.
bool PrinterFolder(SettingsContext *context, char16_t (&out)[kPathChars], bool make) {
  char16_t shared[kPathChars], name[kPathChars];
  const char16_t *printer = CfgGetPrinterName(context);
  if (!printer || !CfgGetSharedDataDir(shared, kPathChars, context)) return false;
  UisStripPathChars(name, kPathChars, printer);
  if (!name[0] || !JoinText(out, kPathChars, {shared, u"\\", name})) return false;
  return !make || (UisCreateFolder(shared) && UisCreateFolder(out));
}

// Takes the file part of the per-printer ini path. It fails when the path is empty, too long, or
// ends with no file part.
bool PrinterIniName(SettingsContext *context, char16_t (&out)[kPathChars]) {
  const char16_t *ini = CfgGetPrinterIniPath(context);
  return ini && ini[0] && JoinText(out, kPathChars, {CfgFindFileName(ini)}) && out[0];
}

// Passes false for make, so building the name never creates a folder.
bool PrinterFolderFile(SettingsContext *context, const char16_t *name, char16_t (&out)[kPathChars]) {
  char16_t folder[kPathChars];
  return PrinterFolder(context, folder, false) && JoinText(out, kPathChars, {folder, u"\\", name});
}

namespace {

bool MarkerIni(SettingsContext *context, char16_t (&out)[kPathChars]) {
  char16_t name[kPathChars];
  // Uses the per-printer ini's own file name, placed in the printer folder.
  return PrinterIniName(context, name) && PrinterFolderFile(context, name, out);
}

}  // namespace

uint32_t ReadMarker(SettingsContext *context) {
  char16_t ini[kPathChars];
  // A path that cannot be built gives 0, the same as a missing key. So "no marker" and marker 0
  // look alike.
  return MarkerIni(context, ini) ? CfgIniReadInt(u"nrvlnk", u"NrvlnkFlg", 0, ini) : 0;
}

bool WriteMarker(SettingsContext *context, uint32_t value) {
  char16_t ini[kPathChars], text[12];
  // Twelve characters hold the ten digits of the largest uint32_t plus the terminator.
  wsprintfW(text, u"%u", value);
  return MarkerIni(context, ini) && CfgIniWriteString(u"nrvlnk", u"NrvlnkFlg", text, ini);
}

bool WritePrinterWord(SettingsContext *context, const char16_t *name, uint32_t value) {
  // The value is stored as its raw 4 bytes. A non-zero result counts as success.
  return PerSetPrinterDataBinary(context->printer, &value, sizeof value, name) != 0;
}

bool ReadPrinterWord(SettingsContext *context, const char16_t *name, uint32_t &value) {
  uint32_t word = 0;
  // Reads into a local first, so value is left untouched on failure.
  if (!PerGetPrinterData(context->printer, &word, sizeof word, name)) return false;
  value = word;
  return true;
}

bool LocalFileOfServerPath(const char16_t *serverPath, const char16_t *folder, char16_t (&out)[kPathChars]) {
  if (!serverPath) return false;
  const char16_t *part = serverPath;
  // Keeps what follows the last separator of either kind. For example, "C:\\x/y\\a.nst" gives
  // "a.nst", which is placed in folder.
  for (const char16_t *c = serverPath; *c; ++c)
    if (*c == u'\\' || *c == u'/') part = c + 1;
  // Rejecting "." and ".." keeps the result a file inside folder.
  if (!part[0] || lstrcmpW(part, u".") == 0 || lstrcmpW(part, u"..") == 0) return false;
  for (const char16_t *c = part; *c; ++c)
    if (*c == u':') return false;
  return JoinText(out, kPathChars, {folder, u"\\", part});
}

}  // namespace melv::ui::remote

// Drops the listed characters and stops at size-1. The result is always terminated when size is
// positive, and a null name gives an empty string. For example, "Desk\\Laser*1" becomes
// "DeskLaser1".
char16_t *UisStripPathChars(char16_t *dst, int size, const char16_t *printerName) {
  if (!dst || size <= 0) return dst;
  int at = 0;
  for (const char16_t *c = printerName; c && *c && at < size - 1; ++c) {
    switch (*c) {
      case u'"': case u'*': case u'/': case u'<': case u'>': case u'?': case u'\\': case u'|':
        continue;
      default:
        dst[at++] = *c;
    }
  }
  dst[at] = 0;
  return dst;
}

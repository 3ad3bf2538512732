// The driver folder and the files the settings library finds in it.
#include "core/driver_folder.hpp"

#include <cstring>

#include "core/wide_text.hpp"

#include "core/file_names.hpp"
#include "core/hooks.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/open_scope.hpp"
#include "core/settings_context.hpp"
#include "core/system_services.hpp"
#include "plat/profile.h"
#include "plat/version.h"

using melv::core::AppendText;
using melv::core::CopyCut;
using melv::core::FolderPartLength;
using melv::core::JoinText;
using melv::core::PathCapacity;
using melv::core::TextLength;

namespace {

// Work-area paths are filled by helpers that assume kPathChars characters, so the two sizes must
// agree.
static_assert(kPathBufferChars == kPathChars, "the work area's paths are path buffers");
constexpr const char16_t *kFallbackDriverFolder = u"\\spool\\drivers\\w32x86\\2\\";

}  // namespace

// Writes into dst, which must hold kPathChars characters, the driver folder with its trailing
// backslash, taken from driver or from level 3 info fetched for printer. dst is empty when neither
// gives a folder.
char16_t *CfgGetDriverDirectoryIntoFrom(HANDLE printer, char16_t *dst, const DRIVER_INFO_3W *driver) {
  if (!dst) return dst;
  dst[0] = 0;
  DRIVER_INFO_3W *fetched = nullptr;
  // fetched holds only what this call allocated, so a caller's record is not freed.
  if (!driver) driver = fetched = static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(printer, 3));
  if (driver && driver->pDriverPath) {
    const size_t cut = FolderPartLength(driver->pDriverPath);
    // The folder part keeps its final backslash: "C:\Drv\x.dll" gives the 7 characters "C:\Drv\";
    // a part of zero or kPathChars or more leaves dst empty.
    if (cut > 0 && cut < static_cast<size_t>(kPathChars)) {
      std::memcpy(dst, driver->pDriverPath, cut * sizeof(char16_t));
      dst[cut] = 0;
    }
  } else {
    // Without a driver path the system folder plus the fixed driver subfolder is used, and any
    // overlong result empties dst.
    const UINT n = GetSystemDirectoryW(dst, kPathChars);
    if (n == 0 || n >= static_cast<UINT>(kPathChars) || !AppendText(dst, kPathChars, kFallbackDriverFolder))
      dst[0] = 0;
  }
  CfgFree(fetched);
  return dst;
}

char16_t *CfgGetDriverDirectoryInto(HANDLE printer, char16_t *dst) {
  return CfgGetDriverDirectoryIntoFrom(printer, dst, nullptr);
}

char16_t *CfgBuildDriverDirPathFrom(char16_t *dst, int size, const char16_t *name, HANDLE printer,
                                    const DRIVER_INFO_3W *driver) {
  if (!dst || !name || PathCapacity(size) == 0) return dst;
  char16_t folder[kPathChars];
  CfgGetDriverDirectoryIntoFrom(printer, folder, driver);
  // When no folder is found dst is returned as the caller passed it, not emptied.
  if (!folder[0]) return dst;
  JoinText(dst, PathCapacity(size), {folder, name});
  return dst;
}

char16_t *CfgBuildDriverDirPath(char16_t *dst, int size, const char16_t *name, HANDLE printer) {
  return CfgBuildDriverDirPathFrom(dst, size, name, printer, nullptr);
}

const char16_t *CfgGetDriverDirectory(SettingsContext *context) {
  if (!context || !context->work) return nullptr;
  // The result lives in the work area's driverDir buffer, overwritten on each call; the context's
  // driver record is used, or fetched when it is null.
  return CfgGetDriverDirectoryIntoFrom(context->printer, context->work->paths.driverDir,
                                       context->work->context.driverInfoCopy);
}

const char16_t *CfgBuildDriverFilePath(SettingsContext *context, const char16_t *fileName) {
  if (!CfgGetDriverDirectory(context)) return nullptr;
  char16_t *path = context->work->paths.driverDir;
  // The name is appended in the same buffer CfgGetDriverDirectory fills, so the next directory or
  // file lookup overwrites the returned path.
  if (path[0]) AppendText(path, kPathBufferChars, fileName);
  return path;
}

const char16_t *CfgGetDriverIniPath(SettingsContext *context) {
  if (!context || !context->work) return nullptr;
  return CfgGetDriverIniPathFrom(context, context->work->context.driverInfoCopy);
}

const char16_t *CfgGetDriverIniPathFrom(SettingsContext *context, const DRIVER_INFO_3W *driver) {
  if (!context || !context->work) return nullptr;
  char16_t *path = context->work->paths.driverIniPath;
  const char16_t *name = CfgGetConstantText(context, ConstantSlot::DriverDataIniName);
  // A name with a drive letter is taken as a whole path; one too long for the buffer leaves the
  // path empty.
  if (name && name[0] && name[1] == u':') {
    if (TextLength(name) >= static_cast<size_t>(kPathBufferChars)) {
      path[0] = 0;
    } else {
      CopyCut(path, kPathBufferChars, name);
    }
    return path;
  }
  char16_t folder[kPathChars];
  CfgGetDriverDirectoryIntoFrom(context->printer, folder, driver);
  if (!folder[0]) {
    path[0] = 0;
  } else {
    // Otherwise the name is joined to the driver folder; no folder leaves the path empty.
    JoinText(path, kPathBufferChars, {folder, name});
  }
  return path;
}

const char16_t *CfgGetResourceDllPath(SettingsContext *context) {
  const char16_t *name = CfgGetHooks().uiResDllName(context);
  if (!CfgGetDriverDirectory(context)) return nullptr;
  char16_t *path = context->work->paths.driverDir;
  // Any missing piece leaves the path empty, but the buffer is still returned rather than null.
  if (!name || !name[0] || !path[0] || !AppendText(path, kPathBufferChars, name)) {
    path[0] = 0;
    return path;
  }
  // The language letters stand just before the extension of the file part.
  size_t extension = 0;
  const char16_t *file = CfgFindFileName(path);
  const char16_t *after = CfgFindExtension(path, &extension);
  // after points just past the dot, and the two characters before it are replaced by the first two
  // of the language code: "resEN.dll" becomes "resJP.dll" for a code starting "JP". The file part
  // must have at least two characters before the dot.
  if (after > file + 2 && after[-1] == u'.') {
    const char16_t *code = CfgGetLanguageCode(context);
    char16_t *letters = path + (after - path) - 3;
    letters[0] = code[0];
    letters[1] = code[1];
  }
  return path;
}

int CfgIsJapaneseResourceDll(SettingsContext *context) {
  const char16_t *path = CfgGetResourceDllPath(context);
  const size_t n = TextLength(path);
  // The two letters tested stand before a four-character tail such as ".dll": in "resJP.dll", n is
  // 9 and positions 3 and 4 hold 'J' and 'P'.
  if (n < 6) return 0;
  const char16_t j = path[n - 6];
  const char16_t p = path[n - 5];
  return (j == u'J' || j == u'j') && (p == u'P' || p == u'p') ? 1 : 0;
}

bool CfgDriverIniHasSections(SettingsContext *context, const char16_t *iniPath) {
  // memo is a per-printer cached answer: negative for not yet asked, 1 for sections present, 0 for
  // none. Without a memo or a path the answer is true.
  int8_t *memo = context ? CfgScopedDriverIniSections(context->printer) : nullptr;
  if (!memo || !iniPath || !iniPath[0]) return true;
  // Only whether any section name comes back matters, so a four-character buffer is enough; the
  // answer is kept for later calls.
  if (*memo < 0) {
    char16_t names[4] = {};
    *memo = GetPrivateProfileStringW(nullptr, nullptr, u"", names, 4, iniPath) > 0 ? 1 : 0;  // section names
  }
  return *memo == 1;
}

// Printer, driver and file names of the UI, and its small state tests.
#include "ui_names.hpp"

#include "core/data_folders.hpp"
#include "core/description/node_queries.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "plat/module.h"
#include "plat/version.h"
#include "ui64/services/settings/ui_item_operations.hpp"
#include "ui_text.hpp"

using melv::ui::CopyCut;
using melv::ui::EqualNoCase;
using melv::ui::JoinText;
using melv::ui::PathCapacity;
using melv::ui::TextLength;

namespace item = melv::item;

namespace {

// Printer data "HelpFileName" is read into a block of this many bytes.
constexpr uint32_t kHelpNameBytes = 2050;
// The authentication texts are read whole: the largest of them is 193
// characters.
constexpr int kAuthTextChars = 256;

// The record's name copied when it fits, then the server part rebuilt.
void CopyNameOfRecord(HANDLE printer, char16_t *dst, int size, const PRINTER_INFO_2W *info) {
  // Nothing is written when dst, the record or its name is null or size is not positive, so dst
  // keeps whatever it held before.
  if (!dst || !info || !info->pPrinterName || size <= 0) return;
  // A name of size characters or more would leave no room for its terminator, so dst becomes empty
  // rather than holding a cut name; with size 8, "printer1" (8 characters) gives an empty result.
  if (TextLength(info->pPrinterName) >= static_cast<size_t>(size)) {
    dst[0] = 0;
    return;
  }
  CopyCut(dst, static_cast<size_t>(size), info->pPrinterName);
  // The rebuild works on the copy in place and gets the same size, so it sees the caller's full
  // capacity.
  CfgRebuildServerPrinterName(printer, dst, size);
}

// False for an id without a descriptor; otherwise true only when the item's text has at least one
// character.
bool TextItemFilled(SettingsContext *context, uint16_t id) {
  const ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (!descriptor) return false;
  // The buffer is zeroed so that a read that writes nothing still counts as an empty entry.
  char16_t text[kAuthTextChars] = {};
  CfgReadItemText(context, descriptor, text);
  return text[0] != 0;
}

}  // namespace

// The record is freed once the name is copied; when the record cannot be had, dst is returned
// untouched, not emptied, so callers that need a defined result must set it first.
char16_t *UisGetPrinterNameByHandle(HANDLE printer, char16_t *dst, int size) {
  if (!dst) return nullptr;
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  if (!info) return dst;
  CopyNameOfRecord(printer, dst, size, info);
  CfgFree(info);
  return dst;
}

// The same operation as UisGetPrinterNameByHandle, with the same results on null or unavailable
// input.
char16_t *UisGetPrinterNameOf(HANDLE printer, char16_t *dst, int size) {
  return UisGetPrinterNameByHandle(printer, dst, size);
}

void UisCopyNormalizedPrinterName(HANDLE printer, char16_t *dst, int size, const PRINTER_INFO_2W *info) {
  CopyNameOfRecord(printer, dst, size, info);
}

// dst is emptied before the record is read, so a missing record, a missing driver name or an empty
// one all reach the fall-back copy below.
char16_t *UisGetPrinterDriverName(HANDLE printer, char16_t *dst, int size) {
  if (!dst || size <= 0) return dst;
  dst[0] = 0;
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  if (info && info->pDriverName) CopyCut(dst, static_cast<size_t>(size), info->pDriverName);
  CfgFree(info);
  if (!dst[0]) CopyCut(dst, static_cast<size_t>(size), CfgGetConstantText(nullptr, ConstantSlot::DriverNameFallback));
  return dst;
}

// Without a context or work area the result is the literal "us", not the work-area copy.
const char16_t *UisGetContextLanguageCode(SettingsContext *context) {
  if (!context || !context->work) return u"us";
  // Only the low byte of openKind is compared, so higher bits in it do not change which help-file
  // source is used.
  const bool installed = (context->work->context.openKind & 0xFF) == 1;
  const char16_t *code = installed ? UisGetHelpFileLanguageCode(context) : CfgGetHelpFileLanguageCode(context);
  char16_t *kept = context->work->context.uiLanguage;
  // The code is cut to the capacity of the uiLanguage field, and the returned pointer is that
  // field, so the next call overwrites the earlier result.
  CopyCut(kept, sizeof context->work->context.uiLanguage / sizeof(char16_t), code && code[0] ? code : u"us");
  return kept;
}

// A capacity of zero returns 0 without touching dst; without a record the whole path comes from
// CfgGetIniFileNameByMode, and mode, size and printer are passed on unchanged.
int UisBuildPrinterIniPathByHandle(char16_t *dst, int size, int mode, HANDLE printer, const PRINTER_INFO_2W *info) {
  const size_t capacity = PathCapacity(size);
  if (!dst || capacity == 0) return 0;
  if (!info) return CfgGetIniFileNameByMode(dst, size, mode, printer);
  char16_t folder[kPathChars];
  // Mode 1 picks the per-user folder; every other mode value picks the shared one.
  const int n = mode == 1 ? CfgGetUserDataDirByHandleFor(folder, kPathChars, printer, info)
                          : CfgGetDataDirByHandleFor(folder, kPathChars, printer, info);
  if (n <= 0) {
    dst[0] = 0;
    return 0;
  }
  // The result is 1 only when folder, backslash and ini name all fit in the capacity.
  return JoinText(dst, capacity, {folder, u"\\", CfgGetConstantText(nullptr, ConstantSlot::PrinterIniName)}) ? 1 : 0;
}

const char16_t *UisGetDriverIniPathFor(SettingsContext *context, const DRIVER_INFO_3W *driver) {
  return CfgGetDriverIniPathFrom(context, driver);
}

const char16_t *UisGetInstallIniPath(SettingsContext *context) {
  return CfgBuildDriverFilePath(context, CfgGetConstantText(context, ConstantSlot::InstallIniName));
}

const char16_t *UisGetDriverDirectoryFor(SettingsContext *context, const DRIVER_INFO_3W *driver) {
  if (!context || !context->work) return nullptr;
  // The folder is written into work->paths.driverDir, the same buffer UisGetPictureLibraryPath
  // builds its result in, so either call overwrites the other's result.
  return CfgGetDriverDirectoryIntoFrom(context->printer, context->work->paths.driverDir, driver);
}

char16_t *UisBuildDriverFilePath(HANDLE printer, char16_t *dst, const char16_t *name) {
  return CfgBuildDriverDirPath(dst, kPathChars, name, printer);
}

const char16_t *UisGetHelpFilePath(SettingsContext *context) {
  if (!context || !context->work) return nullptr;
  // 2050 bytes are 1025 characters; the extra zeroed character keeps the name terminated even when
  // the read fills the whole 2050 bytes.
  char16_t name[kHelpNameBytes / sizeof(char16_t) + 1] = {};
  if (PerGetHelpFileName(name, kHelpNameBytes, context) && name[0]) return CfgBuildDriverFilePath(context, name);
  // The resource library path is changed in place, so after this call that same buffer holds the
  // help path.
  char16_t *path = const_cast<char16_t *>(CfgGetResourceDllPath(context));
  if (!path) return nullptr;
  const size_t n = TextLength(path);
  // A path shorter than three characters has no room for the extension and is returned empty.
  if (n < 3) {
    path[0] = 0;
    return path;
  }
  // The last three characters are replaced, whatever they were: "res.dll" becomes "res.hlp".
  path[n - 3] = u'h';
  path[n - 2] = u'l';
  path[n - 1] = u'p';
  return path;
}

const char16_t *UisGetPictureLibraryPath(SettingsContext *context) {
  const char16_t *name = RulGetUiResDllName(context);
  const char16_t *folder = CfgGetDriverDirectory(context);
  if (!folder) return nullptr;
  // The result is built in work->paths.driverDir, so context and its work area must be valid here.
  char16_t *path = context->work->paths.driverDir;
  // A driverDir buffer that is empty before the join, a missing or empty name, or a join that does
  // not fit all return the buffer emptied.
  if (!path[0] || !name || !name[0] || !JoinText(path, kPathChars, {folder, name})) {
    path[0] = 0;
    return path;
  }
  const size_t n = TextLength(path);
  const size_t own = TextLength(name);
  // The letters of the picture library sit in the file name's last eight.
  if (own >= 8) {
    path[n - 8] = u'C';
    path[n - 6] = u'X';
    path[n - 5] = u'X';
  }
  return path;
}

uint32_t UisGetAuthenticationEntryMask(SettingsContext *context, uint32_t which) {
  // With a null context or with authentication mode 0 the mask is 0, whatever bits are asked for.
  if (!context || CfgGetItemValue(context, item::kdmPrnFuncAuthenticationMode) == 0) return 0;
  uint32_t mask = 0;
  if ((which & kAuthUserNameEntry) && TextItemFilled(context, item::wdmAuthenticationUserName))
    mask |= kAuthUserNameEntry;
  if ((which & kAuthPasswordEntry) && TextItemFilled(context, item::wdmAuthenticationPassword))
    mask |= kAuthPasswordEntry;
  // The network key bit also needs the secure-mode item to be non-zero, even when the key text is
  // filled in.
  if ((which & kAuthNetworkKeyEntry) && CfgGetItemValue(context, item::kdmPrnFuncAuthenticationSecureMode) != 0 &&
      TextItemFilled(context, item::wdmAuthenticationNetworkKey))
    mask |= kAuthNetworkKeyEntry;
  return mask;
}

uint32_t UisIsLockInfoOn(SettingsContext *context) {
  // The item's value is returned as it is, so any non-zero value counts as on.
  return static_cast<uint32_t>(CfgGetItemValue(context, item::kdmLockInfoLockInfo));
}

// Any failure to get either path returns 0, as does a path that does not match.
int UisIsHostExplorer() {
  char16_t module[kPathChars] = {};
  char16_t windows[kPathChars] = {};
  const DWORD n = GetModuleFileNameW(nullptr, module, kPathChars);
  // A result equal to kPathChars means the module path was cut off, so it is treated as a failure.
  if (n == 0 || n >= static_cast<DWORD>(kPathChars)) return 0;
  const UINT w = GetWindowsDirectoryW(windows, kPathChars);
  char16_t shell[kPathChars];
  if (w == 0 || w >= static_cast<UINT>(kPathChars) || !JoinText(shell, kPathChars, {windows, u"\\explorer.exe"}))
    return 0;
  // The whole paths are compared, ignoring ASCII case only, so the same file written in another
  // form, such as a short name, does not match.
  return EqualNoCase(module, shell) ? 1 : 0;
}

// The per-printer ini path and the settings-file paths of the data folders.
#include "core/ini_paths.hpp"

#include "core/wide_text.hpp"

#include "core/context_modes.hpp"
#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/file_names.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"

using melv::core::CopyCut;
using melv::core::JoinText;
using melv::core::PathCapacity;
using melv::core::TextLength;

namespace {

// The terminal-server rule: the per-user folders serve unless the context
// was opened with open-mode bit 0x40000.
bool UsesUserFolders(SettingsContext *context, const DRIVER_INFO_3W *driver) {
  if (context->work->context.mode & kModeSkipUserFolders) return false;
  // Only a result of exactly 1 selects the per-user folders.
  return CfgIsTerminalServerCachedFor(context->printer, driver) == 1;
}

const char16_t *PrinterIniPath(SettingsContext *context, bool useFor, const PRINTER_INFO_2W *info,
                               const DRIVER_INFO_3W *driver) {
  if (!context || !context->work) return nullptr;
  // The result lives in the context's work buffer, so each call overwrites the path the previous
  // call returned.
  char16_t *path = context->work->paths.printerIniPath;
  // Emptied first, so the per-user folder is not taken from the last path.
  path[0] = 0;
  const char16_t *name = CfgGetConstantText(context, ConstantSlot::PrinterIniName);
  if (!name || !name[0]) return path;
  // A name with a drive letter is a full path and is used as it stands; one too long for the
  // buffer leaves the path empty.
  if (name[1] == u':') {
    if (TextLength(name) < static_cast<size_t>(kPathBufferChars)) CopyCut(path, kPathBufferChars, name);
    return path;
  }
  char16_t folder[kPathChars];
  int n = 0;
  // The per-user folder is tried first; with useFor the given driver and printer info serve,
  // otherwise the context's driver copy.
  if (UsesUserFolders(context, useFor ? driver : context->work->context.driverInfoCopy)) n = useFor ? CfgGetUserDataDirFor(folder, kPathChars, context, info)
                        : CfgGetUserDataDir(folder, kPathChars, context);
  // The shared data folder serves when the per-user rule says no or that folder gives no length.
  if (n <= 0) n = useFor ? CfgGetDataDirFor(folder, kPathChars, context, info) : CfgGetDataDir(folder, kPathChars, context);
  // Folder C:\Data and name p.ini give C:\Data\p.ini; with no folder at all the path stays empty.
  if (n > 0) JoinText(path, kPathBufferChars, {folder, u"\\", name});
  return path;
}

// folder + "\" + the file part of name with its extension replaced.
int FileInFolder(char16_t *dst, size_t capacity, const char16_t *folder, const char16_t *name,
                 const char16_t *extension) {
  // Only the file part of name is kept: folder C:\D, name x\m.cfg and extension nsr give
  // C:\D\m.nsr.
  char16_t joined[kPathChars];
  if (!JoinText(joined, kPathChars, {folder, u"\\", CfgFindFileName(name)}) ||
      !CfgReplaceExtension(dst, joined, extension, capacity)) {
    // Either step failing leaves dst empty.
    dst[0] = 0;
    return 0;
  }
  return 1;
}

}  // namespace

const char16_t *CfgGetPrinterIniPath(SettingsContext *context) {
  return PrinterIniPath(context, false, nullptr, nullptr);
}

const char16_t *CfgGetPrinterIniPathFor(SettingsContext *context, const PRINTER_INFO_2W *info,
                                        const DRIVER_INFO_3W *driver) {
  return PrinterIniPath(context, true, info, driver);
}

int CfgGetIniFileNameByMode(char16_t *dst, int size, int mode, HANDLE printer) {
  const size_t capacity = PathCapacity(size);
  if (!dst || capacity == 0) return 0;
  char16_t folder[kPathChars];
  // Mode 1 takes the per-user folder of the printer handle and any other mode the shared one, with
  // no fallback between them.
  const int n = mode == 1 ? CfgGetUserDataDirByHandle(folder, kPathChars, printer)
                          : CfgGetDataDirByHandle(folder, kPathChars, printer);
  if (n <= 0) {
    dst[0] = 0;
    return 0;
  }
  // The ini name is read with no context.
  return JoinText(dst, capacity, {folder, u"\\", CfgGetConstantText(nullptr, ConstantSlot::PrinterIniName)}) ? 1 : 0;
}

int CfgMakeNsrPath(char16_t *dst, const char16_t *name, int size, SettingsContext *context) {
  const size_t capacity = PathCapacity(size);
  if (!dst || capacity == 0) return 0;
  // Emptied before the checks so every failure returns an empty string.
  dst[0] = 0;
  if (!name || !context || !context->work) return 0;
  char16_t folder[kPathChars];
  // Unlike PrinterIniPath, a per-user folder that gives no length is not replaced by the shared
  // one.
  const int n = UsesUserFolders(context, context->work->context.driverInfoCopy) ? CfgGetUserDataDir(folder, kPathChars, context)
                                         : CfgGetDataDir(folder, kPathChars, context);
  if (n <= 0) return 0;
  return FileInFolder(dst, capacity, folder, name, u"nsr");
}

int CfgBuildNsrPath(char16_t *dst, const char16_t *name, int size, SettingsContext *context) {
  return CfgMakeNsrPath(dst, name, size, context);
}

int CfgMakeDataDirFilePath(char16_t *dst, const char16_t *name, int size, SettingsContext *context, uint32_t flag) {
  const size_t capacity = PathCapacity(size);
  if (!dst || capacity == 0) return 0;
  dst[0] = 0;
  // Only the two data-file flags pick an extension; any other flag returns 0 with dst empty.
  const char16_t *extension = flag == kDataFileNsd ? u"nsd" : flag == kDataFileNsq ? u"nsq" : nullptr;
  if (!name || !context || !extension) return 0;
  char16_t folder[kPathChars];
  // These files always go to the shared data folder, whatever the terminal-server rule.
  if (CfgGetSharedDataDir(folder, kPathChars, context) <= 0) return 0;
  return FileInFolder(dst, capacity, folder, name, extension);
}

int CfgBuildNsqPath(char16_t *dst, const char16_t *name, int size, SettingsContext *context) {
  return CfgMakeDataDirFilePath(dst, name, size, context, kDataFileNsq);
}

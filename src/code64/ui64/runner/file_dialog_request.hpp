// The file dialogs of the page table (open, save and delete settings files,
// pick a stamp picture or colour profile, load or save an overlay, choose
// the job-spool folder): what each kind of dialog is given, the common
// dialog run with the driver's template and hook, what it writes back, and
// the last folder each kind remembers in the per-printer ini.
//
// Kinds, tested in this order (the colour-profile bit rides on the
// picture dialog's):
//   0x4000 colour profile  open  "RefFile2Path"  from control 2825's text
//   0x100  settings open   open, several names   "OpenFilePath"
//   0x200  settings files  save  "SaveFilePath"  (NEW, READ, DEL buttons)
//   0x400  stamp picture   open  "RefFilePath"   from control 2341's text
//   0x800  overlay save    open  (no key)        from wdmOvlPath
//   0x1000 overlay load    open  "NporefPath"    from control 2586's text
//   0x2000 settings save   save  "NstSavePath"
//   0x8000 job-spool folder open (no key)        from "SpoolDirectory"
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/commdlg.h"

inline constexpr int kFileDialogTextChars = 1025;
// The ini value of a last folder, its terminator included.
inline constexpr int kLastFolderChars = MAX_PATH;

inline constexpr uint16_t kFileDialogColourProfile = 0x4000;
inline constexpr uint16_t kFileDialogSettingsOpen = 0x100;
inline constexpr uint16_t kFileDialogSettingsFiles = 0x200;
inline constexpr uint16_t kFileDialogPicture = 0x400;
inline constexpr uint16_t kFileDialogOverlaySave = 0x800;
inline constexpr uint16_t kFileDialogOverlayLoad = 0x1000;
inline constexpr uint16_t kFileDialogSettingsSave = 0x2000;
inline constexpr uint16_t kFileDialogSpoolFolder = 0x8000;

// One run's block: the record and its four buffers.
struct FileDialogRequest {
  OPENFILENAMEW record;
  char16_t file[kFileDialogTextChars];
  char16_t folder[kFileDialogTextChars];
  char16_t title[kFileDialogTextChars];
  char16_t filter[kFileDialogTextChars];
};

// The kind bit the page's dialog works by (the table's order), 0 for a
// page that is no file dialog.
uint16_t UiFileDialogKind(const PageDescriptor *page);
// Fills the record: owner, the resource library's template of the page,
// the hook, the context as custom data, title, filter, default extension,
// initial name and folder by the kind.
void UiPrepareFileDialog(SettingsContext *context, PageDescriptor *page, FileDialogRequest *request, HWND owner);
// Runs the common dialog → its result. A chosen name goes where the kind
// keeps it, its folder becomes the kind's last folder, and the returned
// buffer and name offset become the file-dialog results.
int UiRunFileDialog(SettingsContext *context, PageDescriptor *page, FileDialogRequest *request);

// The kind's last-folder key, null for none.
const char16_t *UiGetLastPathKey(const PageDescriptor *page);
// The kind's last folder into buffer (kLastFolderChars) → 1 when a value
// was read.
int UiReadLastFileFolder(SettingsContext *context, const PageDescriptor *page, char16_t *buffer);
// The folder of the path (cut at its last backslash, a drive's root
// keeping its own) stored under the kind's key; nothing for a kind
// without one.
void UiSaveLastFileFolder(SettingsContext *context, const PageDescriptor *page, const char16_t *path);

// The job-spool dialog's default folder: "<Windows directory>\temp", the
// Windows directory when that is missing.
void UiGetDefaultSpoolFolder(char16_t *buffer, int capacity);

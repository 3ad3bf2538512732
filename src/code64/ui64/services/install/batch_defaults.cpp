// The default settings files of the batch-install ini and of the driver
// data ini applied at install set-up.
#include <cstring>
#include <vector>

#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_types.hpp"
#include "core/persistence/alternate_keys.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/job_control.hpp"
#include "core/printer_data.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "core/user_lists.hpp"
#include "plat/files.h"
#include "plat/format.h"
#include "ui64/services/install/batch_install.hpp"
#include "ui64/services/install/first_run_ini.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/install/install_presets.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/controls/ui_text.hpp"

namespace item = melv::item;
using melv::ui::CopyCut;
using melv::ui::EqualNoCase;
using melv::ui::IsDrivePath;
using melv::ui::TextLength;

namespace {

// Used both as the key name in the batch ini and as the printer-data value name for the done
// marker.
constexpr const char16_t *kDone = u"BatchInstallDone";
// Added to the caller's extra flags when UisApplyBatchDefaultSettings imports the install presets.
constexpr uint32_t kPresetInstallFlag = 0x100;
// Room for the kdmUserCode text read from the file; IsDigits accepts at most 8 digits, so 8 digits
// plus the terminator fit.
constexpr uint32_t kUserCodeChars = 10;
constexpr uint32_t kJobUserCode = 1;
// Modes passed to UisCopyDefaultKeys: copy one file, copy the files, or clear the batch keys.
constexpr int kCopyDefaultFile = 1, kCopyDefaultFiles = 3, kClearBatchFile = 4;
// The setup type for which UisApplyDriverDefaultSettings writes no printer-data done marker.
constexpr int kSetupTypeNoPrinterData = 2;
constexpr uint32_t kTextChars = 130;

// A failed attribute query counts as absent, and a directory never counts as a file.
bool FileExists(const char16_t *path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The returned text follows the last dot of the last path part, because a later separator discards
// any earlier dot: "x\y.nsb" gives "nsb", "C:\a.b\c" gives "", and a trailing dot gives "".
const char16_t *Extension(const char16_t *path) {
  const char16_t *dot = nullptr;
  for (const char16_t *p = path; *p; ++p) {
    if (*p == u'.') dot = p;
    if (*p == u'\\' || *p == u'/') dot = nullptr;
  }
  return dot ? dot + 1 : u"";
}

// Stores the 4-byte value as binary printer data under kDone.
void WritePrinterDataDone(SettingsContext *context, uint32_t value) {
  PerSetPrinterDataBinary(context->printer, &value, sizeof value, kDone);
}

// The output is empty when the item has no descriptor, and its last character is forced to 0 so
// the text is terminated even when the item fills the buffer.
void ReadText(SettingsContext *context, uint16_t id, char16_t (&out)[kTextChars]) {
  out[0] = 0;
  if (const ItemDescriptor *descriptor = CfgFindDescriptor(context, id)) CfgReadItemText(context, descriptor, out);
  out[kTextChars - 1] = 0;
}

void WriteText(SettingsContext *context, uint16_t id, const char16_t *text) {
  if (ItemDescriptor *descriptor = CfgFindDescriptor(context, id)) CfgWriteItemText(context, descriptor, text);
}

// The writes go through a volatile pointer so the zeroing is not dropped as a dead store; it is
// used on the copy of the network key.
void Wipe(char16_t *text, size_t chars) {
  volatile char16_t *p = text;
  for (size_t i = 0; i < chars; ++i) p[i] = 0;
}

// The file's lists are outside input: a stamp count is cut at the most
// numbers a stamp list has (256 names the uncounted stamp).
constexpr int kMostBatchStamps = 256;

// The last list-section transfer read its section whole (a refused header
// answers 1 and reads nothing).
bool Transferred(int result, SettingsContext *context) {
  return result && CfgGetTransferStatus(context) == kTransferStatusDone;
}

// Accepts 1 to 8 ASCII digits: "12345678" passes, while "", "123456789" and "12a" fail.
bool IsDigits(const char16_t *text) {
  const size_t length = TextLength(text);
  if (length == 0 || length > 8) return false;
  for (size_t i = 0; i < length; ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  return true;
}

}  // namespace

// A drive path is copied only when its length leaves room for the terminator. Any other name has
// its leading backslashes stripped and is joined to the driver directory; the result fails when
// that directory is missing or empty, or when the combined length reaches kUisPathChars.
bool UisResolveDefaultSettingsFile(const char16_t *name, SettingsContext *context, char16_t (&out)[kUisPathChars]) {
  if (!name) return false;
  if (IsDrivePath(name)) {
    if (TextLength(name) >= kUisPathChars) return false;
    CopyCut(out, kUisPathChars, name);
    return true;
  }
  const char16_t *folder = CfgGetDriverDirectory(context);
  if (!folder || !folder[0]) return false;
  while (*name == u'\\') ++name;
  return wnsprintfW(out, kUisPathChars, u"%s%s", folder, name) >= 0 &&
         TextLength(folder) + TextLength(name) < kUisPathChars;
}

// Imports at most the smaller of FreeSizeCount and the context's slot count. Entry n comes from
// the section "FreeSize<n><section>", so with section "Lang", entry 2 reads "FreeSize2Lang". An
// entry is saved only when its section was transferred whole, and the function returns 1 after the
// parameter check even when nothing was imported.
int UisImportBatchFreeSizes(const char16_t *file, const char16_t *section, SettingsContext *context) {
  if (!file || !section || !context || !context->work || !context->buffer) return 0;
  const uint32_t count = CfgIniReadInt(section, u"FreeSizeCount", 0, file);
  const auto slots = static_cast<uint32_t>(CfgGetFreeSizeCount(context));
  for (uint32_t n = 0; n < count && n < slots; ++n) {
    char16_t name[kListKeyChars];
    wnsprintfW(name, kListKeyChars, u"FreeSize%u%s", n, section);
    const int slot = static_cast<int>(n);
    if (Transferred(CfgLoadFreeSizeSectionFrom(context, name, file), context)) CfgSaveFreeSizeEntry(context, slot);
  }
  return 1;
}

// The count is capped at 256, and the stamp list is grown to it but never shrunk. kdmWmID is saved
// before the transfers and written back afterwards, so the stamp loads leave the selected stamp as
// it was.
int UisImportBatchStamps(const char16_t *file, const char16_t *section, SettingsContext *context) {
  if (!file || !section || !context || !context->work || !context->buffer) return 0;
  const uint32_t read = CfgIniReadInt(section, u"StampCount", 0, file);
  const int count = read > static_cast<uint32_t>(kMostBatchStamps) ? kMostBatchStamps : static_cast<int>(read);
  if (CfgGetStampCount(context) < count) CfgSetStampCount(context, count);
  const uint64_t selected = CfgGetItemValue(context, item::kdmWmID);
  for (int n = 0; n < count; ++n) {
    char16_t name[kListKeyChars];
    wnsprintfW(name, kListKeyChars, u"Stamp%d%s", n, section);
    if (Transferred(CfgTransferListSection(context, name, kTransferStampSet, 0, file), context)) CfgSaveStamp(context, n);
  }
  CfgSetItemValue(context, item::kdmWmID, selected);
  return 1;
}

// Imports the file with no header, then item ranges 10001-10434 and 1453-1543 from the section.
// The answer reflects only the first import; the results of the range transfers are ignored.
// kdmPresentUIMode is then set to 1 when kdmUIModeChange is nonzero, else to 0.
int UisImportBatchSettingsFile(const char16_t *file, const char16_t *section, SettingsContext *context) {
  if (!file || !section || !context || !context->buffer) return 0;
  const int imported = PerImportSettings(context->printer, file, kFileNoHeader, context);
  PerTransferItemRange(file, kFileImport, context, section, nullptr, 10001, 10434);
  PerTransferItemRange(file, kFileImport, context, section, nullptr, 1453, 1543);
  CfgSetItemValue(context, item::kdmPresentUIMode, CfgGetItemValue(context, item::kdmUIModeChange) ? 1 : 0);
  return imported ? 1 : 0;
}

// Returns 0 when the printer name is empty, there is no batch ini, or there are no presets for
// this printer, unless this is a refresh on a terminal server whose batch ini already holds the
// done flag. In that terminal-server case the file name comes from the printer ini's section;
// otherwise it comes from the batch ini's section for the printer.
int UisApplyBatchDefaultSettings(uint32_t extraFlags, SettingsContext *context, int refresh) {
  if (!context || !context->work || !context->buffer) return 0;
  const char16_t *printer = context->work->context.printerName;
  const char16_t *ini = UisGetBatchInstallIniPath(context);
  if (!printer[0] || !ini) return 0;
  const bool presets = UisBatchIniHasPresetsFor(context) != 0;
  const bool terminal = CfgIsTerminalServer(context->printer) != 0;
  if (!presets && !(refresh && terminal && CfgIniReadInt(printer, kDone, 0, ini) != 0)) return 0;

  char16_t name[kUisPathChars] = {};
  const char16_t *printerIni = CfgGetPrinterIniPath(context);
  if (terminal && !presets) {
    UisReadIniText(CfgGetPrinterSection(context), u"DefaultNst", u"", name, kUisPathChars, printerIni);
  } else {
    UisReadIniText(printer, u"DefaultNst", u"", name, kUisPathChars, ini);
  }
  // With no file name, the batch keys are cleared and the function returns before any done marker
  // is written.
  if (!name[0]) {
    UisCopyDefaultKeys(context, kClearBatchFile, nullptr);
    return 0;
  }
  char16_t file[kUisPathChars] = {};
  const bool resolved = UisResolveDefaultSettingsFile(name, context, file);
  const size_t extension = resolved ? TextLength(Extension(file)) : 0;
  const char16_t *language = CfgGetLanguageSection(context);
  int answer = 0;
  // The file is used only when it resolved, a language section exists, its extension has 1 to 3
  // characters, and it exists as a file.
  if (resolved && language && language[0] && extension >= 1 && extension <= 3 && FileExists(file)) {
    // A snapshot of the whole settings buffer, so that a failed preset import can put every item
    // back.
    std::vector<uint8_t> kept(context->buffer, context->buffer + kSettingsBufferSize);
    // User id, owner, network key, user name and both authentication modes are read before the
    // import overwrites them. The batch-install mask then decides which of them are restored.
    char16_t userId[kTextChars], owner[kTextChars], key[kTextChars], userName[kTextChars];
    ReadText(context, item::kdmUserID, userId);
    ReadText(context, item::kdmOwnerName, owner);
    ReadText(context, item::wdmAuthenticationNetworkKey, key);
    ReadText(context, item::wdmAuthenticationUserName, userName);
    const uint64_t mode = CfgGetItemValue(context, item::kdmPrnFuncAuthenticationMode);
    const uint64_t secureMode = CfgGetItemValue(context, item::kdmPrnFuncAuthenticationSecureMode);
    const uint8_t mask = context->work->batchInstall.authenticationMask;

    UisImportBatchSettingsFile(file, language, context);
    // User id and owner are restored only when they were non-empty before. The key and user name
    // are restored whenever their mask bit is set, even when they were empty.
    if (userId[0]) WriteText(context, item::kdmUserID, userId);
    if (owner[0]) WriteText(context, item::kdmOwnerName, owner);
    if (mask & kBatchAuthNetworkKey) WriteText(context, item::wdmAuthenticationNetworkKey, key);
    if (mask & kBatchAuthUserName) WriteText(context, item::wdmAuthenticationUserName, userName);
    answer = UisImportInstallPresets(file, language, extraFlags | kPresetInstallFlag, context) ? 1 : 0;
    // A failed preset import restores the snapshot; the mask-selected authentication modes are
    // written again afterwards in either case.
    if (!answer) std::memcpy(context->buffer, kept.data(), kept.size());
    if (mask & kBatchAuthMode) CfgSetItemValue(context, item::kdmPrnFuncAuthenticationMode, mode);
    if (mask & kBatchAuthSecureMode) CfgSetItemValue(context, item::kdmPrnFuncAuthenticationSecureMode, secureMode);
    // The key copy and the snapshot are zeroed before they go out of scope.
    Wipe(key, kTextChars);
    std::memset(kept.data(), 0, kept.size());
    UisCopyDefaultKeys(context, kCopyDefaultFiles, file);
  } else {
    UisCopyDefaultKeys(context, kClearBatchFile, nullptr);
  }

  // Free sizes and stamps come from the same file and language section, and only after a
  // successful preset import. The user-code bit is added only when userCodeMark is 0, presets
  // exist and the file's kdmUserCode is 1 to 8 digits; in that case kdmPrintLog is also turned
  // off.
  if (answer) {
    UisImportBatchFreeSizes(file, language, context);
    UisImportBatchStamps(file, language, context);
    uint32_t jobBits = kBatchJobItems;
    if (context->work->batchInstall.userCodeMark == 0 && presets) {
      char16_t code[kUserCodeChars] = {};
      UisReadIniText(language, u"kdmUserCode", u"", code, kUserCodeChars, file);
      if (IsDigits(code)) {
        CfgSetItemValue(context, item::kdmPrintLog, 0);
        jobBits |= kJobUserCode;
      }
    }
    // The same job bits drive both the job-control write and the printer-data mirror.
    PerWriteJobControlItems(context, jobBits);
    PerWriteJobItemsToAlternateKeys(context, jobBits);
    UisWriteDrvInstSet(ini, printer, 1);
    // With the user code applied, kdmLogCodeUse and kdmLogCode are also written to printer data.
    if (jobBits & kJobUserCode) {
      for (uint16_t id : {item::kdmLogCodeUse, item::kdmLogCode})
        if (const ItemDescriptor *descriptor = CfgFindDescriptor(context, id))
          PerWriteItemToPrinterData(context->printer, context, descriptor);
    }
  }

  // Once a file name was found, the done markers go to the batch ini, the printer ini and printer
  // data whether or not the import succeeded. DefaultNstName records the resolved path, and
  // DefaultNst is written with nullptr.
  UisWriteBatchInstallDone(ini, printer, 1);
  UisWriteBatchInstallDone(printerIni, CfgGetPrinterSection(context), 1);
  WritePrinterDataDone(context, 1);
  if (resolved) CfgIniWriteString(printer, u"DefaultNstName", file, ini);
  CfgIniWriteString(printer, u"DefaultNst", nullptr, ini);
  return answer;
}

// Always returns 1. The driver ini is used only when its path is a drive path and a language
// section exists, and its DefaultNst is read from the language section rather than the printer's.
int UisApplyDriverDefaultSettings(uint32_t extraFlags, int setupType, SettingsContext *context) {
  if (!context || !context->work) return 1;
  char16_t driverIni[kUisPathChars] = {};
  CopyCut(driverIni, kUisPathChars, UisGetDriverIniPathFor(context, nullptr));
  const char16_t *language = CfgGetLanguageSection(context);
  const char16_t *printerIni = CfgGetPrinterIniPath(context);
  if (IsDrivePath(driverIni) && language && language[0]) {
    char16_t name[kUisPathChars] = {};
    char16_t file[kUisPathChars] = {};
    UisReadIniText(language, u"DefaultNst", u"", name, kUisPathChars, driverIni);
    // Only a file with the extension "nsb", in any case, that exists is imported.
    if (name[0] && UisResolveDefaultSettingsFile(name, context, file) && EqualNoCase(Extension(file), u"nsb") && FileExists(file)) {
      const int ok = UisImportInstallPresets(file, language, extraFlags, context) ? 1 : 0;
      // The printer ini's done marker and kdmBatchInst both record the outcome, 1 or 0. The
      // printer-data marker is written only on success and when setupType is not
      // kSetupTypeNoPrinterData.
      UisWriteBatchInstallDone(printerIni, CfgGetPrinterSection(context), ok);
      if (ok && setupType != kSetupTypeNoPrinterData) WritePrinterDataDone(context, 1);
      CfgSetItemValue(context, item::kdmBatchInst, static_cast<uint64_t>(ok));
      UisCopyDefaultKeys(context, kCopyDefaultFile, file);
    }
  }
  // The batch keys are cleared on every path, including right after a file was copied above.
  UisCopyDefaultKeys(context, kClearBatchFile, nullptr);
  const char16_t *ini = UisGetBatchInstallIniPath(context);
  const char16_t *printer = context->work->context.printerName;
  // When the batch ini exists, the printer's DefaultNstName and done keys are written with
  // nullptr.
  if (ini && printer[0] && FileExists(ini)) {
    CfgIniWriteString(printer, u"DefaultNstName", nullptr, ini);
    CfgIniWriteString(printer, kDone, nullptr, ini);
  }
  return 1;
}

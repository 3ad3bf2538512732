// The batch-install ini: its presets applied once and consumed.
#include "ui64/services/install/batch_install.hpp"

#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/alternate_keys.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/job_control.hpp"
#include "core/persistence/preset_files.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "plat/files.h"
#include "plat/format.h"
#include "plat/text.h"
#include "ui64/services/install/driver_ini_transfer.hpp"
#include "ui64/services/install/first_run_ini.hpp"
#include "ui64/services/install/folder_keys.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/install/install_presets.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/controls/ui_text.hpp"

namespace item = melv::item;
using melv::ui::CopyCut;
using melv::ui::TextLength;

namespace {

// The default read back when a key is absent, so "*" and a missing key look the same to every
// reader below. Keys that default to "*" can still be set to an empty value, which means "clear".
constexpr const char16_t *kAny = u"*";
constexpr const char16_t *kDone = u"BatchInstallDone";
constexpr const char16_t *kDrvInstSet = u"DrvInstSet";
// Buffers shorter than this are refused by UisBuildBatchInstallIniPath.
constexpr uint32_t kMinPathChars = MAX_PATH;

// Read buffers: one character above the longest accepted value.
constexpr uint32_t kUserCodeChars = 10;  // 8 digits
constexpr uint32_t kUserIdChars = 10;    // 8 letters and digits
constexpr uint32_t kOwnerChars = 18;     // 16 bytes
constexpr uint32_t kNetworkKeyChars = 34;  // 32 letters and digits
constexpr uint32_t kUserNameChars = 130;   // 128 letters and digits
constexpr uint32_t kModeChars = 3;
// The longest accepted values, each one below its read buffer. For example, a nine-digit user code
// fills 9 of the 10 characters and is then refused by the length test.
constexpr size_t kUserCodeMax = 8, kUserIdMax = 8, kOwnerMaxBytes = 16, kNetworkKeyMax = 32, kUserNameMax = 128;

// Bits for SendJobItems, joined with | for each accepted value and sent together.
constexpr uint32_t kJobUserCode = 1, kJobOwner = 2, kJobUserId = 8, kJobUserName = 0x800, kJobNetworkKey = 0x2000;
constexpr uint32_t kJobOperationUserNameEmptied = 9;
constexpr uint32_t kInstallCopyFlags = kPresetsRefreshFiles | kPresetsInstall;  // 0x102

// A secret's buffer cleared in a way the compiler keeps.
void Wipe(char16_t *text, size_t chars) {
  // The stores go through a volatile pointer so they are not dropped as dead, even though nothing
  // reads the buffer afterwards.
  volatile char16_t *p = text;
  for (size_t i = 0; i < chars; ++i) p[i] = 0;
}

bool Equal(const char16_t *a, const char16_t *b) { return lstrcmpW(a, b) == 0; }

// Bytes of the text in the system code page; SIZE_MAX when it cannot be
// converted.
size_t SystemCodePageBytes(const char16_t *text) {
  // An empty text needs no conversion and counts as 0 bytes.
  if (!text[0]) return 0;
  // With length -1 the conversion counts the terminator, so one is taken off. An answer of 0 means
  // failure and becomes SIZE_MAX, which fails any byte limit.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  return bytes > 0 ? static_cast<size_t>(bytes - 1) : SIZE_MAX;
}

// ASCII letters and digits only, at most max of them.
bool IsLettersAndDigits(const char16_t *text, size_t max) {
  // Room for 130 characters at two bytes each plus the terminator. A text that does not fit makes
  // the conversion answer 0, and it is refused.
  char bytes[kUserNameChars * 2 + 2] = {};
  const int converted = WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
  // converted includes the terminator. "ab12" gives 5, so length 4, accepted with max 8.
  // "ABCDEFGHI" gives 10, so length 9, refused with max 8.
  if (converted <= 0 || static_cast<size_t>(converted - 1) > max) return false;
  // Testing the converted bytes refuses every non-ASCII character, since it becomes either a byte
  // above 127 or a replacement character, and neither is a letter or digit.
  for (int i = 0; i + 1 < converted; ++i) {
    const char c = bytes[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool IsDigits(const char16_t *text, size_t max) {
  const size_t length = TextLength(text);
  // An empty text is not a code: length 0 is refused just like a length above max.
  if (length == 0 || length > max) return false;
  for (size_t i = 0; i < length; ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  return true;
}

bool FileExists(const char16_t *path) {
  const DWORD attributes = GetFileAttributesW(path);
  // A folder with this name does not count.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ClearReadOnly(const char16_t *ini) {
  const DWORD attributes = GetFileAttributesW(ini);
  // Only the read-only bit is removed; other attributes are kept. This runs before the writes so
  // the key deletions and marks can reach the file.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(ini, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

void DeleteKey(const char16_t *section, const char16_t *key, const char16_t *ini) {
  // A null value removes the key from the section.
  CfgIniWriteString(section, key, nullptr, ini);
}

void SetText(SettingsContext *context, uint16_t id, const char16_t *text) {
  // An id the context has no descriptor for is skipped without notice.
  if (ItemDescriptor *descriptor = CfgFindDescriptor(context, id)) CfgWriteItemText(context, descriptor, text);
}

// The selected items to the job-control library and their printer-data
// mirror (which leaves the secrets out).
void SendJobItems(SettingsContext *context, uint32_t bits) {
  // With no bits, neither the library nor the alternate keys are touched.
  if (!bits) return;
  PerWriteJobControlItems(context, bits);
  PerWriteJobItemsToAlternateKeys(context, bits);
}

void WriteLogCodeToPrinterData(SettingsContext *context) {
  // Both the use flag and the code are copied to printer data, each only when its descriptor
  // exists.
  for (uint16_t id : {item::kdmLogCodeUse, item::kdmLogCode})
    if (const ItemDescriptor *descriptor = CfgFindDescriptor(context, id))
      PerWriteItemToPrinterData(context->printer, context, descriptor);
}

// The user code as items, the library and printer data.
void StoreUserCode(SettingsContext *context, const char16_t *code) {
  // The same code goes to both items; passing the empty text clears both.
  SetText(context, item::kdmLogCode, code);
  SetText(context, item::kdmUserCode, code);
  SendJobItems(context, kJobUserCode);
  WriteLogCodeToPrinterData(context);
}

// "*" (its default) → false; "", "0" or "1" → true with *value set; other
// values → true with *value untouched and *valid false.
bool ReadMode(const char16_t *ini, const char16_t *section, const char16_t *key, uint32_t *value, bool *valid) {
  char16_t text[kModeChars] = {};
  // Three characters hold two plus the terminator. So "10" reads as two digits, and "11x" is cut
  // to "11"; both end up invalid.
  UisReadIniText(section, key, kAny, text, kModeChars, ini);
  // A missing key or "*" means nothing to apply, and *valid is left alone.
  if (Equal(text, kAny)) return false;
  *valid = true;
  // An empty value counts as 0, turning the setting off.
  if (!text[0] || Equal(text, u"0")) {
    *value = 0;
  } else if (Equal(text, u"1")) {
    *value = 1;
  } else {
    *valid = false;
  }
  return true;
}

bool IsAnyOrMissing(const char16_t *ini, const char16_t *section, const char16_t *key) {
  char16_t text[4] = {};
  // The buffer holds four characters, so a value such as "*x" reads as itself and counts as a
  // preset. Only "*" alone or a missing key do not.
  UisReadIniText(section, key, kAny, text, 4, ini);
  return Equal(text, kAny);
}

bool IsEmptyOrMissing(const char16_t *ini, const char16_t *section, const char16_t *key) {
  char16_t text[4] = {};
  // The default here is empty, not "*", so any non-empty value counts as present.
  UisReadIniText(section, key, u"", text, 4, ini);
  return !text[0];
}

const char16_t *PrinterName(SettingsContext *context) {
  // The printer name also serves as the batch-install section name. An empty name answers null,
  // which the callers treat as nothing to do.
  return context && context->work && context->work->context.printerName[0] ? context->work->context.printerName
                                                                            : nullptr;
}

// The preset and quality files the section's default settings file lists,
// copied into place in install mode; the default-settings step enters them
// into the lists.
void CopyDefaultSettingsFiles(const char16_t *ini, const char16_t *section, SettingsContext *context) {
  char16_t name[kUisPathChars] = {};
  char16_t file[kUisPathChars] = {};
  // Without a language section nothing is copied, even when DefaultNst names a file.
  const char16_t *language = CfgGetLanguageSection(context);
  UisReadIniText(section, u"DefaultNst", u"", name, kUisPathChars, ini);
  if (!language || !language[0] || !UisResolveDefaultSettingsFile(name, context, file)) return;
  // kInstallCopyFlags asks both imports to refresh files and install. Presets come first, then
  // quality files, both from the same resolved file and language.
  PerImportPresetFiles(file, language, kInstallCopyFlags, context, 0, nullptr);
  UisImportQualityFiles(file, language, kInstallCopyFlags, context);
}

}  // namespace

char16_t *UisBuildBatchInstallIniPath(char16_t *buffer, uint32_t size) {
  // A null buffer, or one shorter than MAX_PATH characters, answers null and the buffer is left
  // untouched.
  if (!buffer || size < kMinPathChars) return nullptr;
  char16_t path[kUisPathChars] = {};
  // The path is built locally first, so a failed build leaves the caller's buffer as it was.
  // CopyCut then fits the path to size.
  if (!CfgBuildSystemPath(path, kUisPathChars, kBatchInstallIniName)[0]) return nullptr;
  CopyCut(buffer, size, path);
  return buffer;
}

const char16_t *UisGetBatchInstallIniPath(SettingsContext *context) {
  if (!context || !context->work) return nullptr;
  // The path is rebuilt into the work area on every call. The answer points into the context.
  char16_t *path = context->work->batchInstall.iniPath;
  return UisBuildBatchInstallIniPath(path, kUisPathChars);
}

int UisHasNoBatchPresets(const char16_t *iniPath, const char16_t *section) {
  // A null path, a null section or an empty section answers 0.
  if (!iniPath || !section || !section[0]) return 0;
  // DefaultNst and the two ids count only when non-empty. Every other key counts with any value
  // except "*", including an empty one, because an empty value there clears the setting.
  return IsEmptyOrMissing(iniPath, section, u"DefaultNst") && IsAnyOrMissing(iniPath, section, u"SetUserCode") &&
                 IsEmptyOrMissing(iniPath, section, u"SetUserID") &&
                 IsEmptyOrMissing(iniPath, section, u"SetOwnerID") &&
                 IsAnyOrMissing(iniPath, section, u"SetAuthenticationMode") &&
                 IsAnyOrMissing(iniPath, section, u"SetAuthenticationSecureMode") &&
                 IsAnyOrMissing(iniPath, section, u"SetAuthenticationNetworkKey") &&
                 IsAnyOrMissing(iniPath, section, u"SetAuthenticationUserName") &&
                 IsAnyOrMissing(iniPath, section, u"MELVDirectory") &&
                 IsAnyOrMissing(iniPath, section, u"MELVDirectoryClient")
             ? 1
             : 0;
}

int UisBatchIniHasPresets(const char16_t *printerName) {
  char16_t ini[kUisPathChars] = {};
  // The printer name is the section. No name, no path or no file answers 0.
  if (!printerName || !UisBuildBatchInstallIniPath(ini, kUisPathChars) || !FileExists(ini)) return 0;
  return UisHasNoBatchPresets(ini, printerName) ? 0 : 1;
}

// PrinterName answers null when the context has no name, and that leads to 0.
int UisBatchIniHasPresetsFor(SettingsContext *context) { return UisBatchIniHasPresets(PrinterName(context)); }

int UisBatchIniPresetsPrinter(const char16_t *printerName) { return UisBatchIniHasPresets(printerName); }

int UisApplyBatchUserCode(const char16_t *iniPath, const char16_t *section, int *applied, SettingsContext *context) {
  // When the caller passes no applied pointer, the writes go to a local instead, so the code below
  // needs no null tests.
  int ignored = 0;
  if (!applied) applied = &ignored;
  *applied = 0;
  // Answers 1 even for bad arguments; only *applied tells whether anything was decided.
  if (!context || !context->work || !iniPath || !section) return 1;
  // Cleared first and set to 1 only when a code was stored or cleared.
  context->work->batchInstall.userCodeMark = 0;
  ClearReadOnly(iniPath);
  char16_t code[kUserCodeChars] = {};
  // "1234" is stored. An empty value clears the code. "12a4" sets *applied but is refused, and so
  // is "*". Both then reach the path that turns the print log off.
  UisReadIniText(section, u"SetUserCode", kAny, code, kUserCodeChars, iniPath);
  if (code[0] && !Equal(code, kAny)) {
    *applied = 1;
    // A value of 10 or more digits is cut to 9 by the read and still fails the 8-digit limit.
    if (IsDigits(code, kUserCodeMax)) {
      CfgSetItemValue(context, item::kdmLogCodeUse, 1);
      StoreUserCode(context, code);
      context->work->batchInstall.userCodeMark = 1;
      CfgSetItemValue(context, item::kdmPrintLog, 1);
      // The key is deleted after a successful store too, so the code is applied only once.
      DeleteKey(section, u"SetUserCode", iniPath);
      return 1;
    }
  } else if (!code[0]) {
    // Kind 2 writes UserCode and UserCodeFIX as 0 in the printer's section of the first-run ini
    // and keeps UserCodeString.
    UisWriteUserCodeIni(section, 2, context);
    CfgSetItemValue(context, item::kdmLogCodeUse, 0);
    CfgSetItemValue(context, item::kdmUserCodeFIX, 0);
    *applied = 1;
    context->work->batchInstall.userCodeMark = 1;
    StoreUserCode(context, u"");
  }
  // Reached for a refused code, an empty code and "*" alike: each turns print logging off and
  // deletes the key.
  CfgSetItemValue(context, item::kdmPrintLog, 0);
  DeleteKey(section, u"SetUserCode", iniPath);
  return 1;
}

int UisApplyBatchPresets(const char16_t *iniPath, const char16_t *section, SettingsContext *context) {
  if (!context || !context->work || !iniPath || !section) return 0;
  // A reference into the work area, so every bit set below stays visible to later callers. It is
  // reset to 0 for each application.
  uint8_t &mask = context->work->batchInstall.authenticationMask;
  mask = 0;
  ClearReadOnly(iniPath);
  uint32_t jobBits = 0;
  // present means some key was in the section, valid or not, and it becomes the answer. modeTaken
  // means the authentication mode was changed, which starts the hand-over at the end.
  bool present = false;
  bool modeTaken = false;

  char16_t userId[kUserIdChars] = {};
  if (UisReadIniText(section, u"SetUserID", u"", userId, kUserIdChars, iniPath) > 0) {
    present = true;
    // A refused id is still deleted below and still makes present true.
    if (IsLettersAndDigits(userId, kUserIdMax)) {
      SetText(context, item::kdmUserID, userId);
      jobBits |= kJobUserId;
    }
  }
  DeleteKey(section, u"SetUserID", iniPath);

  char16_t owner[kOwnerChars] = {};
  if (UisReadIniText(section, u"SetOwnerID", u"", owner, kOwnerChars, iniPath) > 0) {
    present = true;
    // The owner is limited to 16 bytes in the system code page. The 18-character buffer lets a
    // 17-character owner through the read, so that this limit refuses it.
    if (SystemCodePageBytes(owner) <= kOwnerMaxBytes) {
      SetText(context, item::kdmOwnerName, owner);
      jobBits |= kJobOwner;
    }
  }
  DeleteKey(section, u"SetOwnerID", iniPath);

  char16_t key[kNetworkKeyChars] = {};
  UisReadIniText(section, u"SetAuthenticationNetworkKey", kAny, key, kNetworkKeyChars, iniPath);
  // The key counts as given when it exists with any value except "*", including an empty one.
  const bool keyGiven = !Equal(key, kAny);
  if (keyGiven) {
    present = true;
    modeTaken = true;
    // A network key implies secure authentication: both modes are forced to 1 and their own keys
    // are deleted. The ReadMode calls below then find them missing and cannot override.
    mask |= kBatchAuthMode | kBatchAuthSecureMode;
    if (!key[0]) {
      SetText(context, item::wdmAuthenticationNetworkKey, u"");
      // An empty key clears the item and is flagged as emptied, so the end hands it to the library
      // on its own.
      mask |= kBatchAuthNetworkKey | kBatchAuthNetworkKeyEmptied;
      jobBits |= kJobNetworkKey;
    } else if (IsLettersAndDigits(key, kNetworkKeyMax)) {
      SetText(context, item::wdmAuthenticationNetworkKey, key);
      mask |= kBatchAuthNetworkKey;
      jobBits |= kJobNetworkKey;
    }
    CfgSetItemValue(context, item::kdmPrnFuncAuthenticationSecureMode, 1);
    CfgSetItemValue(context, item::kdmPrnFuncAuthenticationMode, 1);
    DeleteKey(section, u"SetAuthenticationSecureMode", iniPath);
    DeleteKey(section, u"SetAuthenticationMode", iniPath);
    // The value leaves the file before the key does.
    CfgIniWriteString(section, u"SetAuthenticationNetworkKey", u" ", iniPath);
  }
  // The stack copy is cleared whether or not a key was read.
  Wipe(key, kNetworkKeyChars);
  DeleteKey(section, u"SetAuthenticationNetworkKey", iniPath);

  uint32_t value = 0;
  bool valid = false;
  // Already deleted, and so absent here, when a network key was given.
  if (ReadMode(iniPath, section, u"SetAuthenticationSecureMode", &value, &valid)) {
    present = true;
    // An invalid value leaves secure mode as it was, yet authentication mode is still turned on
    // below.
    if (valid) {
      CfgSetItemValue(context, item::kdmPrnFuncAuthenticationSecureMode, value);
      mask |= kBatchAuthMode | kBatchAuthSecureMode;
    }
    CfgSetItemValue(context, item::kdmPrnFuncAuthenticationMode, 1);
    modeTaken = true;
  }
  DeleteKey(section, u"SetAuthenticationSecureMode", iniPath);

  char16_t userName[kUserNameChars] = {};
  UisReadIniText(section, u"SetAuthenticationUserName", kAny, userName, kUserNameChars, iniPath);
  // An empty name clears the item and is flagged as emptied; a valid name is stored; a refused one
  // only turns the mode on.
  if (!Equal(userName, kAny)) {
    present = true;
    if (!userName[0]) {
      SetText(context, item::wdmAuthenticationUserName, u"");
      mask |= kBatchAuthMode | kBatchAuthUserName | kBatchAuthUserNameEmptied;
      jobBits |= kJobUserName;
    } else if (IsLettersAndDigits(userName, kUserNameMax)) {
      SetText(context, item::wdmAuthenticationUserName, userName);
      mask |= kBatchAuthMode | kBatchAuthUserName;
      jobBits |= kJobUserName;
    }
    CfgSetItemValue(context, item::kdmPrnFuncAuthenticationMode, 1);
    modeTaken = true;
  }
  DeleteKey(section, u"SetAuthenticationUserName", iniPath);

  // Read last, so an explicit mode, including "0", overrides the 1 set by the secure-mode or
  // user-name keys. After a network key this key is already gone.
  if (ReadMode(iniPath, section, u"SetAuthenticationMode", &value, &valid)) {
    present = true;
    if (valid) {
      CfgSetItemValue(context, item::kdmPrnFuncAuthenticationMode, value);
      mask |= kBatchAuthMode;
      modeTaken = true;
    }
  }
  DeleteKey(section, u"SetAuthenticationMode", iniPath);

  // When no value was accepted and the mode was untouched, nothing is handed over and DrvInstSet
  // stays unwritten.
  if (jobBits || modeTaken) {
    // An emptied key is sent alone, first, and taken out of jobBits so it is not sent twice.
    if (mask & kBatchAuthNetworkKeyEmptied) {
      SendJobItems(context, kJobNetworkKey);
      jobBits &= ~kJobNetworkKey;
    }
    if (mask & kBatchAuthUserNameEmptied) {
      // An emptied user name reaches the library as operation kJobOperationUserNameEmptied rather
      // than as an item. The close runs even when the open did not answer 0.
      if (UisOpenJobControl(context) == 0) UisJobControlCall(context, kJobOperationUserNameEmptied);
      UisCloseJobControl(context);
      jobBits &= ~kJobUserName;
    }
    // Example: SetUserID "ab12" plus an empty SetAuthenticationUserName give jobBits 8|0x800 and
    // mask 1|16|32. The name went by the call above, so only 8 is sent here.
    SendJobItems(context, jobBits);
    // Written only after the job items have been sent.
    UisWriteDrvInstSet(iniPath, section, 1);
  }
  // 1 when any key was present, even if every value was refused.
  return present ? 1 : 0;
}

int UisApplyBatchInstallIni(SettingsContext *context) {
  // The printer name is both the context's printer and the section read from the ini.
  const char16_t *section = PrinterName(context);
  const char16_t *ini = UisGetBatchInstallIniPath(context);
  if (!section || !ini || !FileExists(ini)) return 0;
  ClearReadOnly(ini);
  // The done marks are set here only for a section without DefaultNst. With a DefaultNst, this
  // step only copies its preset and quality files.
  if (!UisHasNoBatchPresets(ini, section)) {
    if (IsEmptyOrMissing(ini, section, u"DefaultNst")) {
      UisWriteBatchInstallDone(ini, section, 1);
      // The printer is marked in three places: the batch ini's section, the per-printer ini's
      // section, and a 4-byte printer-data value of 1 that UisIsBatchInstallDone reads.
      UisWriteBatchInstallDone(CfgGetPrinterIniPath(context), CfgGetPrinterSection(context), 1);
      const uint32_t one = 1;
      PerSetPrinterDataBinary(context->printer, &one, sizeof one, kDone);
    } else {
      CopyDefaultSettingsFiles(ini, section, context);
    }
  }
  int applied = 0;
  // The user code and preset steps run even when the section presets nothing. With every key
  // missing they change no items, though the user-code step still turns print logging off.
  UisApplyBatchUserCode(ini, section, &applied, context);
  UisApplyBatchPresets(ini, section, context);
  char16_t driverIni[kUisPathChars] = {};
  // An empty driver ini path skips that ini's spool keys. The batch ini's keys are applied after
  // it, with 0 as the last argument instead of 1.
  CopyCut(driverIni, kUisPathChars, UisGetDriverIniPathFor(context, nullptr));
  if (driverIni[0]) UisApplySpoolDirectoryKeys(driverIni, section, context, 1);
  UisApplySpoolDirectoryKeys(ini, section, context, 0);
  // 1 whenever the batch ini exists, whatever the steps answered.
  return 1;
}

int UisWriteBatchInstallDone(const char16_t *iniPath, const char16_t *section, int value) {
  if (!iniPath || !iniPath[0] || !section) return 0;
  // Twelve characters hold any int in decimal; the longest, "-2147483648", needs eleven plus the
  // terminator.
  char16_t text[12] = {};
  wnsprintfW(text, 12, u"%d", value);
  ClearReadOnly(iniPath);
  // The read-only bit is cleared first so the write can land.
  return CfgIniWriteString(section, kDone, text, iniPath) ? 1 : 0;
}

int UisResetBatchInstallDone(const char16_t *iniPath, const char16_t *section, int value) {
  return UisWriteBatchInstallDone(iniPath, section, value);
}

int UisWriteBatchInstallDoneEx(const char16_t *iniPath, const char16_t *section, int value, int alsoPrinterData,
                               SettingsContext *context) {
  int written = UisWriteBatchInstallDone(iniPath, section, value);
  if (alsoPrinterData && context) {
    const auto data = static_cast<uint32_t>(value);
    // When printer data is requested, the answer is 1 only when both writes succeeded.
    written &= PerSetPrinterDataBinary(context->printer, &data, sizeof data, kDone) ? 1 : 0;
  }
  return written;
}

int UisIsBatchInstallDone(HANDLE printer) {
  uint32_t value = 0;
  // An unreadable value answers 0, and so does a stored 0.
  return PerGetPrinterData(printer, &value, sizeof value, kDone) && value != 0 ? 1 : 0;
}

int UisWriteDrvInstSet(const char16_t *iniPath, const char16_t *section, int value) {
  if (!iniPath || !section) return 0;
  ClearReadOnly(iniPath);
  return CfgIniWriteString(section, kDrvInstSet, value ? u"1" : u"0", iniPath) ? 1 : 0;
}

int UisReadDrvInstSet(const char16_t *iniPath, const char16_t *section) {
  if (!iniPath || !section) return 0;
  // A missing key reads as 0.
  return static_cast<int>(CfgIniReadInt(section, kDrvInstSet, 0, iniPath));
}

int UisWriteUserCodeIni(const char16_t *printerName, int kind, SettingsContext *context) {
  char16_t ini[kUisPathChars] = {};
  // Writes go to the printer's section of the first-run ini in the data folder. Without a name, a
  // context or a path, nothing is written.
  if (!printerName || !context || !CfgBuildDataDirPath(ini, kUisPathChars, kFirstRunIniName, context) || !ini[0])
    return 0;
  // Kinds 0 and 2 switch the user code off; only kind 0 also empties the stored string.
  if (kind == 0 || kind == 2) {
    CfgIniWriteString(printerName, u"UserCode", u"0", ini);
    CfgIniWriteString(printerName, u"UserCodeFIX", u"0", ini);
    if (kind == 0) CfgIniWriteString(printerName, u"UserCodeString", u"", ini);
    return 1;
  }
  // Any other kind writes only when code use is on and the logging code is non-empty; otherwise it
  // answers 0 and writes nothing.
  if (CfgGetItemValue(context, item::kdmLogCodeUse) == 0) return 0;
  char16_t code[kUserCodeChars] = {};
  if (const ItemDescriptor *descriptor = CfgFindDescriptor(context, item::kdmLogCode))
    CfgReadItemText(context, descriptor, code);
  if (!code[0]) return 0;
  CfgIniWriteString(printerName, u"UserCode", u"1", ini);
  CfgIniWriteString(printerName, u"UserCodeFIX", u"1", ini);
  CfgIniWriteString(printerName, u"UserCodeString", code, ini);
  // Kind 1 also records the code as the most recent one, in a section shared by all printers.
  if (kind == 1) CfgIniWriteString(u"NORVE UserCode", u"MRUUserCode", code, ini);
  return 1;
}

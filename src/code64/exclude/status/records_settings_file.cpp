// The settings-file (code 1) and preset (code 56) records: a settings file
// imported into the session, the name and comment a file or a preset
// carries, read back in the system code page with "\n" as CR LF.
#include <cstring>

#include "core/feature_modules.hpp"
#include "core/file_copies.hpp"
#include "core/file_names.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_queries.hpp"
#include "core/user_lists.hpp"
#include "melvexc/melvexc.h"
#include "numeric/capability_dispatch.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/numeric_interface.hpp"
#include "numeric/services.hpp"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"

namespace {

using namespace melv::item;

constexpr uint32_t kNothingTransferred = kTransferStatusHeaderRefused;
constexpr uint32_t kImportForReading = kFileUnfiltered;
constexpr int kNameChars = 36;
constexpr int kCommentChars = 512;
constexpr uint32_t kUserCodeFieldsBack[] = {2, 4, 8, 16, 128, 2048};

int32_t Refuse(ApiSession *session, int32_t error) {
  ApiSetLastError(session, error);
  return kRefused;
}

// The record's path as an absolute path of an existing file.
bool FilePath(const MelvStatusSettingsFile *r, char16_t *wide) {
  return ApiTextEnds(r->szPath, sizeof r->szPath) && ApiWiden(r->szPath, wide, MELVDRV_PATH_CHARS + 1) &&
         CfgIsAbsolutePath(wide) && CfgFileExists(wide);
}

// A text in the system code page into a field, every "\n" (backslash, n)
// turned into CR LF, cut on a character boundary inside the field.
void PutText(const char16_t *text, char *field, uint32_t width, bool lineBreaks) {
  char16_t expanded[kCommentChars * 2 + 2] = {};
  size_t n = 0;
  for (const char16_t *p = text; *p && n + 2 < sizeof expanded / sizeof expanded[0]; ++p) {
    if (lineBreaks && p[0] == u'\\' && p[1] == u'n') {
      expanded[n++] = u'\r';
      expanded[n++] = u'\n';
      ++p;
    } else {
      expanded[n++] = *p;
    }
  }
  ApiWideToSlot(field, width, expanded);
}

void ReadNameAndComment(const char16_t *section, const char16_t *nameKey, const char16_t *commentKey,
                        const char16_t *file, MelvStatusSettingsFile *r) {
  char16_t name[kNameChars + 1] = {}, comment[kCommentChars + 1] = {};
  CfgIniReadString(section, nameKey, u"", name, kNameChars + 1, file);
  CfgIniReadString(section, commentKey, u"", comment, kCommentChars + 1, file);
  PutText(name, r->szName, sizeof r->szName, false);
  PutText(comment, r->szComment, sizeof r->szComment, true);
}

// The file imported into the context whole: the import answered 1 and its
// transfer is done. A file with a key missing or a value not whole answers
// 0; the refusal of the set rolls its settings back.
bool Imported(SettingsContext *context, const char16_t *path, uint32_t flags) {
  CfgSetTransferStatus(context, kNothingTransferred);
  const int result = CfgGetHooks().importSettings(context->printer, path, flags, context);
  return result != 0 && CfgGetTransferStatus(context) == kTransferStatusDone;
}

}  // namespace

MELV_STATUS_SET(StSetSettingsFile) {
  (void)code, (void)changed, (void)mode;
  const auto *r = static_cast<const MelvStatusSettingsFile *>(record);
  SettingsContext *context = session->context;
  const uint32_t method = ApiItem(session, kdmPrnMethod);
  if (method == 3 || method == 5 || method == 7) return kRefused;
  char16_t path[MELVDRV_PATH_CHARS + 1] = {};
  if (!FilePath(r, path)) return Refuse(session, kErrFile);
  if (context->work) context->work->chapters.loaded = 1;  // the file's chapters stand
  // The import checks the file's values against the lock data itself. Any
  // status but done is a refusal: a file that cannot be read or that the
  // locks refuse is not taken.
  if (!Imported(context, path, 0)) return Refuse(session, kErrSettingsFile);
  if (!ApiItem(session, kdmFuncSelectMargin)) ApiResetMarginItems(context);
  ApiReadUserCodeFields(context, 1);
  for (uint32_t field : kUserCodeFieldsBack) ApiWriteUserCodeField(context, field);
  PerWriteItemsToPrinterData(context->printer, context);
  return kTaken;
}

MELV_STATUS_GET(StGetSettingsFile) {
  (void)version;
  if (!record) return static_cast<int32_t>(ApiStatusRecordSize(code, 1));
  auto *r = static_cast<MelvStatusSettingsFile *>(record);
  SettingsContext *context = session->context;
  char16_t path[MELVDRV_PATH_CHARS + 1] = {};
  if (!FilePath(r, path)) return Refuse(session, kErrFile);
  CfgPushHistory(context);  // into the history's own buffers: it cannot fail
  const bool read = Imported(context, path, kImportForReading);
  if (read) ReadNameAndComment(CfgGetPrinterSection(context), u"wdmPresetName", u"wdmPresetComment", path, r);
  CfgPopHistory(context, 1);
  return read ? static_cast<int32_t>(ApiStatusRecordSize(code, 1)) : Refuse(session, kErrSettingsFile);
}

// --- Presets ------------------------------------------------------------------------

MELV_STATUS_SET(StSetPreset) {
  (void)changed, (void)mode;
  const uint32_t version = RecordVersion(record);
  if (version <= 1 || !ApiTakeRecordVersion(code, version, nullptr)) return kRefused;
  const auto *r = static_cast<const MelvStatusSettingsFile *>(record);
  SettingsContext *context = session->context;
  if (r->lPresetNumber < 1 || r->lPresetNumber > CfgGetPresetCount(context)) return kRefused;
  ApiPut(session, kdmPresetNo, static_cast<uint32_t>(r->lPresetNumber - 1));
  CfgApplyPresetByIndex(context, r->lPresetNumber - 1);
  CfgSaveArea3ToIni(context);
  return kTaken;
}

MELV_STATUS_SET(StVerifyPreset) {
  (void)code, (void)changed, (void)mode;
  const auto preset = static_cast<int8_t>(ApiItem(session, kdmPresetNo));
  return preset + 1 == static_cast<const MelvStatusSettingsFile *>(record)->lPresetNumber ? kTaken : kRefused;
}

MELV_STATUS_GET(StGetPreset) {
  const StatusVersionRow *row = ApiTakeRecordVersion(code, version <= 1 ? 2 : version, nullptr);
  if (!row) return Refuse(session, kErrVersion);
  if (!ApiHasCapability(session, CapabilityCode::kPresets)) return kRefused;
  if (!record) return static_cast<int32_t>(ApiStatusRecordSize(code, version));
  auto *r = static_cast<MelvStatusSettingsFile *>(record);
  SettingsContext *context = session->context;
  int32_t number = r->lPresetNumber;
  if (number == 0) {
    if (ApiGetEffectiveVersion() < MELVDRV_VERSION_CURRENT_PRESET) return Refuse(session, kErrRefused);
    // The current preset; 255 (read -1) and 254 both mean none: the record
    // then carries empty texts.
    const auto held = static_cast<int8_t>(ApiItem(session, kdmPresetNo));
    std::memset(r->szName, 0, sizeof r->szName);
    std::memset(r->szComment, 0, sizeof r->szComment);
    if (held == -1 || held == -2) return static_cast<int32_t>(row->size);
    number = held + 1;
  }
  if (number < 1 || number > CfgGetPresetCount(context)) return Refuse(session, kErrRefused);
  char16_t nameKey[32], commentKey[32];
  CfgFormatPresetKey(nameKey, number - 1, 1);
  CfgFormatPresetKey(commentKey, number - 1, 2);
  ReadNameAndComment(CfgGetPrinterSection(context), nameKey, commentKey, CfgGetPrinterIniPath(context), r);
  return static_cast<int32_t>(row->size);
}

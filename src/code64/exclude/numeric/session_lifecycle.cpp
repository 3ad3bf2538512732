// Sessions of the numeric interface from enable to disable: the interface
// version a driver names, the session with its context and block, the
// caller's version, the last error and the quality copy of the settings.
#include <cstring>
#include <initializer_list>

#include "core/chapters.hpp"
#include "core/context.hpp"
#include "core/devmode_merge.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "numeric/all_capabilities.hpp"
#include "numeric/numeric_interface.hpp"
#include "numeric/services.hpp"
#include "plat/text.h"

namespace {

namespace item = melv::item;

constexpr int kVersionNameChars = 256;  // a printer name read for its version
constexpr int kUserQualityEntry = 128;   // the quality entry of the user's own set (macro 160)
constexpr uint32_t kUserQualityName = 922;  // its name, a string of the UI library
constexpr int kStampOfStatus = 256;
constexpr int kIniValueChars = 1025;

// Sizes the constraint map by the highest status code of the requested version, so that version
// must be settled before a session opens. The block is attached to the session before its parts
// are allocated, so on any failure the caller's CloseSession releases what was made. The quality
// copy starts as the buffer just opened, so a restore before any save goes back to the enable-time
// values.
bool AllocateBlock(ApiSession *session) {
  auto *block = static_cast<ApiSessionBlock *>(CfgAlloc(sizeof(ApiSessionBlock)));
  if (!block) return false;
  session->block = block;
  const ApiCodeCounts counts = ApiGetCodeCountsFor(kStatusCodes, ApiGetRequestedVersion());
  block->constraintCodes = static_cast<uint32_t>(counts.highest);
  // One entry per related-item slot of each code up to the highest, plus one byte: a highest code
  // of 269 with 8 slots gives 2152 entries of 8 bytes, 17217 bytes.
  block->constraintMap = static_cast<StatusConstraint *>(
      CfgAlloc(static_cast<size_t>(counts.highest) * kStatusRelatedItems * sizeof(StatusConstraint) + 1));
  block->qualityCopy = static_cast<uint8_t *>(CfgAlloc(kSettingsBufferSize));
  if (!block->constraintMap || !block->qualityCopy) return false;
  std::memcpy(block->qualityCopy, session->context->buffer, kSettingsBufferSize);
  block->lastError = 0;
  return true;
}

// Quality entry 128 names the file of entry 0 with the character before
// its extension's dot made 'y'.
void PrepareUserQualityEntry(SettingsContext *context) {
  const char16_t *ini = CfgGetPrinterIniPath(context);
  const char16_t *section = CfgGetPrinterSection(context);
  if (!ini || !ini[0] || !section) return;
  char16_t key[kListKeyChars + 8];
  char16_t file[kIniValueChars];
  CfgFormatQualityKey(key, 0, 0);
  CfgIniReadString(section, key, u"", file, kIniValueChars, ini);
  // The last dot counts, so for abc.ini dot is 3 and character 2 becomes 'y', giving aby.ini; no
  // dot, or a dot only at index 0, writes nothing.
  int dot = -1;
  for (int i = 0; file[i]; ++i)
    if (file[i] == u'.') dot = i;
  if (dot < 1) return;
  file[dot - 1] = u'y';
  // The key of entry 128 is reused: with Name appended it takes the display name loaded below.
  CfgFormatQualityKey(key, kUserQualityEntry, 0);
  CfgIniWriteString(section, key, file, ini);
  char16_t name[kIniValueChars];
  CfgLoadString(context, kUserQualityName, name, kIniValueChars, 0);
  lstrcatW(key, u"Name");
  CfgIniWriteString(section, key, name, ini);
}

// Stamp 256, the current watermark of the status interface, made once from
// stamp 0 without a text.
void EnsureStamp256(SettingsContext *context) {
  if (ApiHasStamp256(context)) return;
  CfgPushHistory(context);
  CfgLoadStamp(context, 0);
  CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmWmCharName), u"");
  CfgSaveStamp(context, kStampOfStatus);
  CfgPopHistory(context, 1);
}

// Unregisters first, so the handle finds nothing while the parts are freed; each part is checked,
// so a session left half made by a failed enable can be passed.
void CloseSession(ApiSession *session) {
  if (!session) return;
  ApiUnregisterSession(session);
  if (ApiSessionBlock *block = session->block) {
    CfgFree(block->constraintMap);
    CfgFree(block->qualityCopy);
    CfgFree(block);
    session->block = nullptr;
  }
  if (session->context) {
    // Cleared before the release: these handles were opened by ApiEnable or by a SessionPrinter
    // scope, which close them.
    session->context->printer = nullptr;
    session->context->secondPrinter = nullptr;
    CfgReleaseContext(session->context);
    CfgPurgeContextCache(1);
  }
  CfgFree(session);
}

// Enable steps 5 to 11 on the open printer → the session, or null with
// everything made so far released.
ApiSession *OpenSession(HANDLE printer, const char16_t *name) {
  auto *session = static_cast<ApiSession *>(CfgAlloc(sizeof(ApiSession)));
  if (!session) return nullptr;
  session->context = CfgOpenContext(printer, printer, name, kModeNumeric);
  if (!session->context) {
    CfgFree(session);
    return nullptr;
  }
  SettingsContext *context = session->context;
  ApiSyncShiftItems(context);
  lstrcpynW(session->printerName, name, kSessionNameChars);
  if (!AllocateBlock(session) || !RulGetChapterList(context)) {
    CloseSession(session);
    return nullptr;
  }
  context->work->chapters.loaded = 0;
  CfgEnsureChapterData(context);
  CfgRefreshEnvironmentItems(context);
  ApiSetOSKind(context);
  PrepareUserQualityEntry(context);
  EnsureStamp256(context);
  ApiBindItemControlNode(item::kdmPresetNo, context);
  ApiRefreshLoadShareList(context);
  return session;
}

// The print subsystem's default device mode, asked once and discarded → false
// when its buffer cannot be had.
bool AskDefaultDevmode(HANDLE printer, char16_t *name) {
  // With no buffers and mode 0 the call answers the size a device mode needs; a size of 0 or below
  // lets the enable go on, and only a failed allocation stops it.
  const LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
  if (size <= 0) return true;
  auto *devmode = static_cast<DEVMODEW *>(CfgAlloc(static_cast<size_t>(size)));
  if (!devmode) return false;
  DocumentPropertiesW(nullptr, printer, name, devmode, nullptr, DM_OUT_BUFFER);
  CfgFree(devmode);
  return true;
}

}  // namespace

// Converts with the ANSI code page. out is emptied first, so every failure leaves an empty string;
// an empty input succeeds, while invalid bytes or an output too small for text and terminator
// fail.
bool ApiWiden(const char *text, char16_t *out, int size) {
  if (!out || size <= 0) return false;
  out[0] = 0;
  if (!text) return false;
  if (!text[0]) return true;
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, out, size) > 0) return true;
  out[0] = 0;
  return false;
}

int32_t ApiCheckApiVersion(const char *printerName) {
  char16_t name[kVersionNameChars];
  if (!printerName || !printerName[0] || !ApiWiden(printerName, name, kVersionNameChars)) return 0;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr)) printer = nullptr;
  const int32_t read = ApiReadApiVersion(printer);
  ApiClosePrinter(printer);
  return ApiTakeRequestedVersion(read);
}

uint32_t ApiEnable(const char *printerName) {
  if (!printerName || !printerName[0]) return 0;
  // Its result is dropped: it runs first so the requested version that ApiSelectSupportedSets and
  // AllocateBlock read follows the driver's version.
  ApiCheckApiVersion(printerName);
  ApiSelectSupportedSets(ApiGetRequestedVersion());
  char16_t name[kSessionNameChars];
  if (!ApiWiden(printerName, name, kSessionNameChars)) return 0;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr) || !printer) return 0;
  ApiSession *session = AskDefaultDevmode(printer, name) ? OpenSession(printer, name) : nullptr;
  uint32_t handle = 0;
  if (session) {
    handle = ApiRegisterSession(session);
    // The enable's printer is closed below, so the context must not keep it; later calls open
    // their own through SessionPrinter.
    session->context->printer = nullptr;
    session->context->secondPrinter = nullptr;
    if (!handle) CloseSession(session);
  }
  ClosePrinter(printer);
  return handle;
}

// Returns 1 for any handle, even 0 or an unknown one, since CloseSession ignores null.
int32_t ApiDisable(uint32_t handle) {
  CloseSession(ApiFindSession(handle));
  return 1;
}

void ApiDisableAllSessions() {
  while (ApiSession *session = ApiAnySession()) CloseSession(session);
}

// The caller's version is the 32-bit value at byte offset 4 of its record, read with memcpy so
// alignment does not matter. The effective version is the lower of the clamped caller version and
// the requested one: a clamped 5 against a requested 9 gives 5. The setter takes no session.
int32_t ApiInit(uint32_t handle, const void *caller) {
  if (!ApiFindSession(handle) || !caller) return 0;
  int32_t version = 0;
  std::memcpy(&version, static_cast<const uint8_t *>(caller) + 4, sizeof version);
  const int32_t requested = ApiGetRequestedVersion();
  version = ApiClampVersion(version);
  ApiSetEffectiveVersion(version < requested ? version : requested);
  return 1;
}

int32_t ApiGetLastError(uint32_t handle) {
  ApiSession *session = ApiFindSession(handle);
  // -1 tells "no answer" apart from a stored 0; ApiPeekLastError reads the value whatever the
  // version.
  if (!session || !session->block || ApiGetEffectiveVersion() < MELVDRV_VERSION_LAST_ERROR) return -1;
  return session->block->lastError;
}

int32_t ApiSaveQualityData(uint32_t handle) {
  ApiSession *session = ApiFindSession(handle);
  if (!session || !session->block || !session->block->qualityCopy || !session->context->buffer) return 0;
  std::memcpy(session->block->qualityCopy, session->context->buffer, kSettingsBufferSize);
  return 1;
}

// Unlike the save, the restore copies nothing back whole: only items whose state has a
// kStateQualityMask bit, plus the three macro items by id, get their value read from the copy and
// written through CfgWriteItemValue, so every other item keeps its current value.
int32_t ApiRestoreQualityData(uint32_t handle) {
  ApiSession *session = ApiFindSession(handle);
  if (!session || !session->block || !session->block->qualityCopy) return 0;
  SettingsContext *context = session->context;
  uint8_t *copy = session->block->qualityCopy;
  const auto restore = [&](ItemDescriptor *descriptor) {
    if (descriptor) CfgWriteItemValue(context, descriptor, CfgReadBufferItemValue(copy, descriptor));
  };
  if (context->items && context->items->rows)
    for (int i = 0; i < context->items->count; ++i)
      if (context->items->rows[i].state & kStateQualityMask) restore(&context->items->rows[i]);
  for (uint16_t id : {item::kdmPrintMacro, item::kdmBalanceMacro, item::kdmUseUserMacro})
    restore(CfgFindDescriptor(context, id));
  return 1;
}

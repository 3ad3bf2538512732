// The device-option fetch: the decision where the option set comes from,
// the fetch with its bookkeeping, and one query session with the
// bidirectional manager (load, open, model check, query, parse, close).
#include <cstring>

#include "core/buffer_fields.hpp"
#include "core/driver_folder.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/bidi_flag.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/bidi_library.hpp"
#include "core/persistence/device_options.hpp"
#include "core/settings_context.hpp"

#include "core/hooks.hpp"
#include "core/persistence/device_reply.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "plat/format.h"
#include "plat/text.h"

namespace item = melv::item;

namespace {

constexpr const char16_t *kModelsKeyFormat = u"Models%d";
// The numbered model keys asked at most; a list ends at its first missing
// key long before.
constexpr int kMostModelKeys = 1000;

bool ClientSide(SettingsContext *context) { return CfgGetServerClientMode(context) == 1; }

// Whether the printer's reported model may be asked: with the model switch
// on, it must be one of the "Models<n>" list of the driver data ini, or
// "Models" when the list is empty.
bool ModelAccepted(SettingsContext *context, const char16_t *reported, const char16_t *modelName) {
  if (!PerIsBidiModelCheckOn(context)) return true;
  char16_t ini[kPathChars] = {};
  char16_t section[kDriverNameChars] = {};
  lstrcpynW(ini, CfgGetDriverIniPath(context), kPathChars);
  if (const char16_t *driver = CfgGetDriverName(context)) lstrcpynW(section, driver, kDriverNameChars);
  for (int n = 1; n <= kMostModelKeys; ++n) {
    char16_t key[16];
    wsprintfW(key, kModelsKeyFormat, n);
    char16_t name[kModelNameChars] = {};
    if (CfgIniReadString(section, key, u"", name, kModelNameChars, ini) == 0) {
      // No list at all: the single model name decides.
      return n == 1 && lstrcmpW(reported, modelName) == 0;
    }
    if (lstrcmpW(reported, name) == 0) return true;
  }
  return false;
}

// The session once the library is loaded → 1 when the reply parsed.
int QueryLoaded(const NORVE_BIDI_API &ops, uint32_t flags, SettingsContext *context, const char16_t *modelName) {
  char16_t printer[kPrinterNameChars] = {};
  lstrcpynW(printer, CfgGetPrinterName(context), kPrinterNameChars);
  HANDLE handle = nullptr;
  DWORD connected = 0;
  if (!ops.Open || !ops.Open(printer, &handle, &connected) || !handle) {
    PerRecordBidiError(context);
    return 0;
  }
  int result = 0;
  char16_t reported[kModelNameChars] = {};
  HANDLE reply = nullptr;
  ULONGLONG unused = 0;
  const uint32_t mask = flags & kFetchVersionOnly       ? BIDI_QUERY_VERSION
                        : PerIsCustomMediaFeatureOn(context) ? BIDI_QUERY_FULL_MEDIA
                                                             : BIDI_QUERY_FULL;
  bool ok = connected && ops.GetModelName && ops.GetModelName(handle, 0, reported, kModelNameChars);
  reported[kModelNameChars - 1] = 0;
  ok = ok && ModelAccepted(context, reported, modelName) && ops.Query &&
       PerBidiCallSucceeded(ops.Query(handle, &reply, mask, &unused));
  if (ok) {
    result = flags & kFetchVersionOnly ? PerParseVersionReply(&ops, handle, reply, context)
                                       : PerParseDeviceReply(&ops, handle, reply, context);
  }
  // The error of the call that failed, read before anything else runs.
  if (!result) PerRecordBidiError(context);
  if (ops.Close) ops.Close(handle);
  return result;
}

// Empties a narrow text item (the version items of a failed fetch).
void EmptyText(SettingsContext *context, uint16_t id) { PerStoreNarrowText(context, id, nullptr, 0); }

}  // namespace

void *PerSaveQueryState(SettingsContext *, void *) { return nullptr; }

void PerRestoreQueryState(SettingsContext *, void *) {}

int PerRunBidiQuery(uint32_t, uint32_t flags, SettingsContext *context) {
  if (!context || !context->work) return 0;
  char16_t modelName[kModelNameChars] = {};
  const char16_t *models = CfgReadModelName(context);
  if (!models || !models[0]) return 0;
  lstrcpynW(modelName, models, kModelNameChars);
  BidiLibrary library{};
  if (!PerLoadBidiLibrary(context, &library)) return 0;
  const int result = QueryLoaded(library.ops, flags, context, modelName);
  PerFreeBidiLibrary(&library);
  return result;
}

int PerTestBidiConnection(SettingsContext *context, uint32_t) {
  BidiLibrary library{};
  if (!PerLoadBidiLibrary(context, &library)) return 0;
  char16_t printer[kPrinterNameChars] = {};
  lstrcpynW(printer, CfgGetPrinterName(context), kPrinterNameChars);
  HANDLE handle = nullptr;
  DWORD connected = 0;
  int answer = 0;
  if (library.ops.Open && library.ops.Open(printer, &handle, &connected) && handle) {
    answer = connected ? 1 : 0;
    if (library.ops.Close) library.ops.Close(handle);
  }
  PerFreeBidiLibrary(&library);
  return answer;
}

int PerFetchDeviceOptions(SettingsContext *context, void *state, uint32_t flags) {
  if (!context || !context->work) return 0;
  if (PerGetNrvlnkConnectionState(context) == kRemoteConfigConnected) return 1;
  if (!PerIsBidiSupported(context)) {
    CfgSetBiDirect(context, 0);
    return 1;
  }
  void *saved = flags & kFetchWithState ? CfgGetHooks().saveQueryState(context, state) : nullptr;
  int result = 0;
  if (CfgIsBidiEnabledPrinter(context) && PerTestBidiConnection(context, flags)) {
    result = PerRunBidiQuery(0, flags, context);
  }
  if (result) {
    PerWriteBidiFlag(context->printer, 1);
    PerWriteBidiFunc(context->printer, CfgGetBidiFunc(context));
    CfgSetBiDirect(context, 1);
    // Where printer data cannot be written the results wait in the bidi
    // ini for a user who can.
    if (PerCanWritePrinterData(context)) {
      PerDeleteBidiIniSection(context);
    } else if (!ClientSide(context)) {
      PerSaveSettingsToBidiIni(context);
    }
  } else {
    CfgSetBiDirect(context, 0);
    EmptyText(context, item::kdmSystemVersion);
    EmptyText(context, item::kdmEmulationVersion);
  }
  if (flags & kFetchWithState) CfgGetHooks().restoreQueryState(context, saved);
  return result;
}

int PerFetchDeviceOptionsDefault(SettingsContext *context) {
  return PerFetchDeviceOptions(context, nullptr, kFetchWin9xLibrary);
}

uint32_t PerFetchDeviceOptionsWithState(SettingsContext *context, void *state) {
  return static_cast<uint32_t>(PerFetchDeviceOptions(context, state, kFetchWithState));
}

int PerResolveDeviceOptionSource(SettingsContext *context, int fetch) {
  if (!context || !context->work) return 0;
  const bool stored = ClientSide(context) || !PerHasBidiFlagInIni(context) ? PerIsBidiFlagSet(context->printer) != 0
                                                                            : PerGetBidiFlagFromIni(context) != 0;
  if (stored) return PerMarkBiDirect(context);
  if (fetch) return PerFetchDeviceOptionsDefault(context);
  CfgSetBiDirect(context, 0);
  return 0;
}

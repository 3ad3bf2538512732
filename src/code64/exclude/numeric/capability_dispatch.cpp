// The frame of MELVDrvGetCaps and the capability dispatch: the named
// mutex around the whole query, the supported-status bitmap of code 0, the
// all-capabilities block, and a code's handler run with the session's
// printer open and the last error kept as the handler leaves it.
#include "numeric/capability_dispatch.hpp"

#include <cstring>

#include "core/system_services.hpp"
#include "numeric/all_capabilities.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/services.hpp"

namespace {


using C = CapabilityCode;

// Codes whose record's item must be available, and codes a terminal-server
// session does not get.
bool RequiresAvailability(CapabilityCode code) {
  switch (code) {
    case C::kColor: case C::kColorPlanes: case C::kColorModes: case C::kSaturation: case C::kColorBalance:
    case C::kColorRevision: case C::kEmfSpool: case C::kFoldTypes: case C::kFolding:
      return true;
    default:
      return code >= C::kSaturationMax && code <= C::kBalanceMacroNames;
  }
}
bool WithheldOnTerminalServer(CapabilityCode code) {
  return (code >= C::kJobBinder && code <= C::kOverlayJobs) || (code >= C::kJobPause && code <= C::kJobPrintAndSave);
}

// The room of the caller's data: what the last count query of the code
// answered, or unbounded when the caller never asked.
uint32_t CapacityOf(const ApiSession *session, CapabilityCode code) {
  const uint32_t n = CodeNumber(code);
  if (n > kCapabilitySecondLast || !session->listCounted[n]) return UINT32_MAX;
  return static_cast<uint32_t>(session->listCounts[n]);
}

void NoteCount(ApiSession *session, CapabilityCode code, int32_t answer) {
  const uint32_t n = CodeNumber(code);
  if (n > kCapabilitySecondLast || answer < 0) return;
  session->listCounts[n] = answer;
  session->listCounted[n] = 1;
}

}  // namespace

int32_t ApiSupportedStatusBitmap(void *data) {
  const int32_t version = ApiGetEffectiveVersion();
  const int32_t size = version < MELVDRV_VERSION_WIDE_CODE_SETS ? kCodeSetBytesBelow6 : kCodeSetBytes;
  if (!data) return size;
  auto *set = static_cast<uint8_t *>(data);
  std::memset(set, 0, static_cast<size_t>(size));
  const uint32_t limit = static_cast<uint32_t>(size) * 8;
  ApiForEachCode(kStatusCodes, version, [&](uint32_t code) {
    if (code <= limit && ApiIsCodeSupported(kStatusCodes, code)) ApiCodeSetPut(set, code);
  });
  return size;
}

int32_t ApiDispatchCapability(ApiSession *session, CapabilityCode code, void *data) {
  const CapabilityCommand *command = ApiFindCapabilityCommand(CodeNumber(code));
  if (!session || !command || !command->supported || !command->handler) return 0;
  SessionPrinter printer(session);
  if (!printer.open()) {
    ApiSetLastError(session, MELVDRV_ERROR_RESOURCE);
    return -1;
  }
  SettingsContext *context = session->context;
  if (RequiresAvailability(code) && !ApiIsItemAvailable(context, static_cast<uint16_t>(command->item))) return 0;
  if (WithheldOnTerminalServer(code) && ApiIsTerminalServerSession(context)) return 0;
  const int32_t saved = ApiPeekLastError(session);
  ApiSetLastError(session, MELVDRV_ERROR_RESOURCE);
  ApiCall call{session, context, command, code, data, data ? CapacityOf(session, code) : 0};
  const int32_t answer = command->handler(call);
  if (answer != -1) ApiRestoreLastError(session, saved);
  if (!data) NoteCount(session, code, answer);
  return answer;
}

int32_t ApiAskCode(ApiCall &call, CapabilityCode code, void *data) {
  const CapabilityCommand *command = ApiCapabilityRecord(CodeNumber(code));
  if (!command || !command->handler) return 0;
  ApiCall inner{call.session, call.context, command, code, data, data ? UINT32_MAX : 0};
  return command->handler(inner);
}

int32_t ApiGetCaps(uint32_t handle, uint32_t code, void *data) {
  CfgLockTseMutex(nullptr);
  int32_t answer = -1;
  if (ApiSession *session = ApiFindSession(handle)) {
    if (code == CodeNumber(CapabilityCode::kSupportedStatus))
      answer = ApiSupportedStatusBitmap(data);
    else if (code == kBuildAllCapabilities)
      answer = ApiBuildAllCapabilities(session);
    else if (code == kFreeAllCapabilities)
      answer = ApiFreeAllCapabilities(data);
    else
      answer = ApiIsCodeSupported(kCapabilityCodes, code)
                   ? ApiDispatchCapability(session, static_cast<CapabilityCode>(code), data)
                   : 0;
  }
  CfgUnlockTseMutex(nullptr);
  return answer;
}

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

constexpr int32_t kResourceError = 100;
constexpr int32_t kCodeSetVersion = 6;  // from this version the code-0 answer is 64 bytes

// Codes whose record's item must be available, and codes a terminal-server
// session does not get.
bool RequiresAvailability(uint32_t code) {
  switch (code) {
    case 8: case 55: case 61: case 64: case 65: case 70: case 72: case 75: case 126:
      return true;
    default:
      return code >= 262 && code <= 269;
  }
}
bool WithheldOnTerminalServer(uint32_t code) { return (code >= 49 && code <= 53) || (code >= 121 && code <= 123); }

// The room of the caller's data: what the last count query of the code
// answered, or unbounded when the caller never asked.
uint32_t CapacityOf(const ApiSession *session, uint32_t code) {
  if (code > kCapabilitySecondLast || !session->listCounted[code]) return UINT32_MAX;
  return static_cast<uint32_t>(session->listCounts[code]);
}

void NoteCount(ApiSession *session, uint32_t code, int32_t answer) {
  if (code > kCapabilitySecondLast || answer < 0) return;
  session->listCounts[code] = answer;
  session->listCounted[code] = 1;
}

}  // namespace

int32_t ApiSupportedStatusBitmap(void *data) {
  const int32_t version = ApiGetEffectiveVersion();
  const int32_t size = version < kCodeSetVersion ? kCodeSetBytesBelow6 : kCodeSetBytes;
  if (!data) return size;
  auto *set = static_cast<uint8_t *>(data);
  std::memset(set, 0, static_cast<size_t>(size));
  const uint32_t limit = static_cast<uint32_t>(size) * 8;
  ApiForEachCode(kStatusCodes, version, [&](uint32_t code) {
    if (code <= limit && ApiIsCodeSupported(kStatusCodes, code)) ApiCodeSetPut(set, code);
  });
  return size;
}

int32_t ApiDispatchCapability(ApiSession *session, uint32_t code, void *data) {
  const CapabilityCommand *command = ApiFindCapabilityCommand(code);
  if (!session || !command || !command->supported || !command->handler) return 0;
  SessionPrinter printer(session);
  if (!printer.open()) {
    ApiSetLastError(session, kResourceError);
    return -1;
  }
  SettingsContext *context = session->context;
  if (RequiresAvailability(code) && !ApiIsItemAvailable(context, static_cast<uint16_t>(command->item))) return 0;
  if (WithheldOnTerminalServer(code) && ApiIsTerminalServerSession(context)) return 0;
  const int32_t saved = ApiPeekLastError(session);
  ApiSetLastError(session, kResourceError);
  ApiCall call{session, context, command, code, data, data ? CapacityOf(session, code) : 0};
  const int32_t answer = command->handler(call);
  if (answer != -1) ApiRestoreLastError(session, saved);
  if (!data) NoteCount(session, code, answer);
  return answer;
}

int32_t ApiAskCode(ApiCall &call, uint32_t code, void *data) {
  const CapabilityCommand *command = ApiCapabilityRecord(code);
  if (!command || !command->handler) return 0;
  ApiCall inner{call.session, call.context, command, code, data, data ? UINT32_MAX : 0};
  return command->handler(inner);
}

int32_t ApiGetCaps(uint32_t handle, uint32_t code, void *data) {
  CfgLockTseMutex(nullptr);
  int32_t answer = -1;
  if (ApiSession *session = ApiFindSession(handle)) {
    if (code == 0)
      answer = ApiSupportedStatusBitmap(data);
    else if (code == kBuildAllCapabilities)
      answer = ApiBuildAllCapabilities(session);
    else if (code == kFreeAllCapabilities)
      answer = ApiFreeAllCapabilities(data);
    else
      answer = ApiIsCodeSupported(kCapabilityCodes, code) ? ApiDispatchCapability(session, code, data) : 0;
  }
  CfgUnlockTseMutex(nullptr);
  return answer;
}

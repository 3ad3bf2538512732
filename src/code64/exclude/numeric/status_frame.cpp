// The frame of MELVDrvSetStatus and MELVDrvGetStatus: handle 0 and codes
// outside the supported status set are refused here, everything else goes
// to the status engine.
#include "numeric/numeric_interface.hpp"

namespace {

constexpr int32_t kNotSupported = 2;

ApiSession *SupportedSession(uint32_t handle, uint32_t code) {
  ApiSession *session = ApiFindSession(handle);
  if (session && !ApiIsCodeSupported(kStatusCodes, code)) {
    ApiSetLastError(session, kNotSupported);
    return nullptr;
  }
  return session;
}

}  // namespace

int32_t ApiSetStatusFrame(uint32_t handle, uint32_t code, void *record, void *changed, uint32_t mode) {
  ApiSession *session = SupportedSession(handle, code);
  return session ? ApiSetStatus(session, code, record, static_cast<uint8_t *>(changed), mode) : -1;
}

int32_t ApiGetStatusFrame(uint32_t handle, uint32_t code, void *record, uint32_t version) {
  ApiSession *session = SupportedSession(handle, code);
  return session ? ApiGetStatus(session, code, record, version) : -1;
}

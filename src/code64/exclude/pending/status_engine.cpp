// Pending: the status engine. Until it lands every supported status code
// answers as one without a record: -1 with last error 100.
#include "numeric/numeric_interface.hpp"

namespace {

constexpr int32_t kResourceError = 100;

}  // namespace

int32_t ApiSetStatus(ApiSession *session, uint32_t, void *, uint8_t *, uint32_t) {
  ApiSetLastError(session, kResourceError);
  return -1;
}

int32_t ApiGetStatus(ApiSession *session, uint32_t, void *, uint32_t) {
  ApiSetLastError(session, kResourceError);
  return -1;
}

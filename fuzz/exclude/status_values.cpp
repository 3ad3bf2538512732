// Value records of the numeric interface's status codes from an outside
// program: the input chooses the code, set or get, the set's mode, the
// record's version and its bytes, in a block of exactly the size of the
// layout the version names (the callers' contract). After every refused
// set the device-mode area and area 3 must be as before the call.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/model_types.hpp"
#include "fuzz_printer.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/numeric_interface.hpp"
#include "numeric/services.hpp"
#include "status/status_terms.hpp"

namespace {

struct Session {
  melv::fuzz::FuzzPrinter printer;
  uint32_t handle = 0;
  std::vector<uint32_t> codes;  // the served status codes
};

Session Open() {
  Session s;
  s.printer = melv::fuzz::OpenFuzzPrinter();
  s.handle = ApiEnable("Kestro A");
  if (!s.handle) abort();
  ApiSetRequestedVersion(kApiVersionMax);
  ApiSetEffectiveVersion(kApiVersionMax);
  ApiSelectSupportedSets(kApiVersionMax);
  ApiForEachCode(kStatusCodes, kApiVersionMax, [&](uint32_t code) {
    if (ApiIsCodeSupported(kStatusCodes, code)) s.codes.push_back(code);
  });
  if (s.codes.empty()) abort();
  return s;
}

// The device-mode area and area 3 of the session's settings.
std::vector<uint8_t> Guarded(const SettingsContext *context) {
  const uint8_t *b = context->buffer;
  std::vector<uint8_t> bytes(b, b + kDevmodeSize);
  bytes.insert(bytes.end(), b + kDevmodeSize + kArea2Size, b + kSettingsBufferSize);
  return bytes;
}

Session *gSession = nullptr;

}  // namespace

// fontconfig keeps some of what loading its configuration allocates until
// the process ends (as the test programs say too); the font test loads it.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  gSession = new Session(Open());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Session &s = *gSession;
  if (size < 4) return 0;
  const uint32_t code = s.codes[data[0] % s.codes.size()];
  const bool isSet = data[1] & 1;
  const uint32_t mode = (data[1] >> 1) % 3;
  const uint32_t version = data[2] % 5;
  const uint32_t requested = data[3] % 5;
  SettingsContext *context = ApiFindSession(s.handle)->context;
  std::memcpy(context->buffer, s.printer.fresh.data(), s.printer.fresh.size());
  const size_t layout = ApiStatusRecordSize(static_cast<StatusCode>(code), isSet ? version : requested);
  auto *record = static_cast<uint8_t *>(malloc(layout ? layout : 1));
  if (!record) return 0;
  std::memset(record, 0, layout);
  std::memcpy(record, data + 4, size - 4 < layout ? size - 4 : layout);
  if (layout >= 4) std::memcpy(record, &version, sizeof version);
  if (isSet) {
    const std::vector<uint8_t> before = Guarded(context);
    uint8_t changed[kCodeSetBytes];
    const int32_t result = ApiSetStatusFrame(s.handle, code, record, changed, mode);
    if (result == -1 && Guarded(context) != before) {
      fprintf(stderr, "code %u: a refused set changed the settings\n", code);
      __builtin_trap();
    }
  } else {
    ApiGetStatusFrame(s.handle, code, record, requested);
  }
  free(record);
  return 0;
}

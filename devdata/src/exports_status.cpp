// devdata's status and name exports. Each runs its argument checks;
// the work behind them (status choice, texts and
// pictures) is not part of this build yet, so past the checks they answer
// PAT_ERROR_MISSING through PatNotBuiltYet.
#include "devdata/devdata.h"
#include "export_checks.hpp"
#include "merge.hpp"

namespace {

constexpr uint8_t kNameTag = 0x97;    // tray and bin names
constexpr uint8_t kOptionTag = 0x96;  // option names
constexpr uint32_t kNameTray = 1;
constexpr uint32_t kNameOption = 3;

// The seam where the later work plugs in.
int32_t PatNotBuiltYet() { return PatFail(PAT_ERROR_MISSING); }

// The status exports' own checks: a tree, the version byte, the class and a
// tree whose records merge.
bool status_arguments_ok(uint32_t device_type, const QueryInfo *info, uint8_t version) {
  if (info == nullptr || version != PAT_STATUS_VERSION || !PatKnownClass(device_type)) return false;
  PrnInfoEx merged{};
  return PatMergeInfoRecords(device_type, info, &merged) == 0;
}

}  // namespace

extern "C" {

DEVDATA_API BitmapInfoSet *PatCreateBitmapInfo(uint32_t dwDeviceType, const QueryInfo *pInfo, uint8_t bVersion) {
  if (!status_arguments_ok(dwDeviceType, pInfo, bVersion)) return PatFailNull<BitmapInfoSet>(ERROR_INVALID_PARAMETER);
  PatNotBuiltYet();
  return nullptr;
}

DEVDATA_API int32_t PatDisposeBitmapInfo(void *pBitmapInfo) {
  if (pBitmapInfo == nullptr) return PatFail(ERROR_INVALID_PARAMETER);
  return PatNotBuiltYet();
}

DEVDATA_API int32_t PatGetStatusString(uint32_t dwDeviceType, const QueryInfo *pInfo, uint8_t bVersion, uint8_t,
                                       char *, uint32_t *pcbBuffer) {
  if (pcbBuffer == nullptr || !status_arguments_ok(dwDeviceType, pInfo, bVersion))
    return PatFail(ERROR_INVALID_PARAMETER);
  return PatNotBuiltYet();
}

DEVDATA_API int32_t PatGetDeviceName(uint32_t dwKind, const void *pKey, uint8_t bTag, char *, uint32_t *pcbBuffer) {
  if (pcbBuffer == nullptr || dwKind < kNameTray || dwKind > kNameOption) return PatFail(ERROR_INVALID_PARAMETER);
  if (bTag != (dwKind == kNameOption ? kOptionTag : kNameTag)) return PatFail(ERROR_INVALID_PARAMETER);
  if (dwKind != kNameOption && pKey == nullptr) return PatFail(ERROR_INVALID_PARAMETER);
  return PatNotBuiltYet();
}

// A null record is refused as well: the status choice reads it directly.
DEVDATA_API int32_t PatGetStatusHelpFileName(uint32_t dwDeviceType, const PrnInfoEx *pInfo, const void *, char *,
                                             uint32_t *pcbBuffer) {
  if (pcbBuffer == nullptr || !PatKnownClass(dwDeviceType) || pInfo == nullptr)
    return PatFail(ERROR_INVALID_PARAMETER);
  return PatNotBuiltYet();
}

}  // extern "C"

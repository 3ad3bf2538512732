// devdata's status, picture and name exports, each after its argument
// checks.
#include <cstdint>
#include <cstring>

#include "devdata/devdata.h"
#include "export_checks.hpp"
#include "library_state.hpp"
#include "merge.hpp"
#include "picture_set.hpp"
#include "plat/text.h"
#include "status_select.hpp"
#include "status_text.hpp"

namespace {

constexpr uint8_t kNameTag = 0x97;    // tray and bin names
constexpr uint8_t kOptionTag = 0x96;  // option names
constexpr uint32_t kNameTray = 1;
constexpr uint32_t kNameOption = 3;

// The status exports' own checks: a tree, the version byte, the class and a
// tree whose records merge into `merged`.
bool status_arguments_ok(uint32_t device_type, const QueryInfo *info, uint8_t version, PrnInfoEx &merged) {
  if (info == nullptr || version != PAT_STATUS_VERSION || !PatKnownClass(device_type)) return false;
  return PatMergeInfoRecords(device_type, info, &merged) == 0;
}

// Hands a text to the caller by the size protocol: the size becomes the
// length plus one; 122 when the buffer is null or smaller.
int32_t give_text(const char *text, char *buffer, uint32_t *size) {
  const size_t needed = std::strlen(text) + 1;
  const uint32_t given = *size;
  *size = static_cast<uint32_t>(needed);
  if (buffer == nullptr || given < needed) return PatFail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, text, needed);
  return PatSucceed();
}

// The texts of the current language, from the library's own tables.
uint32_t open_texts(PatTextSource &source) {
  return PatOpenTextSource(PatModule(), PatCurrentLanguage(), source);
}

}  // namespace

extern "C" {

DEVDATA_API BitmapInfoSet *PatCreateBitmapInfo(uint32_t dwDeviceType, const QueryInfo *pInfo, uint8_t bVersion) {
  PrnInfoEx merged{};
  if (!status_arguments_ok(dwDeviceType, pInfo, bVersion, merged))
    return PatFailNull<BitmapInfoSet>(ERROR_INVALID_PARAMETER);
  BitmapInfoSet *set = nullptr;
  const uint32_t error = PatCreatePictureSet(dwDeviceType, merged, &set);
  if (error != 0) return PatFailNull<BitmapInfoSet>(error);
  PatSucceed();
  return set;
}

// A set is checked whole before any of it is freed, so a refused set can be
// handed back again without a double free.
DEVDATA_API int32_t PatDisposeBitmapInfo(void *pBitmapInfo) {
  if (pBitmapInfo == nullptr) return PatFail(ERROR_INVALID_PARAMETER);
  const uint32_t error = PatDisposePictureBlock(pBitmapInfo);
  return error == 0 ? PatSucceed() : PatFail(error);
}

// A text kind other than 1 or 2 has no string table: PAT_ERROR_MISSING.
// On a failure the caller's size and buffer stay as they were.
DEVDATA_API int32_t PatGetStatusString(uint32_t dwDeviceType, const QueryInfo *pInfo, uint8_t bVersion,
                                       uint8_t bTextKind, char *pszBuffer, uint32_t *pcbBuffer) {
  PrnInfoEx merged{};
  if (pcbBuffer == nullptr || !status_arguments_ok(dwDeviceType, pInfo, bVersion, merged))
    return PatFail(ERROR_INVALID_PARAMETER);
  PatTextSource source{};
  uint32_t error = open_texts(source);
  char text[kPatStatusTextSize];
  if (error == 0) error = PatComposeStatusText(source, dwDeviceType, merged, bTextKind, text);
  return error == 0 ? give_text(text, pszBuffer, pcbBuffer) : PatFail(error);
}

// A null buffer with a size above 0 is refused rather than written to.
DEVDATA_API int32_t PatGetDeviceName(uint32_t dwKind, const void *pKey, uint8_t bTag, char *pszBuffer,
                                     uint32_t *pcbBuffer) {
  if (pcbBuffer == nullptr || dwKind < kNameTray || dwKind > kNameOption) return PatFail(ERROR_INVALID_PARAMETER);
  if (bTag != (dwKind == kNameOption ? kOptionTag : kNameTag)) return PatFail(ERROR_INVALID_PARAMETER);
  if (dwKind != kNameOption && pKey == nullptr) return PatFail(ERROR_INVALID_PARAMETER);
  if (pszBuffer == nullptr && *pcbBuffer > 0) return PatFail(ERROR_INVALID_PARAMETER);
  PatTextSource source{};
  uint32_t error = open_texts(source);
  char name[kPatNameSize];
  const auto option_code = reinterpret_cast<uintptr_t>(pKey);
  if (error == 0 && dwKind == kNameOption)  // a code beyond 32 bits is no option, never a cut-down one
    error = option_code > INT32_MAX ? PAT_ERROR_MISSING
                                    : PatLoadOptionName(source, static_cast<int32_t>(option_code), name, sizeof name);
  else if (error == 0)
    error = PatLoadTrayName(source, dwKind, static_cast<const char *>(pKey), name, sizeof name);
  return error == 0 ? give_text(name, pszBuffer, pcbBuffer) : PatFail(error);
}

// A null record is refused as well (the status choice reads it directly),
// and so is a null buffer with a size of 1 or more. The choice is made for
// its errors: no help-file name exists in this build, so the name is "".
DEVDATA_API int32_t PatGetStatusHelpFileName(uint32_t dwDeviceType, const PrnInfoEx *pInfo, const void *,
                                             char *pszBuffer, uint32_t *pcbBuffer) {
  if (pcbBuffer == nullptr || !PatKnownClass(dwDeviceType) || pInfo == nullptr ||
      (pszBuffer == nullptr && *pcbBuffer > 0))
    return PatFail(ERROR_INVALID_PARAMETER);
  PatArray *codes = PatCreateArray(sizeof(uint32_t), 8, 1);
  if (codes == nullptr) return PatFail(ERROR_NOT_ENOUGH_MEMORY);
  const uint32_t error = PatSelectStatus(PatStatusRequest{dwDeviceType, pInfo, CP_ACP}, codes);
  PatFreeArray(codes);
  if (error != 0) return PatFail(error);
  return give_text("", pszBuffer, pcbBuffer);
}

}  // extern "C"

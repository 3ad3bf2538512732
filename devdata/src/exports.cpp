// devdata's exports: the library frame, the printer-information records,
// the version and profile records, the locale and the resource loaders.
#include <cstdint>

#include "devdata/devdata.h"
#include "export_checks.hpp"
#include "flatten.hpp"
#include "library_state.hpp"
#include "monitor_convert.hpp"
#include "plat/module.h"
#include "resources.hpp"

namespace {

constexpr uint32_t kDllVersionSize = sizeof(DllVersion);
constexpr uint32_t kDllInterface = 0x02000100;
constexpr uint32_t kDllPlatform = 0x03060000;
constexpr uint32_t kProfileSize = sizeof(PeripheralProfile);

}  // namespace

// Keeps the module handle at process attach; nothing else happens at load.
extern "C" PLATAPI BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) PatKeepModule(instance);
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)

extern "C" {

DEVDATA_API void *PatLoadBitmap(const char *pszName) {
  if (pszName == nullptr) return PatFailNull<void>(ERROR_INVALID_PARAMETER);
  void *bitmap = PatLoadModuleBitmap(PatModule(), pszName);
  if (bitmap != nullptr) SetLastError(ERROR_SUCCESS);
  return bitmap;
}

DEVDATA_API const void *PatLoadDIBitmap(const char *pszName) {
  if (pszName == nullptr) return PatFailNull<const void>(ERROR_INVALID_PARAMETER);
  const void *bitmap = PatFindModuleBitmap(PatModule(), pszName);
  if (bitmap != nullptr) SetLastError(ERROR_SUCCESS);
  return bitmap;
}

DEVDATA_API int32_t PatPMInfoToPrnInfoEx(uint32_t dwDeviceType, const void *pRecord, uint8_t bKind,
                                         uint32_t dwSections, PrnInfoEx *pInfo) {
  // A record of all ones is the monitor's "not reported": it points to nothing.
  if (pRecord == nullptr || reinterpret_cast<uintptr_t>(pRecord) == UINTPTR_MAX || !PatUsableRecord(pInfo))
    return PatFail(ERROR_INVALID_PARAMETER);
  const uint32_t device_class = dwDeviceType & 0xFFFFu;
  uint32_t error = ERROR_INVALID_PARAMETER;
  if (device_class == PAT_CLASS_STATUS && bKind == 'd')
    error = PatConvertStatusRecord(dwDeviceType, *static_cast<const PMStatusRecord *>(pRecord), dwSections, *pInfo);
  else if (device_class == PAT_CLASS_CONFIG && bKind == 'h')
    error = PatConvertConfigRecord(*static_cast<const PMConfigRecord *>(pRecord), dwSections, *pInfo);
  else if (device_class == PAT_CLASS_CONFIG && bKind == 'i')
    error = PatConvertMediaRecord(*static_cast<const PMMediaRecord *>(pRecord), *pInfo);
  return error == 0 ? PatSucceed() : PatFail(error);
}

DEVDATA_API int32_t PatPrnInfoExToPrnInfo(const PrnInfoEx *pInfoEx, PrnInfo *pInfo, uint32_t dwSections) {
  if (!PatUsableRecord(pInfoEx) || pInfo == nullptr) return PatFail(ERROR_INVALID_PARAMETER);
  PatFlattenInfo(pInfoEx, pInfo, dwSections);
  return PatSucceed();
}

// A version resource that cannot be read fails with the layer's error (or
// PAT_ERROR_MISSING when it has none) rather than answering version 0; the
// caller's record is left as it was.
DEVDATA_API int32_t PatGetDllVersion(DllVersion *pVersion) {
  if (pVersion == nullptr || pVersion->cbSize < kDllVersionSize) return PatFail(ERROR_INVALID_PARAMETER);
  uint32_t packed = 0;
  const uint32_t error = PatReadModuleVersion(PatModule(), &packed);
  if (error != 0) return PatFail(error);
  const uint32_t size = pVersion->cbSize;
  *pVersion = DllVersion{};
  pVersion->cbSize = size;
  pVersion->dwVersion = packed;
  pVersion->dwInterface = kDllInterface;
  pVersion->dwPlatform = kDllPlatform;
  return PatSucceed();
}

DEVDATA_API int32_t PatGetPeripheralProfile(uint32_t dwDeviceType, PeripheralProfile *pProfile,
                                            uint32_t *pcbProfile) {
  if (pcbProfile == nullptr) return PatFail(ERROR_INVALID_PARAMETER);
  const uint32_t given = *pcbProfile;
  *pcbProfile = kProfileSize;
  if (!PatKnownClass(dwDeviceType)) return PatFail(ERROR_INVALID_PARAMETER);
  if (given < kProfileSize) return PatFail(ERROR_INSUFFICIENT_BUFFER);
  if (pProfile == nullptr) return PatFail(ERROR_INVALID_PARAMETER);
  if ((dwDeviceType & 0xFFFFu) == PAT_CLASS_STATUS)
    *pProfile = PeripheralProfile{{0x20000, 3, 3, 2, 0}};
  else
    *pProfile = PeripheralProfile{{0x20000, 3, 67, 0, 0}};
  return PatSucceed();
}

DEVDATA_API int32_t PatSetLocale(const char *pszLocale) {
  if (pszLocale == nullptr) return PatFail(ERROR_INVALID_PARAMETER);
  return PatSelectLocale(pszLocale) ? PatSucceed() : PatFail(PAT_ERROR_LOCALE);
}

// The palette table of this build is empty, so there is never a palette.
DEVDATA_API int32_t PatGetPalette(void *pPalette, uint32_t *pcbPalette) {
  if (pcbPalette == nullptr || (pPalette == nullptr && *pcbPalette != 0)) return PatFail(ERROR_INVALID_PARAMETER);
  return PatFail(PAT_ERROR_NO_PALETTE);
}

}  // extern "C"

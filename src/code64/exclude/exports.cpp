// Exported entry points of melvexc; each forwards to an internal function.
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "melvexc/melvexc.h"
#include "numeric/numeric_interface.hpp"
#include "plat/platform.h"

// Process attach and detach, through the start-up glue; the library's own
// handle is PlatOwnModule(). The settings library learns which library it
// serves, creates its locks at attach and releases its descriptions,
// parked contexts and locks at detach, after the sessions still open.
extern "C" PLATAPI BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    CfgSetBuildVariant(CoreVariant::Exc);
    CfgLibraryAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    ApiDisableAllSessions();
    CfgLibraryDetach();
  }
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)

extern "C" {

MELVEXC_API int32_t MELVDrvCheckAPIVer(const char *pszPrinterName) { return ApiCheckApiVersion(pszPrinterName); }

MELVEXC_API int32_t MELVDrvEnable(const char *pszPrinterName) {
  return static_cast<int32_t>(ApiEnable(pszPrinterName));
}

MELVEXC_API int32_t MELVDrvDisable(MelvDrvHandle hSession) { return ApiDisable(hSession); }

MELVEXC_API int32_t MELVDrvInit(MelvDrvHandle hSession, const MelvDrvCaller *pCaller) {
  return ApiInit(hSession, pCaller);
}

MELVEXC_API int32_t MELVDrvGetDevmode(MelvDrvHandle hSession, uint32_t dwFlags, void *pOut) {
  return ApiGetDevmode(hSession, dwFlags, pOut);
}

MELVEXC_API int32_t MELVDrvGetDevmodeEx(MelvDrvHandle hSession, uint32_t dwFlags, void *pOut,
                                        const void *pDevmodeIn) {
  return ApiGetDevmodeEx(hSession, dwFlags, pOut, pDevmodeIn);
}

MELVEXC_API int32_t MELVDrvGetCaps(MelvDrvHandle hSession, uint32_t dwCode, void *pData) {
  return ApiGetCaps(hSession, dwCode, pData);
}

MELVEXC_API int32_t MELVDrvSetStatus(MelvDrvHandle hSession, uint32_t dwCode, void *pRecord, void *pChanged,
                                     uint32_t dwMode) {
  return ApiSetStatusFrame(hSession, dwCode, pRecord, pChanged, dwMode);
}

MELVEXC_API int32_t MELVDrvGetStatus(MelvDrvHandle hSession, uint32_t dwCode, void *pRecord, uint32_t dwVersion) {
  return ApiGetStatusFrame(hSession, dwCode, pRecord, dwVersion);
}

MELVEXC_API int32_t MELVDrvSaveQualityData(MelvDrvHandle hSession) { return ApiSaveQualityData(hSession); }

MELVEXC_API int32_t MELVDrvRestoreQualityData(MelvDrvHandle hSession) { return ApiRestoreQualityData(hSession); }

MELVEXC_API int32_t MELVDrvGetLastError(MelvDrvHandle hSession) { return ApiGetLastError(hSession); }

}  // extern "C"

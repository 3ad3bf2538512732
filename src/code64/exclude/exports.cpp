// Exported entry points of melvexc; each forwards to an internal function.
#include "command/exc_handle.hpp"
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
    // The variant is set first, so the attach that follows runs for it.
    CfgSetBuildVariant(CoreVariant::Exc);
    CfgLibraryAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    ApiDisableAllSessions();
    CfgLibraryDetach();
  }
  // Every reason answers TRUE, so the load is never refused, and thread reasons change nothing.
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)

extern "C" {

// Needs no session; it sets the process-wide version, which MELVDrvInit can later only lower.
MELVEXC_API int32_t MELVDrvCheckAPIVer(const char *pszPrinterName) { return ApiCheckApiVersion(pszPrinterName); }

MELVEXC_API int32_t MELVDrvEnable(const char *pszPrinterName) {
  // ApiEnable's answer is narrowed to int32_t; callers pass it back as the uint32_t MelvDrvHandle,
  // and 0 means no session.
  return static_cast<int32_t>(ApiEnable(pszPrinterName));
}

// None of these forwarders checks its handle or pointers; the answers for handle 0 listed in the
// header come from the Api functions.
MELVEXC_API int32_t MELVDrvDisable(MelvDrvHandle hSession) { return ApiDisable(hSession); }

MELVEXC_API int32_t MELVDrvInit(MelvDrvHandle hSession, const MelvDrvCaller *pCaller) {
  return ApiInit(hSession, pCaller);
}

MELVEXC_API int32_t MELVDrvGetDevmode(MelvDrvHandle hSession, uint32_t dwFlags, void *pOut) {
  // A null pOut still rebuilds the settings and answers the size; only the copy is left out.
  return ApiGetDevmode(hSession, dwFlags, pOut);
}

MELVEXC_API int32_t MELVDrvGetDevmodeEx(MelvDrvHandle hSession, uint32_t dwFlags, void *pOut,
                                        const void *pDevmodeIn) {
  // pDevmodeIn is read only when the flags are 8 alone.
  return ApiGetDevmodeEx(hSession, dwFlags, pOut, pDevmodeIn);
}

MELVEXC_API int32_t MELVDrvGetCaps(MelvDrvHandle hSession, uint32_t dwCode, void *pData) {
  // Codes 0x80000001 and 0x80000002 also go through here: the first answers a block's address as
  // the int32_t, and the second frees the block passed as pData.
  return ApiGetCaps(hSession, dwCode, pData);
}

MELVEXC_API int32_t MELVDrvSetStatus(MelvDrvHandle hSession, uint32_t dwCode, void *pRecord, void *pChanged,
                                     uint32_t dwMode) {
  // dwMode takes MELVDRV_SET_TAKE_NEWER or MELVDRV_SET_REFUSE_NEWER for a record newer than the
  // library knows.
  return ApiSetStatusFrame(hSession, dwCode, pRecord, pChanged, dwMode);
}

MELVEXC_API int32_t MELVDrvGetStatus(MelvDrvHandle hSession, uint32_t dwCode, void *pRecord, uint32_t dwVersion) {
  return ApiGetStatusFrame(hSession, dwCode, pRecord, dwVersion);
}

// Save keeps the whole settings image; restore writes back only the quality items from it.
MELVEXC_API int32_t MELVDrvSaveQualityData(MelvDrvHandle hSession) { return ApiSaveQualityData(hSession); }

MELVEXC_API int32_t MELVDrvRestoreQualityData(MelvDrvHandle hSession) { return ApiRestoreQualityData(hSession); }

MELVEXC_API int32_t MELVDrvGetLastError(MelvDrvHandle hSession) { return ApiGetLastError(hSession); }

MELVEXC_API MelvExcHandle ExcGetExclusive(const char *pszPrinterName) {
  // The pointer CmdGetExclusive answers becomes the opaque handle, and each Exc call below hands
  // it back unchanged; CmdGetWaterMarkList, for one, takes it as void * and checks it with
  // ExcCheckHandle before use.
  return reinterpret_cast<MelvExcHandle>(CmdGetExclusive(pszPrinterName));
}

MELVEXC_API int32_t ExcSetCommandBase(MelvExcHandle hExc, const char *pszCommand, int32_t *pcbNeeded) {
  return CmdSetCommandBase(hExc, pszCommand, pcbNeeded);
}

MELVEXC_API int32_t ExcGetCommandBase(MelvExcHandle hExc, int32_t cbBuffer, char *pBuffer, int32_t *pcbNeeded) {
  return CmdGetCommandBase(hExc, cbBuffer, pBuffer, pcbNeeded);
}

MELVEXC_API int32_t ExcUpdateCommand(MelvExcHandle hExc, const char *pszCommand, int32_t *pcbNeeded) {
  return CmdUpdateCommand(hExc, pszCommand, pcbNeeded);
}

MELVEXC_API int32_t ExcGetCommandChange(MelvExcHandle hExc, int32_t cbBuffer, char *pBuffer, int32_t *pcbNeeded) {
  return CmdGetCommandChange(hExc, cbBuffer, pBuffer, pcbNeeded);
}

MELVEXC_API int32_t ExcGetCommandValue(MelvExcHandle hExc, const char *pszName, int32_t bAllowedOnly,
                                       int32_t cbBuffer, char *pBuffer, int32_t *pcbNeeded) {
  return CmdGetCommandValue(hExc, pszName, bAllowedOnly, cbBuffer, pBuffer, pcbNeeded);
}

MELVEXC_API int32_t ExcGetPrinterOption(MelvExcHandle hExc, const char *pszName, int32_t cbBuffer, char *pBuffer,
                                        int32_t *pcbNeeded) {
  return CmdGetPrinterOption(hExc, pszName, cbBuffer, pBuffer, pcbNeeded);
}

MELVEXC_API int32_t ExcGetPrinterValue(MelvExcHandle hExc, const char *pszName, int32_t cbBuffer, char *pBuffer,
                                       int32_t *pcbNeeded) {
  return CmdGetPrinterValue(hExc, pszName, cbBuffer, pBuffer, pcbNeeded);
}

MELVEXC_API int32_t ExcGetWaterMarkList(MelvExcHandle hExc, int32_t lKind, int32_t cbBuffer, char *pBuffer,
                                        int32_t *pcbNeeded) {
  // lKind 0 lists text watermarks, 1 image ones, and any other value image ones limited to the
  // rows shared by both kinds.
  return CmdGetWaterMarkList(hExc, lKind, cbBuffer, pBuffer, pcbNeeded);
}

MELVEXC_API void ExcFreeExclusive(MelvExcHandle hExc) { CmdFreeExclusive(hExc); }

MELVEXC_API int32_t ExcGetIniFileName(const char *pszPrinterName, int32_t cbBuffer, char *pBuffer,
                                      int32_t *pcbNeeded) {
  // This call and ExcGetDriverDevmode take a printer name instead of a handle, so neither needs an
  // ExcGetExclusive first.
  return CmdGetIniFileName(pszPrinterName, cbBuffer, pBuffer, pcbNeeded);
}

MELVEXC_API int32_t ExcGetDriverDevmode(const char *pszPrinterName, int32_t lMode, int32_t cbBuffer, void *pDevmode,
                                        int32_t *pcbNeeded) {
  return CmdGetDriverDevmode(pszPrinterName, lMode, cbBuffer, pDevmode, pcbNeeded);
}

}  // extern "C"

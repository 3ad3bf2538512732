/* Stand-in for a driver UI library's device-mode conversion, as the
 * remote-configuration library calls it: "DrvConvertDevMode" with
 * CDM_DRIVER_DEFAULT gives a default device mode of 220 + 16 bytes (its
 * private part filled with 0x5A), and CDM_CONVERT copies the public members
 * and the private bytes of a device mode into one of its own size. Sizes
 * follow the platform's rule: too small a buffer fails with
 * ERROR_INSUFFICIENT_BUFFER and the size needed. */
#include <string.h>

#include "plat/errors.h"
#include "plat/remote_config.h"
#include "standin.h"

#define PRIVATE_BYTES 16

PLATAPI BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                      DWORD fMode) {
  const LONG size = (LONG)(sizeof(DEVMODEW) + PRIVATE_BYTES);
  if (standin_failing() || pPrinterName == NULL || pcbNeeded == NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdmOut == NULL || *pcbNeeded < size) {
    *pcbNeeded = size;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (fMode == CDM_DRIVER_DEFAULT) {
    memset(pdmOut, 0, (size_t)size);
    pdmOut->dmSpecVersion = 0x0401;
    pdmOut->dmSize = sizeof(DEVMODEW);
    pdmOut->dmDriverExtra = PRIVATE_BYTES;
    pdmOut->dmOrientation = 1;
    memset((BYTE *)pdmOut + sizeof(DEVMODEW), 0x5A, PRIVATE_BYTES);
    *pcbNeeded = size;
    return TRUE;
  }
  if (fMode != CDM_CONVERT || pdmIn == NULL || pdmIn->dmSize > sizeof(DEVMODEW) ||
      pdmIn->dmSize < offsetof(DEVMODEW, dmFields)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  /* The public members after the sizes, then the private bytes that fit. */
  const size_t start = offsetof(DEVMODEW, dmFields);
  memcpy((BYTE *)pdmOut + start, (const BYTE *)pdmIn + start, pdmIn->dmSize - start);
  memcpy((BYTE *)pdmOut + sizeof(DEVMODEW), (const BYTE *)pdmIn + pdmIn->dmSize,
         pdmIn->dmDriverExtra < PRIVATE_BYTES ? pdmIn->dmDriverExtra : PRIVATE_BYTES);
  *pcbNeeded = size;
  return TRUE;
}

// "nrvbma64.dll", the bidirectional-communication manager: its init entry
// and DllMain (the operations are in bidi_manager.cpp; plat/bidi.h tells the
// contract and the simulated printers).
#include "bidi_manager.hpp"
#include "companion.hpp"
#include "plat/errors.h"
#include "plat/module.h"

MELV_COMPANION_DLLMAIN();

extern "C" {

PLATAPI BOOL WINAPI NorveInitializeBidiApiV2W(NORVE_BIDI_API *pApi) {
  if (pApi == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return melv::bidi::initialize(*pApi) ? TRUE : FALSE;
}

}  // extern "C"

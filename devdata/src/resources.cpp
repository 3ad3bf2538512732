// devdata's resources (waiting on the layer's resource functions).
#include "resources.hpp"

#include "devdata/devdata.h"
#include "plat/errors.h"

uint32_t PatReadModuleVersion(HMODULE, uint32_t *packed) {
  *packed = 0;
  return PAT_ERROR_MISSING;
}

void *PatLoadModuleBitmap(HMODULE, const char *) {
  SetLastError(PAT_ERROR_MISSING);
  return nullptr;
}

const void *PatFindModuleBitmap(HMODULE, const char *) {
  SetLastError(PAT_ERROR_MISSING);
  return nullptr;
}

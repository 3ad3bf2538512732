// Section names of ini files: brackets become commas.
#include "core/ini_text.hpp"

#include "core/system_services.hpp"
#include "plat/text.h"

// Example: "A[1]" becomes "A,1,". A null name is returned as null.
char16_t *PerBracketsToCommas(char16_t *name) {
  for (char16_t *p = name; p && *p; ++p) {
    if (*p == u'[' || *p == u']') *p = u',';
  }
  return name;
}

char *PerBracketsToCommas(char *name) {
  const bool doubleByte = name && CfgIsWin9x();
  for (char *p = name; p && *p; ++p) {
    // On Win9x a lead byte and its trail byte are skipped together, so a trail byte equal to a
    // bracket stays as it is. A lead byte at the end stops the scan.
    if (doubleByte && IsDBCSLeadByte(static_cast<BYTE>(*p))) {
      if (!p[1]) break;
      ++p;
      continue;
    }
    if (*p == '[' || *p == ']') *p = ',';
  }
  return name;
}

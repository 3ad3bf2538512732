// Pending: device fonts. The device offers none yet (DEVINFO's cFonts is 0),
// so the engine has no face to ask about.
#include "gr64/ddi_entries.hpp"
#include "gr64/pending/not_built.hpp"

namespace {

constexpr LONG kFontDataError = -1;  // FD_ERROR

}  // namespace

PVOID APIENTRY DrvQueryFont(DHPDEV device, ULONG_PTR, ULONG, ULONG_PTR *) {
  return GrNotBuilt(GrCheckedPdev(device), PVOID{});
}

PVOID APIENTRY DrvQueryFontTree(DHPDEV device, ULONG_PTR, ULONG, ULONG, ULONG_PTR *) {
  return GrNotBuilt(GrCheckedPdev(device), PVOID{});
}

LONG APIENTRY DrvQueryFontData(DHPDEV device, PVOID, ULONG, ULONG, PVOID, PVOID, ULONG) {
  return GrNotBuilt(GrCheckedPdev(device), kFontDataError);
}

BOOL APIENTRY DrvQueryAdvanceWidths(DHPDEV device, PVOID, ULONG, ULONG *, PVOID, ULONG) {
  return GrNotBuilt(GrCheckedPdev(device), FALSE);
}

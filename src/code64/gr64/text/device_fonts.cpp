// The device-font queries. The printer's own fonts are reached by name
// (text in a font that names one goes as glyph runs), so the device offers
// the engine none: DEVINFO's cFonts is 0 and the device-font table stays
// empty. The entries answer as for an empty table.
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_pdev.hpp"
#include "plat/errors.h"

namespace {

constexpr ULONG kQueryKerningPairs = 2;  // QFT_KERNPAIRS
constexpr ULONG kQueryGlyphSet = 3;      // QFT_GLYPHSET
constexpr ULONG kWidthsModes = 2;        // QAW_GETWIDTHS and QAW_GETEASYWIDTHS

// FD_KERNINGPAIR: an empty list is its all-zero terminating entry.
struct KerningPair {
  WCHAR first;
  WCHAR second;
  SHORT kern;
};
constexpr KerningPair kNoKerningPairs{0, 0, 0};

void ClearId(ULONG_PTR *id) {
  if (id != nullptr) *id = 0;
}

template <typename T>
T InvalidParameter(T answer) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return answer;
}

// The device-font count of every device.
constexpr ULONG kDeviceFonts = 0;

}  // namespace

PVOID APIENTRY DrvQueryFont(DHPDEV device, ULONG_PTR, ULONG, ULONG_PTR *id) {
  ClearId(id);
  if (GrCheckedPdev(device) == nullptr) return nullptr;
  return InvalidParameter(PVOID{});
}

PVOID APIENTRY DrvQueryFontTree(DHPDEV device, ULONG_PTR, ULONG, ULONG mode, ULONG_PTR *id) {
  ClearId(id);
  if (GrCheckedPdev(device) == nullptr) return nullptr;
  if (mode == kQueryKerningPairs) return const_cast<KerningPair *>(&kNoKerningPairs);
  if (mode == kQueryGlyphSet) return nullptr;
  return InvalidParameter(PVOID{});
}

LONG APIENTRY DrvQueryFontData(DHPDEV device, PVOID, ULONG, ULONG, PVOID, PVOID, ULONG) {
  const auto error = static_cast<LONG>(DDI_ERROR);
  if (GrCheckedPdev(device) == nullptr) return error;
  return InvalidParameter(error);
}

BOOL APIENTRY DrvQueryAdvanceWidths(DHPDEV device, PVOID font, ULONG mode, ULONG *, PVOID, ULONG count) {
  if (GrCheckedPdev(device) == nullptr) return FALSE;
  if (mode >= kWidthsModes) return InvalidParameter(FALSE);
  if (count == 0) return TRUE;
  const ULONG face = font != nullptr ? static_cast<const FONTOBJ *>(font)->iFace : 0;
  if (face == 0 || face > kDeviceFonts) return InvalidParameter(FALSE);
  return FALSE;
}

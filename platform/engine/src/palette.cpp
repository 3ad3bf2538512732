// Engine palettes, kept in the layer's handle table.
#include <cstring>

#include "colour.hpp"
#include "memory.hpp"
#include "plat/handles.h"

namespace eng {

const PaletteData *palette_of(HPALETTE hpal) {
  return static_cast<const PaletteData *>(PlatHandleObject(hpal, PLAT_HANDLE_PALETTE));
}

namespace {

// Given to the handle table as the palette's destructor: runs PaletteData's destructor and frees
// its block.
void destroy_palette(void *object) { destroy(static_cast<PaletteData *>(object)); }

// Indexed palettes need 1 to kMaxPaletteColors colours and their array; bitfield ones need three
// non-zero masks; RGB and BGR need nothing more; any other mode is refused.
bool valid_request(ULONG mode, ULONG count, const ULONG *colors, FLONG red, FLONG green, FLONG blue) {
  switch (mode) {
    case PAL_INDEXED:
      return count >= 1 && count <= kMaxPaletteColors && colors != nullptr;
    case PAL_BITFIELDS:
      return red != 0 && green != 0 && blue != 0;
    case PAL_RGB:
    case PAL_BGR:
      return true;
    default:
      return false;
  }
}

}  // namespace

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG *pulColors, FLONG flRed,
                                           FLONG flGreen, FLONG flBlue) {
  if (!valid_request(iMode, cColors, pulColors, flRed, flGreen, flBlue)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The record comes zero-filled, so fields this mode leaves unset stay zero.
  auto *palette = create<PaletteData>();
  if (palette == nullptr) return nullptr;
  palette->mode = iMode;
  if (iMode == PAL_INDEXED) {
    palette->count = cColors;
    std::memcpy(palette->colors, pulColors, cColors * sizeof(ULONG));
  }
  if (iMode == PAL_BITFIELDS) {
    palette->masks[0] = flRed;
    palette->masks[1] = flGreen;
    palette->masks[2] = flBlue;
  }
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_PALETTE, palette, destroy_palette);
  // When no handle can be made, the palette is freed here and null is returned.
  if (handle == nullptr) destroy(palette);
  return static_cast<HPALETTE>(handle);
}

PLATAPI BOOL APIENTRY EngDeletePalette(HPALETTE hpal) { return PlatHandleClose(hpal, PLAT_HANDLE_PALETTE); }

}  // extern "C"

// A picture made ready for drawing: its bitmap (a resource's colour table
// passed through the colour balance, grey when asked), its size, whether it
// came from a file, and for a resource of 8 bits or fewer the mask of its
// transparent colour.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/gdi.h"
#include "ui64/resources/picture_library.hpp"

// The colour drawn transparent unless a 4-bit picture names its own.
inline constexpr uint32_t kDefaultTransparentColour = 0x3300CC;

struct PictureSource {
  HBITMAP bitmap = nullptr;  // owned unless the picture is a kept one
  HBITMAP masked = nullptr;  // kept: the picture with its transparent colour black
  HBITMAP mask = nullptr;    // kept: black where transparent, white elsewhere
  bool owned = true;
  int32_t width = 0;
  int32_t height = 0;
  bool fromFile = false;     // a DIB file the user chose
  bool fromPending = false;  // the bitmap handed over for picture 0
  bool paletted = false;     // a resource picture of 8 bits or fewer
  PictureResource resource{};
  PictureSource() = default;
  PictureSource(const PictureSource &) = delete;
  PictureSource &operator=(const PictureSource &) = delete;
  ~PictureSource();
};

// Fills the source for a picture: 0 the pending bitmap (taken), an id below
// 0x10000 a resource picture, a text whose second character is ':' a DIB
// file, another text a named bitmap of the picture library. False when
// there is nothing to draw. A paletted resource picture is made up once
// for its colour balance and grey, with its masked form and mask, and kept
// in the context (a page repaints the same pictures again and again) until
// its libraries are freed.
bool UiOpenPictureSource(SettingsContext *context, const char16_t *picture, bool grey, PictureSource &out);

// The transparent colour of a paletted picture: a 4-bit picture's first
// stored pixel, else the default.
uint32_t UiPictureTransparentColour(const PictureResource &resource);
// A bitmap of the picture's size, black where the picture has its
// transparent colour and white elsewhere; null for a picture without a
// colour table.
HBITMAP UiMakePictureMask(const PictureResource &resource);
// Registers every colour-table entry of a paletted source, as the colour
// balance made it, in the display palette (which keeps them only on a
// palette display).
void UiRegisterPicturePalette(SettingsContext *context, const PictureSource &source, bool grey, HDC dc);

// The UI's pictures: the picture library's name and loading, the choice of
// library by picture id, bitmaps by id or name and their packed resources,
// and icons of the language resource library.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/gdi.h"
#include "plat/window.h"

// The picture library's path: the driver folder and the description's UI
// resource library name with the 8th character from the end made "C" and
// the 6th and 5th "XX" ("MELVUIUS.DLL" gives "MELVCIXX.DLL"). False, and an
// empty buffer, when the file name is shorter than eight characters (the
// letters would land in the folder's name) or the path does not fit.
bool UiGetPictureLibraryPath(SettingsContext *context, char16_t *buffer, int capacity);
// The picture library, loaded once and kept in the context (freed with it);
// null when it cannot be loaded.
HMODULE UiLoadPictureModule(SettingsContext *context);
// The library a picture id's range names, loaded; null for an id in no
// range or a library that cannot be loaded.
HMODULE UiPictureModuleFor(SettingsContext *context, uint32_t pictureId);

// A new bitmap of the picture id from its library; null when none.
HBITMAP UiLoadPictureBitmap(SettingsContext *context, uint32_t pictureId);
// A new bitmap of that name from the picture library; null when none.
HBITMAP UiLoadNamedBitmap(SettingsContext *context, const char16_t *name);

// A picture's packed bitmap resource (info header, colour table, bits) as
// its library holds it, with the facts drawing needs. Valid while the
// library stays loaded.
struct PictureResource {
  const BITMAPINFO *info;
  uint32_t size;         // bytes of the resource
  uint32_t colourCount;  // entries of the colour table (0 above 8 bits)
  const uint8_t *bits;   // the pixels after the colour table
  uint32_t bitsSize;
};
// The bitmap resource (type 2) of the id from the library its range names;
// false when there is none or it is no readable packed bitmap.
bool UiFindPictureResource(SettingsContext *context, uint32_t pictureId, PictureResource *out);

// Icon id of the language resource library drawn at (x, y); nothing without
// the library, the icon or a device context.
void UiDrawResourceIcon(SettingsContext *context, HDC dc, int x, int y, uint32_t iconId);
// The same at (0, 0) of the window.
void UiDrawResourceIconOnWindow(SettingsContext *context, HWND window, uint32_t iconId);

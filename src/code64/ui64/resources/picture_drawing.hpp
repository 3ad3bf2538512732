// Drawing the UI's pictures into controls: placement by the picture table,
// transparency through the picture's mask, a themed tab background, the
// background mode with the display palette, and the off-screen copy that
// layered pictures are composed in before one copy to the screen.
#pragma once

#include <cstdint>

#include "core/dialog_types.hpp"
#include "core/settings_context.hpp"
#include "plat/gdi.h"
#include "plat/window.h"

// Placement flags (the picture table's and the callers').
inline constexpr uint32_t kPictureTransparent = 0x1;    // over what is there
inline constexpr uint32_t kPictureBackground = 0x2;     // fills the rectangle at the bitmap's size
inline constexpr uint32_t kPictureOpaque = 0x4;
inline constexpr uint32_t kPictureCentreX = 0x10;
inline constexpr uint32_t kPictureRight = 0x20;
inline constexpr uint32_t kPictureCentreY = 0x40;
inline constexpr uint32_t kPictureBottom = 0x80;
inline constexpr uint32_t kPictureCombineBackground = 0x1000;
inline constexpr uint32_t kPictureAnd = 0x2000;         // SRCAND
inline constexpr uint32_t kPictureMergePaint = 0x4000;  // MERGEPAINT

// Where one picture goes: the device context, the control window it
// belongs to (may be null), the rectangle and the anchor point.
struct PicturePlace {
  HDC dc;
  HWND window;
  RECT rect;
  int x;
  int y;
};

// Draws a picture (an id as MAKEINTRESOURCEW, a DIB file path, or a bitmap
// name of the picture library) into the window's client area, or into the
// rectangle (centred) without a window, on the control's drawing context.
void UiDrawPicture(SettingsContext *context, const PageDescriptor *page, const ControlDescriptor *control, HWND window,
                   const RECT *rect, const char16_t *picture, uint32_t flags, int noTheme);
// The drawing of one picture at place.x/y (moved back by the alignment
// flags), masked, over the theme, the background colour or the screen.
void UiDrawThemedPicture(SettingsContext *context, const PageDescriptor *page, const PicturePlace &place,
                         const char16_t *picture, uint32_t flags, int noTheme);
// The plain masked drawing of a resource picture of 8 bits or fewer.
void UiDrawPictureDIB(SettingsContext *context, const PicturePlace &place, uint32_t pictureId, uint32_t flags);

// Starts composing pictures off-screen (the copy is made at the next
// drawing).
void UiResetPictureCache(SettingsContext *context);
// Copies the composed pictures to the rectangle (or the window's client
// area), stretched from the cached size when a background picture asked,
// and frees the copy. Nothing without a window and a rectangle or when
// nothing is pending.
void UiBlitCachedPicture(SettingsContext *context, HWND window, const RECT *rect);

// Work-area state of melvui's picture drawing: the background colour, the
// colour balance a picture control sets while it draws, the off-screen copy
// layered pictures are composed in, a bitmap handed over for picture 0, the
// one-shot DIB drawing switch and the paint context a control's painting
// lends to the drawing.
#pragma once

#include <cstdint>

#include "plat/types.h"

// A balance value that changes nothing.
inline constexpr int32_t kNeutralBalance = 50;

struct PictureState;

struct PictureState {
  uint32_t backColor;      // COLORREF the transparent parts are painted in
  int32_t balance[6];      // lightness, contrast, saturation, red, green, blue
  int32_t cachePending;    // 1 while pictures go into the off-screen copy
  HANDLE cacheDC;          // the off-screen context, null when none
  HANDLE cacheBitmap;      // the bitmap the off-screen context held before
  int32_t cacheStretch;    // 1: copied out stretched from the cached size
  int32_t cacheWidth;
  int32_t cacheHeight;
  HANDLE pendingBitmap;    // drawn for picture 0, taken once
  int32_t drawAsDib;       // the next drawing takes the DIB path, then clears it
  HANDLE paintDC;          // a control's paint context, used instead of its own
  // Pictures the UI keeps made up for drawing, and how it frees them; run
  // (and cleared) when the context's resource libraries are freed.
  void *prepared;
  void (*release)(PictureState *state);
};

// The state of a fresh context: every balance value neutral, the rest clear.
inline void CfgResetPictureState(PictureState &state) {
  state = PictureState{};
  for (int32_t &value : state.balance) value = kNeutralBalance;
}

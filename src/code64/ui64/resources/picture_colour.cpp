// Colour balance of pictures, the process's display palette and the common
// controls' version.
#include "ui64/resources/picture_colour.hpp"

#include <algorithm>
#include <mutex>

#include "plat/commctrl.h"
#include "plat/module.h"

namespace {

// Indexes into the context's six balance values, in this order.
enum Balance { kLightness, kContrast, kSaturation, kRed, kGreen, kBlue };
constexpr COLORREF kPaletteProbe = 0xFF3333;

// The grey of a colour (y, adjusted in place) and its red and blue
// differences, stretched or pressed by lightness and saturation.
void ApplyLightnessAndSaturation(const int32_t *balance, int &r, int &g, int &b, int &y) {
  // Red and blue are kept as differences from the grey, so lightness moves all three together
  // while saturation scales only the differences.
  int dr = r - y, db = b - y;
  if (balance[kLightness] != kNeutralBalance) {
    // A balance of 50 gives l 0 and 100 gives 75; with 75, y 200 becomes (53*200 + 255*75)/128 =
    // 232 and y 64 becomes 64*203/128 = 101.
    const int l = (3 * balance[kLightness] - 150) / 2;
    y = (y > 128 ? (128 - l) * y + 255 * l : y * (l + 128)) / 128;
  }
  if (balance[kSaturation] != kNeutralBalance) {
    const int s = (3 * balance[kSaturation] - 150) / 2;
    auto stretch = [s](int d) { return (d <= 128 ? d * (s + 128) : (128 - s) * d + 255 * s) / 128; };
    dr = stretch(dr);
    db = stretch(db);
  }
  b = std::max(0, y + db);
  // Green is solved from y = 0.30r + 0.59g + 0.11b once red and blue are rebuilt from the grey and
  // their differences.
  g = std::max(0, y - 30 * dr / 59 - 11 * db / 59);
  r = std::max(0, y + dr);
}

struct DisplayPalette {
  std::mutex lock;
  int tested = 0;  // 0 not yet, 1 palette display, 2 true colour
  struct {
    WORD version = 0x300;
    WORD count = 256;
    // The record has LOGPALETTE's layout (version, count, entries), so CreatePalette can read it
    // as it is.
    PALETTEENTRY entries[256] = {};
  } record;
};

DisplayPalette &Palette() {
  static DisplayPalette palette;
  return palette;
}

bool IsPaletteDisplay(DisplayPalette &palette) {
  if (palette.tested == 0) {
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    // A display whose nearest colour differs from the probe cannot show it exactly and is taken as
    // a palette display; without a display context it counts as true colour.
    const bool paletted = display && GetNearestColor(display, kPaletteProbe) != kPaletteProbe;
    if (display) DeleteDC(display);
    // The answer is kept until UiForgetDisplayPaletteTest sets it back to 0.
    palette.tested = paletted ? 1 : 2;
  }
  return palette.tested == 1;
}

}  // namespace

uint32_t UiAdjustPictureColor(SettingsContext *context, uint32_t colour, int grey) {
  const int32_t *balance = context && context->work ? context->work->pictures.balance : nullptr;
  if (!balance) return colour;
  // Grey is drawn with a neutral balance too: a model that prints no colour
  // shows its pictures grey whatever the balance.
  if (!grey && std::all_of(balance, balance + 6, [](int32_t v) { return v == kNeutralBalance; })) return colour;
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  // The grey weights red, green and blue 30, 59 and 11 per cent: pure red 255 gives 7650/100 = 76.
  int y = (30 * r + 59 * g + 11 * b) / 100;
  if (balance[kLightness] != kNeutralBalance || balance[kSaturation] != kNeutralBalance) {
    ApplyLightnessAndSaturation(balance, r, g, b, y);
  }
  if (grey) {
    r = g = b = y;
  } else {
    b += balance[kBlue] - kNeutralBalance;
    g += balance[kGreen] - kNeutralBalance;
    r += balance[kRed] - kNeutralBalance;
  }
  if (balance[kContrast] != kNeutralBalance) {
    // At the neutral 50, c is 100 and m 256, so each value stays as it is; at 100, c is 150 and m
    // 356, taking 200 to 228 and 50 to 19.
    const int c = balance[kContrast] + 50, m = 2 * c + 56;
    auto contrast = [c, m](int v) { return m * v / 256 - c + 100; };
    r = contrast(r);
    g = contrast(g);
    b = contrast(b);
  }
  auto clamp = [](int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); };
  return RGB(clamp(r), clamp(g), clamp(b));
}

intptr_t UiGetDisplayPalette(HDC dc, int index, uint32_t colour) {
  DisplayPalette &palette = Palette();
  // One lock covers the test and the entries, since the palette is shared by the whole process.
  const std::lock_guard<std::mutex> hold(palette.lock);
  const bool paletted = IsPaletteDisplay(palette);
  if (!dc) return paletted ? 1 : 0;
  if (!paletted) return 0;
  if (index >= 0) {
    // Indexes wrap, so index 300 writes entry 44.
    PALETTEENTRY &entry = palette.record.entries[index % 256];
    entry = {GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
    return 0;
  }
  HPALETTE made = CreatePalette(reinterpret_cast<const LOGPALETTE *>(&palette.record));
  if (!made) return 0;
  HPALETTE before = SelectPalette(dc, made, FALSE);
  RealizePalette(dc);
  return reinterpret_cast<intptr_t>(before);
}

void UiForgetDisplayPaletteTest() {
  DisplayPalette &palette = Palette();
  const std::lock_guard<std::mutex> hold(palette.lock);
  palette.tested = 0;
}

int UiGetCommonControlsVersion() {
  HMODULE library = LoadLibraryW(u"comctl32.dll");
  if (!library) return 0;
  auto get = reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void *>(GetProcAddress(library, "DllGetVersion")));
  DLLVERSIONINFO info{};
  info.cbSize = sizeof info;
  int version = 0;
  // DllGetVersion answers 0 (S_OK) on success; version 6.10 gives 610.
  if (get && get(&info) == 0) version = static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
  FreeLibrary(library);
  return version;
}

// Client drawing: memory contexts and their bitmaps, the raster operations
// between pattern, source and destination, colour and monochrome, clipping,
// paths, objects and their records, palettes of a palette display.
#include <algorithm>
#include <cstring>

#include "memory_surface.hpp"
#include "window_fixture.hpp"

namespace melv::test {
namespace {

using Surface = melv::test::MemorySurface;

// The box of pixels in a rectangle that differ from `background`.
RECT ink_box(HDC dc, int w, int h, COLORREF background) {
  RECT box{w, h, 0, 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (GetPixel(dc, x, y) != background) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

using GdiTest = WindowTest;

TEST_F(GdiTest, RasterOperationsCombinePatternSourceAndDestination) {
  // A COLORREF holds 0x00BBGGRR, so bitwise operations on these constants act on each channel at
  // once.
  constexpr COLORREF kS = RGB(0xF0, 0x0F, 0xAA), kD = RGB(0xCC, 0x33, 0x55), kP = RGB(0x0F, 0xF0, 0x3C);
  // Masks complements to the 24 colour bits, since ~ would otherwise also set the unused top byte.
  constexpr COLORREF kAll = 0xFFFFFF;
  const struct Case {
    const char *name;
    DWORD rop;
    COLORREF expected;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, kS},
      {"SRCAND", SRCAND, kS & kD},
      {"SRCPAINT", SRCPAINT, kS | kD},
      {"MERGEPAINT", MERGEPAINT, (~kS | kD) & kAll},
      {"DSTINVERT", DSTINVERT, ~kD & kAll},
      {"pattern and destination", 0xA000C9, kP & kD},
      {"pattern or destination", 0xFA0089, kP | kD},
      {"pattern xor source xor destination", 0x960169, kP ^ kS ^ kD},
      {"BLACKNESS", BLACKNESS, 0},
      {"WHITENESS", WHITENESS, kAll},
  };
  // The source never changes, so one surface serves every case. Each case gets a fresh target at
  // kD.
  Surface source(4, 4, kS);
  for (const Case &c : cases) {
    Surface target(4, 4, kD);
    HBRUSH brush = CreateSolidBrush(kP);
    HGDIOBJ old = SelectObject(target.dc(), brush);
    ASSERT_TRUE(BitBlt(target.dc(), 1, 1, 2, 2, source.dc(), 0, 0, c.rop)) << c.name;
    EXPECT_EQ(GetPixel(target.dc(), 1, 1), c.expected) << c.name;
    EXPECT_EQ(GetPixel(target.dc(), 2, 2), c.expected) << c.name;
    EXPECT_EQ(GetPixel(target.dc(), 0, 0), kD) << c.name << ": outside the rectangle";
    EXPECT_EQ(GetPixel(target.dc(), 3, 3), kD) << c.name << ": outside the rectangle";
    SelectObject(target.dc(), old);
    DeleteObject(brush);
  }
  Surface target(2, 2, kD);
  EXPECT_TRUE(PatBlt(target.dc(), 0, 0, 2, 2, DSTINVERT));
  EXPECT_EQ(GetPixel(target.dc(), 1, 1), ~kD & kAll);
  // A raster operation that reads the source is rejected by PatBlt.
  EXPECT_FALSE(PatBlt(target.dc(), 0, 0, 2, 2, SRCCOPY)) << "PatBlt takes no source";
  // A source operation with a null source context fails.
  EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
}

// The mix of SetROP2 combines a pen's and a brush's colour with what lies
// under them; outside the shape nothing changes.
TEST_F(GdiTest, MixesCombineThePenAndBrushWithTheDestination) {
  constexpr COLORREF kD = RGB(0xCC, 0x33, 0x55), kP = RGB(0x0F, 0xF0, 0x3C), kB = RGB(0x81, 0x42, 0x24);
  constexpr COLORREF kAll = 0xFFFFFF;
  const struct Case {
    int mix;
    // Rectangle draws its border with the pen and its inside with the brush, so each mix has one
    // expected colour for each.
    COLORREF edge, inside;  // where the pen runs, where only the brush fills
  } cases[] = {
      {R2_COPYPEN, kP, kB},
      {R2_XORPEN, kP ^ kD, kB ^ kD},
      {R2_NOTXORPEN, ~(kP ^ kD) & kAll, ~(kB ^ kD) & kAll},
      {R2_MASKPEN, kP & kD, kB & kD},
      {R2_MERGEPEN, kP | kD, kB | kD},
      {R2_NOT, ~kD & kAll, ~kD & kAll},
      {R2_NOP, kD, kD},
      {R2_NOTCOPYPEN, ~kP & kAll, ~kB & kAll},
      {R2_MASKPENNOT, kP & ~kD & kAll, kB & ~kD & kAll},
      {R2_MERGENOTPEN, (~kP | kD) & kAll, (~kB | kD) & kAll},
      {R2_BLACK, 0, 0},
      {R2_WHITE, kAll, kAll},
  };
  for (const Case &c : cases) {
    Surface target(10, 10, kD);
    HPEN pen = CreatePen(PS_SOLID, 1, kP);
    HBRUSH brush = CreateSolidBrush(kB);
    HGDIOBJ old_pen = SelectObject(target.dc(), pen), old_brush = SelectObject(target.dc(), brush);
    // SetROP2 returns the previous mix, and a fresh target starts at R2_COPYPEN.
    EXPECT_EQ(SetROP2(target.dc(), c.mix), static_cast<int>(R2_COPYPEN)) << c.mix;
    ASSERT_TRUE(Rectangle(target.dc(), 2, 2, 8, 8)) << c.mix;
    EXPECT_EQ(GetPixel(target.dc(), 2, 2), c.edge) << c.mix;
    EXPECT_EQ(GetPixel(target.dc(), 7, 5), c.edge) << c.mix;
    EXPECT_EQ(GetPixel(target.dc(), 4, 4), c.inside) << c.mix;
    EXPECT_EQ(GetPixel(target.dc(), 1, 1), kD) << c.mix << ": outside the shape";
    EXPECT_EQ(GetPixel(target.dc(), 8, 8), kD) << c.mix << ": outside the shape";
    SelectObject(target.dc(), old_pen);
    SelectObject(target.dc(), old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  // A line drawn twice in XOR leaves the destination as it was.
  Surface target(10, 10, kD);
  SetROP2(target.dc(), R2_XORPEN);
  // XOR-ing the same pen colour twice restores every pixel, so no pixel differs from kD
  // afterwards.
  for (int i = 0; i < 2; ++i) {
    MoveToEx(target.dc(), 0, 5, nullptr);
    LineTo(target.dc(), 10, 5);
  }
  EXPECT_EQ(ink_box(target.dc(), 10, 10, kD).right, 0) << "nothing left of the line";
  EXPECT_EQ(SetROP2(target.dc(), 0), 0) << "no such mix";
  // After the refused mix, XOR is still in effect, as the returned previous value shows.
  EXPECT_EQ(SetROP2(target.dc(), R2_COPYPEN), static_cast<int>(R2_XORPEN));
}

TEST_F(GdiTest, MonochromeAndColourConvertByTheContextsColours) {
  // A fresh memory context holds a 1 x 1 monochrome bitmap; a bitmap
  // compatible with it is monochrome too, as on the platform.
  HDC mono_dc = CreateCompatibleDC(nullptr);
  // The compatible bitmap takes the 1-bit depth of the 1 x 1 monochrome bitmap that a fresh memory
  // context holds.
  HBITMAP mono = CreateCompatibleBitmap(mono_dc, 3, 1);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HGDIOBJ old = SelectObject(mono_dc, mono);

  // Colour to monochrome: the source's background colour becomes white.
  Surface colour(3, 1, RGB(10, 20, 30));
  SetPixel(colour.dc(), 1, 0, RGB(200, 0, 0));
  // The background colour equals the fill colour, so pixels 0 and 2 map to white and only the red
  // pixel 1 maps to black.
  SetBkColor(colour.dc(), RGB(10, 20, 30));
  ASSERT_TRUE(BitBlt(mono_dc, 0, 0, 3, 1, colour.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mono_dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono_dc, 1, 0), RGB(0, 0, 0));

  // Monochrome to colour: black takes the text colour, white the background.
  Surface target(3, 1);
  SetTextColor(target.dc(), RGB(1, 2, 3));
  SetBkColor(target.dc(), RGB(4, 5, 6));
  // The mono bitmap holds white, black, white. White takes the target's background (4,5,6) and
  // black takes its text colour (1,2,3).
  ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 3, 1, mono_dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(target.dc(), 0, 0), RGB(4, 5, 6));
  EXPECT_EQ(GetPixel(target.dc(), 1, 0), RGB(1, 2, 3));
  // A monochrome context has only black and white, so a light colour rounds to white.
  EXPECT_EQ(GetNearestColor(mono_dc, RGB(250, 240, 230)), RGB(255, 255, 255));

  // A bitmap cannot be deleted while it is selected. It can be deleted once the old bitmap is
  // selected back.
  EXPECT_FALSE(DeleteObject(mono)) << "selected into a context";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  SelectObject(mono_dc, old);
  EXPECT_TRUE(DeleteObject(mono));
  DeleteDC(mono_dc);
}

TEST_F(GdiTest, StretchingTakesTheNearestPixelAndMirrors) {
  Surface source(2, 1);
  SetPixel(source.dc(), 0, 0, RGB(255, 0, 0));
  SetPixel(source.dc(), 1, 0, RGB(0, 0, 255));
  Surface target(4, 2);
  // Doubles 2 x 1 to 4 x 2. Each source pixel covers two target columns: columns 0 and 1 are red,
  // columns 2 and 3 are blue.
  ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 4, 2, source.dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(GetPixel(target.dc(), 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(target.dc(), 2, 0), RGB(0, 0, 255));
  // Starts at x 3 and runs leftwards over four columns, so source pixel 0 lands on column 3 and
  // pixel 1 on column 0.
  ASSERT_TRUE(StretchBlt(target.dc(), 3, 0, -4, 2, source.dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(GetPixel(target.dc(), 0, 0), RGB(0, 0, 255)) << "a negative width mirrors";
  EXPECT_EQ(GetPixel(target.dc(), 3, 0), RGB(255, 0, 0));
}

TEST_F(GdiTest, ClippingNarrowsEveryDrawing) {
  Surface s(10, 10);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(IntersectClipRect(s.dc(), 2, 2, 8, 8), SIMPLEREGION);
  // Cutting a hole out of the 2..8 square turns a single rectangle into a complex region.
  EXPECT_EQ(ExcludeClipRect(s.dc(), 4, 4, 6, 6), COMPLEXREGION);
  RECT box{};
  // The box still bounds the whole clip from 2 to 8; the hole does not shrink it.
  EXPECT_EQ(GetClipBox(s.dc(), &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 8);
  const RECT all{0, 0, 10, 10};
  FillRect(s.dc(), &all, black);
  // Outside the clip region, GetPixel gives CLR_INVALID instead of a colour.
  EXPECT_EQ(GetPixel(s.dc(), 1, 1), CLR_INVALID) << "outside the clip";
  EXPECT_EQ(GetPixel(s.dc(), 2, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(s.dc(), 4, 4), CLR_INVALID) << "in the hole";
  const int saved = SaveDC(s.dc());
  // Intersecting with a rectangle outside the clip empties the region. Only RestoreDC brings the
  // previous clip back.
  EXPECT_EQ(IntersectClipRect(s.dc(), 20, 20, 30, 30), NULLREGION);
  EXPECT_TRUE(RestoreDC(s.dc(), saved));
  EXPECT_EQ(GetClipBox(s.dc(), &box), COMPLEXREGION) << "RestoreDC brings the clip back";
  // 5 is a save level that was never made, so restoring it fails.
  EXPECT_FALSE(RestoreDC(s.dc(), 5));
}

TEST_F(GdiTest, PathsAreStrokedOrFilledOnce) {
  Surface stroked(12, 12), filled(12, 12);
  for (HDC dc : {stroked.dc(), filled.dc()}) {
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(BeginPath(dc));
    Rectangle(dc, 2, 2, 10, 10);
    // While a path is open, Rectangle records figures without drawing them.
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255)) << "nothing drawn while the path is made";
    ASSERT_TRUE(EndPath(dc));
  }
  ASSERT_TRUE(StrokePath(stroked.dc()));
  EXPECT_EQ(GetPixel(stroked.dc(), 2, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(stroked.dc(), 6, 6), RGB(255, 255, 255)) << "a stroke leaves the inside";
  ASSERT_TRUE(FillPath(filled.dc()));
  EXPECT_EQ(GetPixel(filled.dc(), 6, 6), RGB(0, 0, 0));
  // Stroking consumes the path, so a second stroke has nothing to draw.
  EXPECT_FALSE(StrokePath(stroked.dc())) << "the path is used up";
  EXPECT_FALSE(EndPath(stroked.dc())) << "no path is open";

  // Text in a path: its outline, with the inside of a large letter left.
  Surface outline(60, 60);
  LOGFONTW lf{};
  lf.lfHeight = -48;
  lf.lfWeight = FW_BOLD;
  // Copies 12 wide characters: the 11 of "DejaVu Sans" and its terminator.
  std::memcpy(lf.lfFaceName, u"DejaVu Sans", 12 * sizeof(WCHAR));
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(outline.dc(), font);
  SetBkMode(outline.dc(), TRANSPARENT);
  BeginPath(outline.dc());
  TextOutW(outline.dc(), 5, 0, u"I", 1);
  EndPath(outline.dc());
  ASSERT_TRUE(StrokePath(outline.dc()));
  const RECT ink = ink_box(outline.dc(), 60, 60, RGB(255, 255, 255));
  ASSERT_FALSE(IsRectEmpty(&ink));
  // The centre of the stroked "I" stays white because stroking draws only the glyph's outline.
  // This relies on a 48-pixel bold stem being wider than the pen.
  EXPECT_EQ(GetPixel(outline.dc(), (ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2), RGB(255, 255, 255));
  SelectObject(outline.dc(), GetStockObject(DEFAULT_GUI_FONT));
  DeleteObject(font);
}

TEST_F(GdiTest, EscapementTurnsTheText) {
  LOGFONTW lf{};
  lf.lfHeight = -20;
  std::memcpy(lf.lfFaceName, u"DejaVu Sans", 12 * sizeof(WCHAR));
  const struct Case {
    LONG escapement;
    bool taller;
  } cases[] = {{0, false}, {900, true}, {2700, true}, {1800, false}};
  for (const Case &c : cases) {
    Surface s(120, 120);
    lf.lfEscapement = c.escapement;
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(s.dc(), font);
    SetBkMode(s.dc(), TRANSPARENT);
    ASSERT_TRUE(TextOutW(s.dc(), 60, 60, u"Wide text", 9));
    const RECT ink = ink_box(s.dc(), 120, 120, RGB(255, 255, 255));
    EXPECT_EQ(ink.bottom - ink.top > ink.right - ink.left, c.taller) << "escapement " << c.escapement;
    SelectObject(s.dc(), old);
    DeleteObject(font);
  }
}

TEST_F(GdiTest, ObjectsDescribeThemselvesAndDeleteOnce) {
  HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
  LOGPEN lp{};
  ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectW(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(9, 8, 7));
  // A buffer one byte too small for the record gives 0.
  EXPECT_EQ(GetObjectW(brush, sizeof lb - 1, &lb), 0);
  LOGFONTW lf{};
  lf.lfHeight = -13;
  lf.lfEscapement = 450;
  std::memcpy(lf.lfFaceName, u"DejaVu Serif", 13 * sizeof(WCHAR));
  HFONT font = CreateFontIndirectW(&lf);
  LOGFONTW back{};
  ASSERT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(std::u16string(back.lfFaceName), u"DejaVu Serif");
  EXPECT_EQ(back.lfEscapement, 450);
  // One entry. GetObjectW on a palette then returns its entry count as a WORD.
  LOGPALETTE pal{0x300, 1, {{10, 20, 30, 0}}};
  HPALETTE palette = CreatePalette(&pal);
  WORD entries = 0;
  ASSERT_EQ(GetObjectW(palette, sizeof entries, &entries), static_cast<int>(sizeof entries));
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
  EXPECT_EQ(GetObjectType(palette), static_cast<DWORD>(OBJ_PAL));

  BITMAPINFO info{};
  // A negative height makes the section top-down, 5 pixels wide and 3 rows high, at 24 bits per
  // pixel.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 5, -3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(section, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  // Worked example: 5 pixels times 3 bytes is 15 bytes, padded up to 16.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 16) << "DIB rows are padded to 4 bytes";
  EXPECT_EQ(ds.dsBmih.biHeight, -3);

  for (HGDIOBJ o : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(font),
                    static_cast<HGDIOBJ>(palette), static_cast<HGDIOBJ>(section)}) {
    EXPECT_TRUE(DeleteObject(o));
    // The second delete fails, and the deleted handle describes nothing.
    EXPECT_FALSE(DeleteObject(o));
    EXPECT_EQ(GetObjectW(o, 0, nullptr), 0);
  }
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects stay";
  EXPECT_NE(GetObjectW(GetStockObject(BLACK_PEN), sizeof lp, &lp), 0);
}

TEST_F(GdiTest, DibSectionBitsAndDrawingMeet) {
  // A bottom-up 8-bit DIB section: the caller's bits and the drawing are one
  // picture.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{{sizeof(BITMAPINFOHEADER), 4, 2, 1, 8, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {0, 0, 255, 0}}};
  BYTE *bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS,
                                     reinterpret_cast<void **>(&bits), nullptr, 0);
  ASSERT_NE(section, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  bits[0] = 1;  // the bottom row's first pixel
  // Byte 0 is the bottom row, so it appears at y 1 as the table's red.
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  SetPixel(dc, 3, 0, RGB(250, 10, 10));  // the nearest colour of the table
  // Worked example: rows of 4 one-byte pixels need no padding, so the top row y 0 starts at byte
  // 4. Pixel 3 is therefore byte 7, holding index 1, red, the entry nearest to (250,10,10).
  EXPECT_EQ(bits[4 + 3], 1) << "the top row is stored second";
  RGBQUAD table[2]{};
  EXPECT_EQ(GetDIBColorTable(dc, 0, 2, table), 2u);
  EXPECT_EQ(table[1].rgbRed, 255);
  const RGBQUAD green{0, 255, 0, 0};
  EXPECT_EQ(SetDIBColorTable(dc, 1, 1, &green), 1u);
  // The section stores indices, so changing table entry 1 recolours every pixel that uses it,
  // including the one at (0,1).
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 255, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(section);
  EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, nullptr,
                             reinterpret_cast<HANDLE>(1), 0),
            nullptr)
      << "file-mapping sections are not made";
}

TEST_F(GdiTest, DeviceBitmapsFromDibs) {
  // A 4-bit DIB drawn into a device bitmap (CBM_INIT) on a display context.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
  } info{};
  // A bottom-up DIB 2 pixels wide and 2 high, at 4 bits per pixel. Only table entries 3 and 5 are
  // set.
  info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
  info.colours[3] = RGBQUAD{30, 20, 10, 0};
  info.colours[5] = RGBQUAD{60, 50, 40, 0};
  // At 4 bits, the high nibble is the left pixel. Each row's single data byte is padded to 4.
  const BYTE bits[8] = {0x35, 0, 0, 0, 0x53, 0, 0, 0};  // bottom row 3,5; top row 5,3
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(display, nullptr);
  HBITMAP device = CreateDIBitmap(display, &info.header, CBM_INIT, bits, reinterpret_cast<BITMAPINFO *>(&info),
                                  DIB_RGB_COLORS);
  ASSERT_NE(device, nullptr);
  BITMAP bm{};
  GetObjectW(device, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  HDC dc = CreateCompatibleDC(display);
  HGDIOBJ old = SelectObject(dc, device);
  // The top row's first pixel is index 5, stored as blue 60, green 50, red 40, which reads back as
  // RGB(40,50,60).
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(40, 50, 60));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(10, 20, 30));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(device);
  // A CBM_INIT bitmap with no bits to initialise it from is refused.
  EXPECT_EQ(CreateDIBitmap(display, &info.header, CBM_INIT, nullptr, reinterpret_cast<BITMAPINFO *>(&info),
                           DIB_RGB_COLORS),
            nullptr);
  DeleteDC(display);
}

TEST_F(GdiTest, APaletteDisplayHasNearestColoursAndRealisesPalettes) {
  constexpr COLORREF kWanted = 0xFF3333;
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetNearestColor(display, kWanted), kWanted) << "a true-colour display has every colour";
  EXPECT_EQ(GetDeviceCaps(display, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(display, BITSPIXEL), 32);
  DeleteDC(display);

  // Opens a new display context after the setting is written. The test expects that context to
  // report a 256-entry palette device.
  write_platform_ini("[display]\npalette = 1\n");
  display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  // Without a realised palette, the nearest colour differs from the one requested.
  EXPECT_NE(GetNearestColor(display, kWanted), kWanted);
  EXPECT_EQ(GetDeviceCaps(display, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
  EXPECT_EQ(GetDeviceCaps(display, SIZEPALETTE), 256);
  // One entry with red 0x33, green 0x33 and blue 0xFF. As a COLORREF that is exactly kWanted.
  LOGPALETTE pal{0x300, 1, {{0x33, 0x33, 0xFF, 0}}};
  HPALETTE palette = CreatePalette(&pal);
  HPALETTE before = SelectPalette(display, palette, FALSE);
  // One entry is realised, after which the requested colour is available exactly.
  EXPECT_EQ(RealizePalette(display), 1u);
  EXPECT_EQ(GetNearestColor(display, kWanted), kWanted) << "the realised palette has it";
  SelectPalette(display, before, FALSE);
  DeleteObject(palette);
  DeleteDC(display);
}

TEST_F(GdiTest, PrinterOnlyCallsRefuseOtherContexts) {
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  char out[4];
  // An escape on a display context fails and sets ERROR_NOT_SUPPORTED.
  EXPECT_EQ(ExtEscape(display, 122, 0, nullptr, sizeof out, out), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  const DOCINFOW doc{sizeof(DOCINFOW), u"doc", nullptr, nullptr, 0};
  // Starting a document is refused on anything but a printer context.
  EXPECT_EQ(StartDocW(display, &doc), SP_ERROR);
  DeleteDC(display);
  // An unknown device name gives no context and sets ERROR_INVALID_PRINTER_NAME.
  EXPECT_EQ(CreateDCW(nullptr, u"No such printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

}  // namespace
}  // namespace melv::test

// The UI's pictures against the built libraries: the picture library's name
// and the library each id's range names, every row of the picture table
// present at its size, the colour balance, transparency (the default colour
// and a 4-bit picture's own), the themed background only when every
// condition holds, the off-screen composition, the display palette and the
// control's drawing context.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/description/records.hpp"
#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "plat/commctrl.h"
#include "plat/fault_names.h"
#include "plat/testing.h"
#include "ui64/resources/control_dc.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/resources/picture_colour.hpp"
#include "ui64/resources/picture_drawing.hpp"
#include "ui64/resources/picture_library.hpp"
#include "ui64/resources/picture_tables.hpp"
#include "memory_surface.hpp"
#include "png_picture.hpp"
#include "ui_settings_fixture.hpp"

namespace {
namespace resources_pictures_test {

// The id is handed to the drawing calls as a resource name through MAKEINTRESOURCEW, and at 108 x
// 91 it is drawn in rectangles of that size, or larger ones, to test centring and caching.
constexpr uint32_t kPrinterPicture = 8213;  // picture library, 108 x 91
constexpr uint32_t kFeedPicture = 6193;     // language library, 8 bits on the transparent colour
constexpr uint32_t kOptionOn = 7003;        // picture library, 4 bits on white
// The colour the 4-bit option mark must leave at (1, 1), just inside its white corner, which is
// what remains once white is dropped as transparent.
constexpr COLORREF kMarkFrame = RGB(64, 64, 72);
constexpr COLORREF kBlue = RGB(0, 0, 255);

using Surface = melv::test::MemorySurface;

// Each test gets the built picture library installed at the exact path the context computes for
// it. The remembered display palette is cleared at both ends, so no test sees another's palette
// decision. The colour option is set to 1, so pictures draw in colour unless a test turns it off.
class UiPictures : public melv::test::UiSettingsFixture {
 protected:
  // The base SetUp must run first because it creates ctx_. The ASSERT stops the test before any
  // module is installed if no library path can be made.
  void SetUp() override {
    UiSettingsFixture::SetUp();
    char16_t path[kPathBufferChars];
    ASSERT_TRUE(UiGetPictureLibraryPath(ctx_, path, kPathBufferChars));
    melv::test::install_module(path, MELV_UI_PICTURES);
    UiForgetDisplayPaletteTest();
    CfgSetItemOption(ctx_, melv::item::kdmMachineTypeColor, 1);  // pictures in colour
  }
  // The lent DC is cleared before the base teardown, so the context never keeps a Surface's DC
  // past that Surface's life. The null checks cover a base SetUp that failed before ctx_ or its
  // work area existed.
  void TearDown() override {
    if (ctx_ && ctx_->work) ctx_->work->pictures.paintDC = nullptr;
    UiForgetDisplayPaletteTest();
    UiSettingsFixture::TearDown();
  }
  // This is the picture state that the drawing calls read and write: the lent paint DC, the colour
  // balance, the background colour, the cache and the pending bitmap.
  PictureState &pictures() { return ctx_->work->pictures; }

  // Draws a picture centred in a rectangle of the surface, lent as the
  // control's paint context.
  void draw(const Surface &surface, RECT rect, uint32_t id, uint32_t flags, int noTheme = 1,
            const PageDescriptor *page = nullptr) {
    // The surface's DC is lent only for this one call and taken back at once, so a later call that
    // lends nothing cannot reach a destroyed surface.
    pictures().paintDC = surface.dc();
    UiDrawPicture(ctx_, page, nullptr, nullptr, &rect, MAKEINTRESOURCEW(id), flags, noTheme);
    pictures().paintDC = nullptr;
  }
};

// A local, empty description stands in for the shared one, so that only uiResDllName varies.
// Across the cases, the four characters before the last four are rewritten: the first becomes C,
// the second stays, and the last two become XX. For "ABCDEFGH.DLL", EFGH becomes CFXX. A
// seven-character name would put the first of those characters one place before the name.
TEST_F(UiPictures, TheLibraryNameTakesCAndXxInPlaceOfTheLastLettersOfLongNames) {
  CompiledDescription *shared = ctx_->description;
  CompiledDescription description{};
  ctx_->description = &description;
  const struct {
    const char16_t *name;
    const char16_t *file;  // empty: no picture library
  } cases[] = {
      {u"MELVUIUS.DLL", u"MELVCIXX.DLL"},
      {u"ABCDEFGH.DLL", u"ABCDCFXX.DLL"},
      {u"LONGERUIJP.DLL", u"LONGERCIXX.DLL"},
      {u"DCUIUS.DLL", u"DCCIXX.DLL"},
      {u"UIUS.DLL", u"CIXX.DLL"},  // eight characters: the letters stay in the name
      {u"UIUS.DL", u""},           // seven: they would land in the folder's name
      {u"", u""},
  };
  // Only EXPECTs are used inside the loop, so the restore at the end is always reached even when a
  // case fails.
  for (const auto &c : cases) {
    description.uiResDllName = const_cast<char16_t *>(c.name);
    // The buffer starts as "#" so a failing call is seen to empty it: for the cases with no file,
    // the whole buffer must come back as an empty string.
    char16_t path[kPathBufferChars] = u"#";
    const bool made = UiGetPictureLibraryPath(ctx_, path, kPathBufferChars);
    const std::u16string got(path), file(c.file);
    EXPECT_EQ(made, !file.empty()) << melv::test::Narrow(c.name);
    // Only the text after the last backslash is compared, because the folder in front of it comes
    // from the installed driver folder.
    EXPECT_EQ(file.empty() ? got : got.substr(got.rfind(u'\\') + 1), file) << melv::test::Narrow(c.name);
  }
  // The local description goes out of scope at the end of the test, so the shared pointer must be
  // put back before teardown.
  ctx_->description = shared;
}

TEST_F(UiPictures, EachIdComesFromTheLibraryItsRangeNames) {
  HMODULE pictureLibrary = UiLoadPictureModule(ctx_);
  HMODULE languageLibrary = CfgLoadResourceLibrary(ctx_);
  ASSERT_NE(pictureLibrary, nullptr);
  ASSERT_NE(languageLibrary, nullptr);
  EXPECT_EQ(UiLoadPictureModule(ctx_), pictureLibrary);  // loaded once, kept in the context
  const struct {
    uint32_t id;
    HMODULE library;
  } cases[] = {{8213, pictureLibrary}, {10000, pictureLibrary}, {8212, languageLibrary}, {6001, languageLibrary},
               {6228, languageLibrary}, {6229, pictureLibrary}, {6400, languageLibrary}, {6401, pictureLibrary},
               {7955, languageLibrary}, {8000, pictureLibrary},  {5000, nullptr},         {10001, nullptr}};
  // The cases pair neighbouring ids across each boundary: 6228/6229, 6400/6401, 8212/8213 and
  // 10000/10001. Ids below and above every range map to no library.
  for (const auto &c : cases) EXPECT_EQ(UiPictureModuleFor(ctx_, c.id), c.library) << c.id;
  // An id that no range names yields no bitmap at all, rather than a load attempted from either
  // library.
  HBITMAP none = UiLoadPictureBitmap(ctx_, 5000);
  EXPECT_EQ(none, nullptr);
}

// The table ends at the first row whose id is 0. Each row must load, have the listed width and
// height, and be found again by UiFindPictureRow at its own position. The count must pass 100 so
// that a table cut short cannot pass.
TEST_F(UiPictures, EveryRowOfThePictureTableIsInItsLibraryAtItsSize) {
  int rows = 0;
  for (const PictureRow *row = UisGetPictureTable(); row->id != 0; ++row, ++rows) {
    HBITMAP bitmap = UiLoadPictureBitmap(ctx_, row->id);
    ASSERT_NE(bitmap, nullptr) << row->id;
    BITMAP facts{};
    // GetObjectW returns the number of bytes it filled, so equality with sizeof facts shows the
    // handle is a bitmap.
    ASSERT_EQ(GetObjectW(bitmap, sizeof facts, &facts), static_cast<int>(sizeof facts));
    EXPECT_EQ(facts.bmWidth, row->width) << row->id;
    EXPECT_EQ(facts.bmHeight, row->height) << row->id;
    // Each loaded bitmap is deleted at once, so the loop over the whole table holds none at its
    // end.
    DeleteObject(bitmap);
    int index = -1;
    EXPECT_EQ(UiFindPictureRow(row->id, &index), row);
    EXPECT_EQ(index, rows);
  }
  EXPECT_GT(rows, 100);
  EXPECT_EQ(UiFindPictureRow(5000), nullptr);
  // The printer picture's areas lie on it and choose the model's trays and outputs.
  const PictureAreaEntry *trays = UisGetTrayAreaTable(90);
  const PictureAreaEntry *outputs = UisGetOutputAreaTable(90);
  ASSERT_NE(trays, nullptr);
  ASSERT_NE(outputs, nullptr);
  EXPECT_EQ(trays[0].key, 7171);  // TRAY1
  EXPECT_EQ(outputs[0].key, 813);
  EXPECT_EQ(UisGetTrayAreaTable(144), nullptr);
}

// Each component of the result follows from its case by the tested rules. With 50 for every value
// and grey 0, the colour is unchanged. Contrast 100 leaves 128 fixed, moves 200 to 228, and clamps
// at 0 and 255. A channel value moves its channel by its distance from 50: red 60 turns 100 into
// 110, and blue 0 would take 10 below zero, so it clamps at 0. Grey output ignores the channel
// values.
TEST_F(UiPictures, TheColourBalanceFollowsItsSixValues) {
  const struct {
    const char *name;
    int32_t balance[6];  // lightness, contrast, saturation, red, green, blue
    COLORREF in;
    int grey;
    COLORREF out;
  } cases[] = {
      {"neutral", {50, 50, 50, 50, 50, 50}, RGB(12, 200, 77), 0, RGB(12, 200, 77)},
      {"neutral in grey", {50, 50, 50, 50, 50, 50}, RGB(12, 200, 77), 1, RGB(130, 130, 130)},
      {"contrast 100 keeps 128", {50, 100, 50, 50, 50, 50}, RGB(128, 128, 128), 0, RGB(128, 128, 128)},
      {"contrast 100 makes 200 228", {50, 100, 50, 50, 50, 50}, RGB(200, 200, 200), 0, RGB(228, 228, 228)},
      {"contrast clamps", {50, 100, 50, 50, 50, 50}, RGB(255, 0, 255), 0, RGB(255, 0, 255)},
      {"lightness 100 on a dark grey", {100, 50, 50, 50, 50, 50}, RGB(100, 100, 100), 0, RGB(158, 158, 158)},
      {"saturation 0", {50, 50, 0, 50, 50, 50}, RGB(200, 100, 0), 0, RGB(152, 112, 70)},
      {"red 60", {50, 50, 50, 60, 50, 50}, RGB(100, 100, 100), 0, RGB(110, 100, 100)},
      {"blue 0 clamps", {50, 50, 50, 50, 50, 0}, RGB(10, 10, 10), 0, RGB(10, 10, 0)},
      {"grey ignores the channels", {50, 50, 50, 90, 50, 50}, RGB(200, 100, 0), 1, RGB(119, 119, 119)},
  };
  for (const auto &c : cases) {
    // All six values are overwritten for each case, so no case inherits another's balance.
    std::copy(c.balance, c.balance + 6, pictures().balance);
    EXPECT_EQ(UiAdjustPictureColor(ctx_, c.in, c.grey), c.out) << c.name;
  }
}

TEST_F(UiPictures, TransparentPartsShowTheBackgroundColourOrWhatLiesBeneath) {
  // A green background tells a fill with the background colour apart from the blue surface left
  // showing through.
  pictures().backColor = RGB(0, 255, 0);
  // The 8-bit picture stands on the default transparent colour.
  {
    Surface surface(16, 13, kBlue);
    draw(surface, {0, 0, 16, 13}, kFeedPicture, kPictureTransparent);
    EXPECT_EQ(GetPixel(surface.dc(), 0, 0), kBlue);  // over what is there
  }
  {
    Surface surface(16, 13, kBlue);
    // With flags 0 the transparent part is filled with backColor instead of being skipped.
    draw(surface, {0, 0, 16, 13}, kFeedPicture, 0);
    EXPECT_EQ(GetPixel(surface.dc(), 0, 0), RGB(0, 255, 0));  // the background colour
  }
  // The 4-bit mark's first pixel is white: white is its transparent colour.
  Surface surface(13, 13, kBlue);
  // The 4-bit mark is drawn exactly over a 13 x 13 surface. Both corners stay blue, the frame at
  // (1, 1) takes kMarkFrame, and the centre is something other than blue.
  draw(surface, {0, 0, 13, 13}, kOptionOn, kPictureTransparent);
  EXPECT_EQ(GetPixel(surface.dc(), 0, 0), kBlue);
  EXPECT_EQ(GetPixel(surface.dc(), 12, 12), kBlue);
  EXPECT_EQ(GetPixel(surface.dc(), 1, 1), kMarkFrame);
  EXPECT_NE(GetPixel(surface.dc(), 6, 6), kBlue);
  // Opaque drawing copies white as it is.
  Surface opaque(13, 13, kBlue);
  draw(opaque, {0, 0, 13, 13}, kOptionOn, kPictureOpaque);
  EXPECT_EQ(GetPixel(opaque.dc(), 0, 0), RGB(255, 255, 255));
  // The background colour saved at the start is back at the end.
  EXPECT_EQ(pictures().backColor, RGB(0, 255, 0));
}

// One draw in colour, then the same draw with the colour option at 0, at the control panel pixel
// (75, 20). In colour it is (52, 96, 176); in grey all three channels read 91. The corner stays
// blue in both, so the mask still comes from the picture's own colours.
TEST_F(UiPictures, AModelThatPrintsNoColourSeesItsPicturesInGrey) {
  const POINT panel{75, 20};  // the printer's control panel, (52, 96, 176)
  Surface colour(108, 91, kBlue), grey(108, 91, kBlue);
  draw(colour, {0, 0, 108, 91}, kPrinterPicture, kPictureTransparent);
  EXPECT_EQ(GetPixel(colour.dc(), panel.x, panel.y), RGB(52, 96, 176));
  // The colour option is read when the picture is drawn, so changing it between draws is enough.
  CfgSetItemOption(ctx_, melv::item::kdmMachineTypeColor, 0);
  draw(grey, {0, 0, 108, 91}, kPrinterPicture, kPictureTransparent);
  EXPECT_EQ(GetPixel(grey.dc(), panel.x, panel.y), RGB(91, 91, 91));
  EXPECT_EQ(GetPixel(grey.dc(), 0, 0), kBlue);  // the mask is the picture's own colours'
  // Pictures are kept made up for their balance: a new balance draws anew.
  CfgSetItemOption(ctx_, melv::item::kdmMachineTypeColor, 1);
  // Index 3 is red in the balance's order (lightness, contrast, saturation, red, green, blue). 60
  // is 10 above neutral, so red goes from 52 to 62 while green and blue stay.
  pictures().balance[3] = 60;  // red + 10
  Surface redder(108, 91, kBlue);
  draw(redder, {0, 0, 108, 91}, kPrinterPicture, kPictureTransparent);
  EXPECT_EQ(GetPixel(redder.dc(), panel.x, panel.y), RGB(62, 96, 176));
  // What is kept goes with the libraries it came from.
  EXPECT_NE(pictures().prepared, nullptr);
  // Freeing the resource libraries must also clear the prepared pictures and their release
  // pointer.
  CfgFreeResourceLibraries(ctx_);
  EXPECT_EQ(pictures().prepared, nullptr);
  EXPECT_EQ(pictures().release, nullptr);
}

// None of these calls may draw or fail: an id with no icon, a null DC, a null window, freed
// libraries and a null context. Only the surface's own pixel can show a draw, and it must stay
// blue.
TEST_F(UiPictures, AMissingIconOrContextDrawsNothing) {
  Surface surface(40, 40, kBlue);
  UiDrawResourceIcon(ctx_, surface.dc(), 0, 0, 65000);
  UiDrawResourceIcon(ctx_, nullptr, 0, 0, 65000);
  UiDrawResourceIconOnWindow(ctx_, nullptr, 65000);
  CfgFreeResourceLibraries(ctx_);
  UiDrawResourceIcon(nullptr, surface.dc(), 0, 0, 1);
  EXPECT_EQ(GetPixel(surface.dc(), 5, 5), kBlue);
}

// Each case turns off exactly one condition of the themed tab background. The test looks at one
// pixel, (1, 1), of a picture drawn on the background colour: it differs from backColor only when
// the theme was used.
TEST_F(UiPictures, TheThemedTabBackgroundIsUsedOnlyWhenEveryConditionHolds) {
  HWND pageWindow = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                    nullptr, nullptr);
  ASSERT_NE(pageWindow, nullptr);
  PageDescriptor page{};
  UiSetPageWindow(&page, pageWindow);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const struct {
    const char *name;
    const char *ini;
    COLORREF back;
    int noTheme;
    bool modal;
    const char *fault;  // a named fault of the loader, or null
    bool windowless;    // the page has no window
    bool themed;
  } cases[] = {
      {"every condition", "", face, 0, false, nullptr, false, true},
      {"the caller says no theme", "", face, 1, false, nullptr, false, false},
      {"a modal sub-dialog", "", face, 0, true, nullptr, false, false},
      {"another background colour", "", RGB(1, 2, 3), 0, false, nullptr, false, false},
      {"visual styles off", "[display]\nthemes = 0\n", face, 0, false, nullptr, false, false},
      {"common controls 5.82", "[display]\ncommon_controls = 5.82\n", face, 0, false, nullptr, false, false},
      {"UxTheme.DLL missing", "", face, 0, false, PLAT_FAULT_MODULE_LOAD "uxtheme.dll", false, false},
      {"IsThemeActive missing", "", face, 0, false, PLAT_FAULT_MODULE_PROC "uxtheme.dll!IsThemeActive", false, false},
      {"no page window", "", face, 0, false, nullptr, true, false},
  };
  for (const auto &c : cases) {
    // The platform ini is set for every case, so a case with an empty ini starts from the defaults
    // and not from the previous case's settings.
    use_platform_ini(c.ini);
    UiSetPageModal(&page, c.modal ? 1 : 0);
    UiSetPageWindow(&page, c.windowless ? nullptr : pageWindow);
    // The loader fault is set just for this draw and cleared right after, so the next case loads
    // uxtheme.dll normally.
    if (c.fault) PlatTestSetFault(c.fault, ERROR_MOD_NOT_FOUND);
    pictures().backColor = c.back;
    Surface surface(16, 13, kBlue);
    draw(surface, {0, 0, 16, 13}, kFeedPicture, 0, c.noTheme, &page);
    if (c.fault) PlatTestSetFault(c.fault, 0);
    const COLORREF corner = GetPixel(surface.dc(), 1, 1);
    EXPECT_EQ(corner != c.back, c.themed) << c.name;
  }
  DestroyWindow(pageWindow);
}

TEST_F(UiPictures, PicturesComposedOffScreenReachTheScreenInOneCopy) {
  Surface screen(120, 100, kBlue);
  // After a reset the draw below goes into the off-screen cacheDC and not into the lent DC, which
  // is why the screen still shows blue.
  UiResetPictureCache(ctx_);
  draw(screen, {0, 0, 120, 100}, kPrinterPicture, kPictureTransparent);
  EXPECT_EQ(GetPixel(screen.dc(), 60, 50), kBlue);  // nothing shown yet
  ASSERT_NE(pictures().cacheDC, nullptr);
  pictures().paintDC = screen.dc();
  const RECT all{0, 0, 120, 100};
  // The one copy brings the whole composition to the lent DC. Afterwards nothing is pending and
  // the cache DC is gone.
  UiBlitCachedPicture(ctx_, nullptr, &all);
  pictures().paintDC = nullptr;
  EXPECT_NE(GetPixel(screen.dc(), 60, 50), kBlue);  // the printer's body
  EXPECT_EQ(GetPixel(screen.dc(), 1, 1), kBlue);    // its transparent corner
  EXPECT_EQ(pictures().cachePending, 0);
  EXPECT_EQ(pictures().cacheDC, nullptr);
  // Nothing pending: the copy does nothing.
  Surface other(120, 100, kBlue);
  pictures().paintDC = other.dc();
  // With nothing pending, a second copy leaves a fresh surface untouched.
  UiBlitCachedPicture(ctx_, nullptr, &all);
  pictures().paintDC = nullptr;
  EXPECT_EQ(GetPixel(other.dc(), 60, 50), kBlue);
  // A background picture keeps its size for a stretched copy.
  UiResetPictureCache(ctx_);
  // A background picture drawn into a 120 x 100 rectangle keeps its own 108 x 91 size, with
  // cacheStretch set to 1 for a stretched copy later.
  draw(screen, {0, 0, 120, 100}, kPrinterPicture, kPictureBackground);
  EXPECT_EQ(pictures().cacheStretch, 1);
  EXPECT_EQ(pictures().cacheWidth, 108);
  EXPECT_EQ(pictures().cacheHeight, 91);
  UiResetPictureCache(ctx_);  // a composition never shown is freed
  EXPECT_EQ(pictures().cacheDC, nullptr);
  // Zeroed so the fixture's teardown finds nothing pending.
  pictures().cachePending = 0;
}

TEST_F(UiPictures, ThePendingBitmapIsDrawnOnceForPictureZero) {
  Surface screen(20, 20, kBlue);
  HBITMAP handed = CreateBitmap(4, 4, 1, 32, nullptr);  // black
  pictures().pendingBitmap = handed;
  // Picture id 0 draws the handed bitmap and clears pendingBitmap, so the bitmap is drawn once. A
  // 4 x 4 bitmap centred in 20 x 20 starts at (20 - 4) / 2 = 8 and covers 8 to 11: (9, 9) lies
  // inside it and (2, 2) does not.
  draw(screen, {0, 0, 20, 20}, 0, kPictureOpaque);
  EXPECT_EQ(pictures().pendingBitmap, nullptr);
  EXPECT_EQ(GetPixel(screen.dc(), 9, 9), RGB(0, 0, 0));  // centred
  EXPECT_EQ(GetPixel(screen.dc(), 2, 2), kBlue);
}

TEST_F(UiPictures, TheDisplayPaletteIsKeptOnlyOnAPaletteDisplay) {
  // With no palette display set up, both the null-DC query and the -1 query answer 0.
  EXPECT_EQ(UiGetDisplayPalette(nullptr, 0, 0), 0);
  Surface surface(4, 4, kBlue);
  EXPECT_EQ(UiGetDisplayPalette(surface.dc(), -1, 0), 0);
  use_platform_ini("[display]\npalette = 1\n");
  // The palette answer is remembered, so it is forgotten here; the new ini setting is then read
  // instead of the earlier answer.
  UiForgetDisplayPaletteTest();
  EXPECT_EQ(UiGetDisplayPalette(nullptr, 0, 0), 1);
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  // Index 7 with a colour sets that entry and answers 0. Index -1 then answers the palette as a
  // handle.
  EXPECT_EQ(UiGetDisplayPalette(display, 7, RGB(10, 20, 30)), 0);
  const intptr_t before = UiGetDisplayPalette(display, -1, 0);
  EXPECT_NE(before, 0);
  // SelectPalette returns the palette the display DC held before, and that palette's entry 7 must
  // carry the colour set above.
  HPALETTE made = SelectPalette(display, reinterpret_cast<HPALETTE>(before), FALSE);
  PALETTEENTRY entry{};
  ASSERT_EQ(GetPaletteEntries(made, 7, 1, &entry), 1u);
  EXPECT_EQ(entry.peRed, 10);
  EXPECT_EQ(entry.peGreen, 20);
  EXPECT_EQ(entry.peBlue, 30);
  DeleteObject(made);
  DeleteDC(display);
}

TEST_F(UiPictures, TheCommonControlsVersionComesFromComctl32) {
  // The version comes back as major times 100 plus minor: the default is 600, and "5.82" in the
  // ini gives 5 * 100 + 82 = 582.
  EXPECT_EQ(UiGetCommonControlsVersion(), 600);
  use_platform_ini("[display]\ncommon_controls = 5.82\n");
  EXPECT_EQ(UiGetCommonControlsVersion(), 582);
}

TEST_F(UiPictures, AControlDrawsOnTheLentPaintContextOrItsOwn) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 40, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  Surface lent(4, 4, kBlue);
  pictures().paintDC = lent.dc();
  // While a paint DC is lent, the control gets that DC and not one of its window's own.
  EXPECT_EQ(UiGetControlDC(ctx_, window), lent.dc());
  // Releasing the lent DC must leave it usable by its owner, so the surface still reads blue.
  UiReleaseControlDC(ctx_, window, lent.dc());
  EXPECT_EQ(GetPixel(lent.dc(), 0, 0), kBlue);  // still the owner's
  pictures().paintDC = nullptr;
  // With nothing lent, the control gets a DC of its own window, whose clip box is no wider than
  // the 50-pixel window.
  HDC own = UiGetControlDC(ctx_, window);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, lent.dc());
  RECT clip{};
  EXPECT_NE(GetClipBox(own, &clip), ERROR);
  EXPECT_LE(clip.right - clip.left, 50);
  UiReleaseControlDC(ctx_, window, own);
  // A null window gets no DC.
  EXPECT_EQ(UiGetControlDC(ctx_, nullptr), nullptr);
  DestroyWindow(window);
}

// Every picture of the table drawn through UiDrawPicture on one window, as
// a page paints them (its paint context lent), and written as a PNG file
// for a person to look at: build/<preset>/tests/ui/pictures/ui_pictures.png.
SettingsContext *g_sheetContext = nullptr;
// Cell n sits at column n % 12 and row n / 12, each 112 pixels square. For n = 13 that is column
// 1, row 1, the rectangle (112, 112, 224, 224).
constexpr int kCell = 112;
constexpr int kColumns = 12;

// A window procedure gets no context argument, so the context reaches it through g_sheetContext.
// The test must set that global before the window is created and painted.
LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  // The paint DC is lent as a page would lend it, so every picture in the loop draws straight onto
  // the window.
  g_sheetContext->work->pictures.paintDC = dc;
  int n = 0;
  for (const PictureRow *row = UisGetPictureTable(); row->id != 0; ++row, ++n) {
    const RECT cell{(n % kColumns) * kCell, (n / kColumns) * kCell, (n % kColumns + 1) * kCell,
                    (n / kColumns + 1) * kCell};
    UiDrawPicture(g_sheetContext, nullptr, nullptr, nullptr, &cell, MAKEINTRESOURCEW(row->id), 0, 1);
  }
  g_sheetContext->work->pictures.paintDC = nullptr;
  EndPaint(window, &paint);
  return 0;
}

TEST_F(UiPictures, EveryPictureIsDrawnOnOneSheetForReview) {
  int rows = 0;
  for (const PictureRow *row = UisGetPictureTable(); row->id != 0; ++row) ++rows;
  g_sheetContext = ctx_;
  pictures().backColor = RGB(236, 236, 236);
  WNDCLASSEXW sheetClass{};
  sheetClass.cbSize = sizeof sheetClass;
  sheetClass.lpfnWndProc = SheetProc;
  sheetClass.lpszClassName = u"MelvPictureSheet";
  ASSERT_NE(RegisterClassExW(&sheetClass), 0);
  HWND window = CreateWindowExW(0, u"MelvPictureSheet", u"", WS_POPUP | WS_VISIBLE, 0, 0, kColumns * kCell,
                                (rows + kColumns - 1) / kColumns * kCell, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  const std::string png = std::string(MELV_UI_PICTURE_OUTPUT) + "/ui_pictures.png";
  // A PNG left by an earlier run is removed first, so the check below can only read the file
  // written now.
  std::filesystem::remove(png);
  EXPECT_TRUE(PlatWindowWritePicture(window, png.c_str()));
  DestroyWindow(window);
  g_sheetContext = nullptr;
  // Every picture of the table drew something in its cell.
  const melv::test::PngPicture sheet(png);
  ASSERT_TRUE(sheet.read());
  int n = 0;
  for (const PictureRow *row = UisGetPictureTable(); row->id != 0; ++row, ++n) {
    const RECT cell{(n % kColumns) * kCell, (n / kColumns) * kCell, (n % kColumns + 1) * kCell,
                    (n / kColumns + 1) * kCell};
    // Each cell is checked with the same grid arithmetic as SheetProc. A zero count against the
    // background shade is reported as that picture having drawn nothing.
    EXPECT_GT(sheet.count(RGB(236, 236, 236), cell, true), 0) << "picture " << row->id << " drew nothing";
  }
}

}  // namespace resources_pictures_test
}  // namespace

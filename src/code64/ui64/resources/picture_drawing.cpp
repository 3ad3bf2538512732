// Pictures drawn into controls: placement, the masked sprite over a themed
// tab background, the background colour or the screen, the background mode
// with the display palette, and the off-screen composition.
#include "ui64/resources/picture_drawing.hpp"

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/commctrl.h"
#include "plat/module.h"
#include "plat/uxtheme.h"
#include "ui64/resources/control_dc.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/resources/picture_colour.hpp"
#include "ui64/resources/picture_sources.hpp"
#include "ui64/resources/picture_tables.hpp"

namespace {

constexpr DWORD kAndNotSource = 0x00220326;  // destination AND NOT source (DSna)
constexpr uint32_t kScreenStartFlags = 0x7004;
constexpr uint32_t kRowKindBackColour = 3;
constexpr int kThemedCommonControls = 599;  // version 6.0 and later draw themed

int Width(const RECT &r) { return r.right - r.left; }
int Height(const RECT &r) { return r.bottom - r.top; }

// A memory context holding a bitmap, both freed together.
class Surface {
 public:
  // own decides whether the bitmap is deleted with the surface: the work bitmap is owned, a
  // picture source's bitmaps are only borrowed.
  Surface(HDC like, HBITMAP bitmap, bool own) : bitmap_(bitmap), own_(own) {
    dc_ = bitmap ? CreateCompatibleDC(like) : nullptr;
    before_ = dc_ ? SelectObject(dc_, bitmap) : nullptr;
  }
  ~Surface() {
    if (dc_) {
      // The earlier object is selected back before the context is deleted, so the bitmap is no
      // longer selected when it is deleted.
      SelectObject(dc_, before_);
      DeleteDC(dc_);
    }
    if (own_ && bitmap_) DeleteObject(bitmap_);
  }
  Surface(const Surface &) = delete;
  Surface &operator=(const Surface &) = delete;
  HDC dc() const { return dc_; }

 private:
  HBITMAP bitmap_;
  bool own_;
  HDC dc_ = nullptr;
  HGDIOBJ before_ = nullptr;
};

DWORD FinalRasterOperation(uint32_t flags) {
  // Checked in this order, so opaque wins over And and MergePaint; without any of them the picture
  // is ORed in, which leaves the background wherever the picture is black.
  if (flags & kPictureOpaque) return SRCCOPY;
  if (flags & kPictureAnd) return SRCAND;
  if (flags & kPictureMergePaint) return MERGEPAINT;
  return SRCPAINT;
}

// The place moved into the off-screen copy, made once per composition and
// seeded with what is on the screen.
PicturePlace IntoCache(PictureState &state, const PicturePlace &place) {
  const int width = Width(place.rect), height = Height(place.rect);
  // Only the first drawing after a reset makes the copy, sized by that drawing's rectangle and
  // seeded with the screen's pixels so later pictures land over what was there.
  if (!state.cacheDC && width > 0 && height > 0) {
    HDC cache = CreateCompatibleDC(place.dc);
    HBITMAP bitmap = cache ? CreateCompatibleBitmap(place.dc, width, height) : nullptr;
    if (!bitmap) {
      if (cache) DeleteDC(cache);
      // Without the copy, the drawing goes straight to the given context.
      return place;
    }
    // The bitmap selected before is kept so the reset or the final copy can select it back and
    // delete the created one.
    state.cacheBitmap = SelectObject(cache, bitmap);
    BitBlt(cache, 0, 0, width, height, place.dc, place.rect.left, place.rect.top, SRCCOPY);
    state.cacheDC = cache;
  }
  if (!state.cacheDC) return place;
  // The rectangle moves to the origin and the anchor with it: rect (10,20)-(110,70) with anchor
  // (60,45) becomes (0,0)-(100,50) with anchor (50,25).
  return {static_cast<HDC>(state.cacheDC), place.window, {0, 0, width, height}, place.x - place.rect.left,
          place.y - place.rect.top};
}

// Paints the tab control's display area into the work copy when every
// condition of the themed look holds; false (nothing painted) otherwise.
bool PaintThemedBackground(SettingsContext *context, const PageDescriptor *page, const PicturePlace &place, HDC work,
                           int noTheme) {
  const UiPageRuntime runtime = UiGetPageRuntime(page);
  // The themed look needs theming allowed, a page that is not a modal sub-dialog and the
  // button-face background colour; any other colour is filled plainly.
  if (noTheme || runtime.modal || context->work->pictures.backColor != GetSysColor(COLOR_BTNFACE)) return false;
  if (UiGetCommonControlsVersion() <= kThemedCommonControls) return false;
  HMODULE library = LoadLibraryW(u"UxTheme.DLL");
  if (!library) return false;
  auto open = reinterpret_cast<PFN_OpenThemeData>(reinterpret_cast<void *>(GetProcAddress(library, "OpenThemeData")));
  auto close =
      reinterpret_cast<PFN_CloseThemeData>(reinterpret_cast<void *>(GetProcAddress(library, "CloseThemeData")));
  auto draw = reinterpret_cast<PFN_DrawThemeBackground>(
      reinterpret_cast<void *>(GetProcAddress(library, "DrawThemeBackground")));
  auto active = reinterpret_cast<PFN_IsThemeActive>(reinterpret_cast<void *>(GetProcAddress(library, "IsThemeActive")));
  // Without a recorded page window, the control's parent is taken as the page.
  HWND pageWindow = runtime.window ? runtime.window : (place.window ? GetParent(place.window) : nullptr);
  // All four functions must be found before a theme is opened.
  HTHEME theme = open && close && draw && active && pageWindow ? open(pageWindow, u"Tab") : nullptr;
  bool painted = false;
  if (theme && active()) {
    // The sheet's tab control's display area, in the control's coordinates,
    // so the page's pane shows through the picture's transparent parts.
    HWND sheet = GetParent(pageWindow);
    auto tab = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)) : nullptr;
    RECT area = place.rect;
    if (tab && GetClientRect(tab, &area)) {
      // TCM_ADJUSTRECT with FALSE shrinks the tab control's client rectangle to its display area,
      // which is then mapped into the control's coordinates, or the page's.
      SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
      MapWindowPoints(tab, place.window ? place.window : pageWindow, reinterpret_cast<POINT *>(&area), 2);
    }
    // Without a tab control the area stays the whole rectangle; either way it moves to work-copy
    // coordinates, whose origin is the rectangle's top left.
    OffsetRect(&area, -place.rect.left, -place.rect.top);
    painted = draw(theme, work, TABP_PANE, 0, &area, nullptr) == S_OK;
  }
  if (theme) close(theme);
  // The library is loaded and freed on every call.
  FreeLibrary(library);
  return painted;
}

// How the work copy begins before the picture is combined into it.
enum class Start { kScreen, kThemeOrColour };

// Combines the picture at place.x/y into a work copy of the rectangle and
// copies that to the rectangle. With a mask (the picture then has its
// transparent pixels black) the work copy is cleared under its shape first.
void Compose(SettingsContext *context, const PageDescriptor *page, const PicturePlace &place, HDC picture,
             int width, int height, HDC mask, Start start, DWORD rop, int noTheme) {
  const int rw = Width(place.rect), rh = Height(place.rect);
  if (rw <= 0 || rh <= 0) return;
  // The work copy is as large as the rectangle and owned, so it is freed on every return.
  Surface work(place.dc, CreateCompatibleBitmap(place.dc, rw, rh), true);
  if (!work.dc()) return;
  // The anchor in work-copy coordinates: rect left 10 and x 40 draw at 30.
  const int wx = place.x - place.rect.left, wy = place.y - place.rect.top;
  if (start == Start::kScreen) {
    BitBlt(work.dc(), 0, 0, rw, rh, place.dc, place.rect.left, place.rect.top, SRCCOPY);
  } else if (!PaintThemedBackground(context, page, place, work.dc(), noTheme)) {
    HBRUSH fill = CreateSolidBrush(context->work->pictures.backColor);
    const RECT all{0, 0, rw, rh};
    FillRect(work.dc(), &all, fill);
    DeleteObject(fill);
  }
  // DSna clears the work copy wherever the mask's bits are set; a masked picture has its
  // transparent pixels black, so ORing it in keeps the background there.
  if (mask) BitBlt(work.dc(), wx, wy, width, height, mask, 0, 0, kAndNotSource);
  BitBlt(work.dc(), wx, wy, width, height, picture, 0, 0, rop);
  // Only the finished work copy reaches the target, in one copy.
  BitBlt(place.dc, place.rect.left, place.rect.top, rw, rh, work.dc(), 0, 0, SRCCOPY);
}

// Background mode: a file stretched into the rectangle; a paletted picture
// at the anchor through the realised display palette, its size kept for
// the copy out of the cache.
void DrawBackground(SettingsContext *context, const PicturePlace &place, const PictureSource &source, HDC picture,
                    bool grey) {
  PictureState &state = context->work->pictures;
  if (source.fromFile) {
    // A file fills the whole rectangle at any size; the anchor is not used.
    StretchBlt(place.dc, place.rect.left, place.rect.top, Width(place.rect), Height(place.rect), picture, 0, 0,
               source.width, source.height, SRCCOPY);
    return;
  }
  HPALETTE before = nullptr;
  if (source.paletted) {
    UiRegisterPicturePalette(context, source, grey, place.dc);
    // The palette is realised from the picture's registered colours; the answer is null on a
    // display that is not palette-based, and then nothing is restored.
    before = reinterpret_cast<HPALETTE>(UiGetDisplayPalette(place.dc, -1, 0));
    // The composed copy is then stretched from the picture's size when it is copied out.
    state.cacheStretch = 1;
    state.cacheWidth = source.width;
    state.cacheHeight = source.height;
  }
  BitBlt(place.dc, place.x, place.y, source.width, source.height, picture, 0, 0, SRCCOPY);
  // Selects the earlier palette back and deletes the one made for this drawing.
  if (before) DeleteObject(SelectPalette(place.dc, before, FALSE));
}

bool DrawsGrey(SettingsContext *context) {
  // An option value of 0 draws pictures grey.
  return CfgGetItemOption(context, melv::item::kdmMachineTypeColor) == 0;
}

}  // namespace

void UiDrawThemedPicture(SettingsContext *context, const PageDescriptor *page, const PicturePlace &given,
                         const char16_t *picture, uint32_t flags, int noTheme) {
  if (!context || !context->work || !given.dc) return;
  PictureState &state = context->work->pictures;
  // While a composition is pending, drawing goes into the off-screen copy.
  const PicturePlace place = state.cachePending == 1 ? IntoCache(state, given) : given;
  const bool grey = DrawsGrey(context);
  PictureSource source;
  if (!UiOpenPictureSource(context, picture, grey, source)) return;
  if (flags & kPictureBackground) {
    Surface drawn(place.dc, source.bitmap, false);
    if (drawn.dc()) DrawBackground(context, place, source, drawn.dc(), grey);
    return;
  }
  PicturePlace at = place;
  if (source.fromPending) {
    // A pending picture is centred in the rectangle whatever the alignment flags: width 100 and
    // picture width 40 give x = left + 30.
    at.x = place.rect.left + (Width(place.rect) - source.width) / 2;
    at.y = place.rect.top + (Height(place.rect) - source.height) / 2;
  } else {
    // The caller moved the anchor forward by the area's size; these move it back by the picture's:
    // anchor 50, centred, width 40, gives 30.
    if (flags & kPictureRight) at.x -= source.width;
    if (flags & kPictureCentreX) at.x -= source.width / 2;
    if (flags & kPictureBottom) at.y -= source.height;
    if (flags & kPictureCentreY) at.y -= source.height / 2;
  }
  const DWORD rop = FinalRasterOperation(flags);
  // Files, opaque and combined drawing, and pictures without a colour
  // table go over the screen as they are.
  if (source.fromFile || (flags & kScreenStartFlags) || !source.masked) {
    Surface drawn(place.dc, source.bitmap, false);
    if (drawn.dc())
      Compose(context, page, at, drawn.dc(), source.width, source.height, nullptr, Start::kScreen, rop, noTheme);
    return;
  }
  Surface drawn(place.dc, source.masked, false);
  Surface mask(place.dc, source.mask, false);
  if (!drawn.dc() || !mask.dc()) return;
  // A masked picture starts from the screen when transparent, otherwise from the themed pane or
  // the background colour.
  const Start start = (flags & kPictureTransparent) ? Start::kScreen : Start::kThemeOrColour;
  Compose(context, page, at, drawn.dc(), source.width, source.height, mask.dc(), start, rop, noTheme);
}

void UiDrawPictureDIB(SettingsContext *context, const PicturePlace &given, uint32_t pictureId, uint32_t flags) {
  if (!context || !context->work || !given.dc || pictureId == 0) return;
  PictureState &state = context->work->pictures;
  const PicturePlace place = state.cachePending == 1 ? IntoCache(state, given) : given;
  const bool grey = DrawsGrey(context);
  PictureSource source;
  // Only a picture with a masked copy is drawn here.
  if (!UiOpenPictureSource(context, MAKEINTRESOURCEW(pictureId), grey, source) || !source.masked) return;
  state.cacheWidth = source.width;
  state.cacheHeight = source.height;
  // Marks a pending composition to be stretched from this picture's size when it is copied out.
  state.cacheStretch = 1;
  Surface drawn(place.dc, source.masked, false);
  Surface mask(place.dc, source.mask, false);
  if (!drawn.dc() || !mask.dc()) return;
  HPALETTE before = nullptr;
  if (flags & kPictureBackground) {
    UiRegisterPicturePalette(context, source, grey, place.dc);
    before = reinterpret_cast<HPALETTE>(UiGetDisplayPalette(place.dc, -1, 0));
  }
  // No page, noTheme 1 and a screen start, so no theme is tried.
  Compose(context, nullptr, place, drawn.dc(), source.width, source.height, mask.dc(), Start::kScreen, SRCPAINT, 1);
  if (before) DeleteObject(SelectPalette(place.dc, before, FALSE));
}

void UiDrawPicture(SettingsContext *context, const PageDescriptor *page, const ControlDescriptor *control, HWND window,
                   const RECT *rect, const char16_t *picture, uint32_t flags, int noTheme) {
  if (!context || !context->work) return;
  PictureState &state = context->work->pictures;
  RECT area{};
  if (window) {
    if (!GetClientRect(window, &area)) return;
  } else if (rect) {
    area = *rect;
    // A bare rectangle is always centred on both axes.
    flags |= kPictureCentreX | kPictureCentreY;
  } else {
    return;
  }
  int x = area.left, y = area.top;
  const PictureRow *row = nullptr;
  // Only an id picture has a table row; the row shifts the anchor and adds its flags.
  if (IS_INTRESOURCE(picture)) row = UiFindPictureRow(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(picture)));
  if (row) {
    x += row->dx;
    y += row->dy;
    flags |= row->flags;
  }
  if (flags & kPictureBackground) {
    PictureSource sized;
    // Background mode aligns against the bitmap's size at the origin, not the control's.
    if (UiOpenPictureSource(context, picture, false, sized)) area = {0, 0, sized.width, sized.height};
  }
  // The anchor moves forward by the area; UiDrawThemedPicture moves it back by the picture, so
  // centring a 40-wide picture in a 100-wide area at 0 places it at 30.
  if (flags & kPictureRight) x += Width(area);
  if (flags & kPictureCentreX) x += Width(area) / 2;
  if (flags & kPictureCentreY) y += Height(area) / 2;
  if (flags & kPictureBottom) y += Height(area);
  HWND target = window ? window : (control ? control->window : nullptr);
  HDC dc = UiGetControlDC(context, target);
  if (!dc) return;
  // The row's background colour lasts only for this drawing and is restored at the end.
  const uint32_t savedBackColour = state.backColor;
  const PicturePlace place{dc, target, area, x, y};
  if (row && row->kind == kRowKindBackColour) state.backColor = static_cast<uint32_t>(row->value);
  // A row's background picture is drawn first, with AND when combining and MERGEPAINT otherwise;
  // the picture then goes transparently over it, itself ANDed when not combining.
  if (row && row->background) {
    const bool combine = flags & kPictureCombineBackground;
    UiDrawThemedPicture(context, page, place, MAKEINTRESOURCEW(row->background),
                        flags | (combine ? kPictureAnd : kPictureMergePaint), noTheme);
    flags |= combine ? kPictureTransparent : (kPictureAnd | kPictureTransparent);
  }
  if (state.drawAsDib && IS_INTRESOURCE(picture)) {
    // The DIB mode applies to one picture only and is cleared before that picture is drawn.
    state.drawAsDib = 0;
    UiDrawPictureDIB(context, place, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(picture)), flags);
  } else {
    UiDrawThemedPicture(context, page, place, picture, flags, noTheme);
  }
  UiReleaseControlDC(context, target, dc);
  state.backColor = savedBackColour;
}

void UiResetPictureCache(SettingsContext *context) {
  if (!context || !context->work) return;
  PictureState &state = context->work->pictures;
  // A copy left from a composition that was never shown is freed, not lost.
  if (state.cacheDC) {
    HDC cache = static_cast<HDC>(state.cacheDC);
    DeleteObject(SelectObject(cache, state.cacheBitmap));
    DeleteDC(cache);
  }
  // The copy itself is made at the next drawing, by IntoCache.
  state.cachePending = 1;
  state.cacheDC = nullptr;
  state.cacheBitmap = nullptr;
  state.cacheStretch = 0;
  state.cacheWidth = 0;
  state.cacheHeight = 0;
}

void UiBlitCachedPicture(SettingsContext *context, HWND window, const RECT *rect) {
  if (!context || !context->work || (!window && !rect)) return;
  PictureState &state = context->work->pictures;
  // With nothing pending there is nothing to copy and nothing is freed here.
  if (!state.cachePending) return;
  // Cleared first, so later drawings go straight to the screen even when the copy below fails.
  state.cachePending = 0;
  RECT area{};
  if (rect) {
    area = *rect;
  } else {
    GetClientRect(window, &area);
  }
  HDC cache = static_cast<HDC>(state.cacheDC);
  HDC dc = cache ? UiGetControlDC(context, window) : nullptr;
  if (dc) {
    if (state.cacheStretch == 1) {
      // A background picture's cache is stretched from its recorded size to the area; otherwise it
      // is copied one to one.
      StretchBlt(dc, area.left, area.top, Width(area), Height(area), cache, 0, 0, state.cacheWidth,
                 state.cacheHeight, SRCCOPY);
    } else {
      BitBlt(dc, area.left, area.top, Width(area), Height(area), cache, 0, 0, SRCCOPY);
    }
    UiReleaseControlDC(context, window, dc);
  }
  state.cacheStretch = 0;
  if (cache) {
    // The created bitmap is deleted once its context's earlier bitmap is selected back.
    DeleteObject(SelectObject(cache, state.cacheBitmap));
    DeleteDC(cache);
  }
  state.cacheDC = nullptr;
  state.cacheBitmap = nullptr;
}

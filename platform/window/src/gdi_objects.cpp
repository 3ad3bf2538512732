// Pens, brushes, fonts and palettes: stock objects, creation, GetObjectW's
// records, selection into device contexts and the palette calls.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "gdi.hpp"

namespace melvwin {

namespace {

// The classic system colours, as COLORREF values.
COLORREF system_colour(int index) {
  // Indexed by COLOR_* value, with 31 entries. An index outside the table gives 0, black, and sets
  // no error.
  static const COLORREF kColours[] = {
      RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
      RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
      RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
      RGB(181, 181, 181), RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(51, 153, 255),
      RGB(240, 240, 240)};
  if (index < 0 || index >= static_cast<int>(sizeof kColours / sizeof kColours[0])) return 0;
  return kColours[index];
}

// kSystemColours matches the table's length. Slot 31 sits between the system colour brushes and
// the stock objects, and stock() refuses it. kStockCount covers GetStockObject indices 0 to 19.
constexpr int kSystemColours = 31;
constexpr int kStockBase = 32;  // stock objects follow the system colour brushes
constexpr int kStockCount = 20;

// A null buffer asks only for the record's size. A buffer smaller than the record fails with 0;
// otherwise exactly size bytes are copied.
int copy_record(const void *record, int size, int c, void *pv) {
  if (pv == nullptr) return size;
  if (c < size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(pv, record, static_cast<size_t>(size));
  return size;
}

// GetObjectW for the window layer's objects (plat/bitmap.h).
int describe(const void *header, int c, void *pv) {
  const GdiObject &o = *static_cast<const GdiHandleBody *>(header)->object;
  switch (o.kind) {
    case GdiObject::kBrush: {
      // Brushes report only the solid or null style, with no hatch. A pen's width travels in the x
      // of lopnWidth.
      const LOGBRUSH record{static_cast<UINT>(o.hollow ? BS_NULL : BS_SOLID), o.color, 0};
      return copy_record(&record, sizeof record, c, pv);
    }
    case GdiObject::kPen: {
      const LOGPEN record{static_cast<UINT>(o.hollow ? PS_NULL : o.pen_style), POINT{o.pen_width, 0}, o.color};
      return copy_record(&record, sizeof record, c, pv);
    }
    case GdiObject::kFont: {
      // A smaller buffer takes the record up to the face name's room.
      if (pv != nullptr && c > static_cast<int>(offsetof(LOGFONTW, lfFaceName)) &&
          c < static_cast<int>(sizeof(LOGFONTW))) {
        std::memcpy(pv, &o.logfont, static_cast<size_t>(c));
        return c;
      }
      return copy_record(&o.logfont, sizeof o.logfont, c, pv);
    }
    case GdiObject::kPalette: {
      // A palette's record is only its entry count, as a WORD.
      const WORD count = static_cast<WORD>(o.entries.size());
      return copy_record(&count, sizeof count, c, pv);
    }
  }
  return 0;
}

// Frees both allocations. It is handed to PlatHandleCreate as the handle's destructor and called
// directly when creation fails.
void destroy_object(void *body) {
  auto *b = static_cast<GdiHandleBody *>(body);
  delete b->object;
  delete b;
}

// Stock objects live for the process; index 0-30 the system colour brushes,
// 32 on the stock objects of GetStockObject.
HGDIOBJ stock(int index) {
  static std::mutex lock;
  static HGDIOBJ objects[kStockBase + kStockCount] = {};
  // Out-of-range indices and slot 31 return before the lock is taken.
  if (index < 0 || index >= kStockBase + kStockCount || (index >= kSystemColours && index < kStockBase)) return nullptr;
  std::lock_guard<std::mutex> guard(lock);
  // Each slot is made once, under the lock, and kept for the process. A slot whose making failed
  // stays null and is tried again on the next call.
  if (objects[index] != nullptr) return objects[index];
  GdiObject o;
  o.stock = true;
  // Indices below kStockBase are system colour brushes; the kind keeps its brush default.
  if (index < kStockBase) {
    o.color = system_colour(index);
  } else {
    switch (index - kStockBase) {
      case WHITE_BRUSH: o.color = RGB(255, 255, 255); break;
      case LTGRAY_BRUSH: o.color = RGB(192, 192, 192); break;
      case GRAY_BRUSH: o.color = RGB(128, 128, 128); break;
      case DKGRAY_BRUSH: o.color = RGB(64, 64, 64); break;
      case BLACK_BRUSH: o.color = 0; break;
      case NULL_BRUSH: o.hollow = true; break;
      case WHITE_PEN:
      case BLACK_PEN:
      case NULL_PEN:
        o.kind = GdiObject::kPen;
        o.color = index - kStockBase == WHITE_PEN ? RGB(255, 255, 255) : 0;
        o.hollow = index - kStockBase == NULL_PEN;
        break;
      case OEM_FIXED_FONT:
      case ANSI_FIXED_FONT:
      case ANSI_VAR_FONT:
      case SYSTEM_FONT:
      case DEVICE_DEFAULT_FONT:
      case SYSTEM_FIXED_FONT:
      case DEFAULT_GUI_FONT: {
        const bool fixed = index - kStockBase == OEM_FIXED_FONT || index - kStockBase == ANSI_FIXED_FONT ||
                           index - kStockBase == SYSTEM_FIXED_FONT;
        o.kind = GdiObject::kFont;
        o.logfont.lfHeight = -11;  // 8 points at 96 dots per inch
        o.logfont.lfWeight = FW_NORMAL;
        const char16_t *face = fixed ? u"DejaVu Sans Mono" : u"MS Shell Dlg";
        // Copies the face with its terminator; both faces fit in LF_FACESIZE.
        std::memcpy(o.logfont.lfFaceName, face, (std::char_traits<char16_t>::length(face) + 1) * sizeof(WCHAR));
        o.em = em_for_height(o.logfont);
        break;
      }
      case DEFAULT_PALETTE: {
        o.kind = GdiObject::kPalette;
        size_t count = 0;
        const PALETTEENTRY *entries = system_palette(count);
        o.entries.assign(entries, entries + count);
        break;
      }
      // Stock indices that none of these cases name return null and leave their slot empty.
      default: return nullptr;
    }
  }
  objects[index] = make_object(o, PLAT_HANDLE_STOCK_OBJECT);
  return objects[index];
}

// Squared distance of two colours.
int distance(BYTE r1, BYTE g1, BYTE b1, BYTE r2, BYTE g2, BYTE b2) {
  // The largest value, 3 × 255² = 195075, fits in an int.
  const int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  return dr * dr + dg * dg + db * db;
}

int nearest_entry(const std::vector<PALETTEENTRY> &entries, COLORREF colour) {
  int best = -1, best_distance = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const PALETTEENTRY &e = entries[i];
    const int d = distance(e.peRed, e.peGreen, e.peBlue, GetRValue(colour), GetGValue(colour), GetBValue(colour));
    // The strict < keeps the first of equally near entries. An empty vector returns -1.
    if (best < 0 || d < best_distance) {
      best = static_cast<int>(i);
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

const PALETTEENTRY *system_palette(size_t &count) {
  // The reserved colours of a palette display: ten at each end.
  static const PALETTEENTRY kEntries[] = {
      {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
      {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
      {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
      {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
  count = sizeof kEntries / sizeof kEntries[0];
  return kEntries;
}

GdiObject *gdi_object(HGDIOBJ handle) {
  const auto value = reinterpret_cast<ULONG_PTR>(handle);
  // Values 1 to 31 are COLOR_* + 1 brush values. For example, COLOR_WINDOW + 1 is 6, which maps to
  // stock(5), the system colour brush of index 5.
  if (value > 0 && value <= static_cast<ULONG_PTR>(kSystemColours)) handle = stock(static_cast<int>(value) - 1);
  // Anything else, such as a context or bitmap handle, gives null.
  switch (PlatHandleKindOf(handle)) {
    case PLAT_HANDLE_BRUSH:
    case PLAT_HANDLE_PEN:
    case PLAT_HANDLE_FONT:
    case PLAT_HANDLE_GDI_PALETTE:
    case PLAT_HANDLE_STOCK_OBJECT: {
      auto *body = static_cast<GdiHandleBody *>(PlatHandleObject(handle, PLAT_HANDLE_ANY));
      return body == nullptr ? nullptr : body->object;
    }
    default: return nullptr;
  }
}

HGDIOBJ make_object(const GdiObject &object, PlatHandleKind kind) {
  auto *copy = new (std::nothrow) GdiObject(object);
  // The header's describe answers GetObjectW. Both allocations use nothrow, so a failure of either
  // frees the other and reports ERROR_NOT_ENOUGH_MEMORY.
  auto *body = copy == nullptr ? nullptr : new (std::nothrow) GdiHandleBody{{describe, nullptr}, copy};
  if (body == nullptr) {
    delete copy;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE h = PlatHandleCreate(kind, body, destroy_object);
  // The body is freed here when no handle could be made, because only a handle's destruction would
  // otherwise free it.
  if (h == nullptr) destroy_object(body);
  return h;
}

// GetStockObject indices sit kStockBase above the system colour brushes in stock()'s table.
HGDIOBJ stock_object(int index) { return stock(kStockBase + index); }
HFONT default_font() { return static_cast<HFONT>(stock_object(DEFAULT_GUI_FONT)); }
HPALETTE default_palette() { return static_cast<HPALETTE>(stock_object(DEFAULT_PALETTE)); }

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI DWORD WINAPI GetSysColor(int nIndex) { return system_colour(nIndex); }

PLATAPI HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  // Returns the cached stock brush for the index, so repeated calls give the same handle.
  if (nIndex < 0 || nIndex >= kSystemColours) return nullptr;
  return static_cast<HBRUSH>(stock(nIndex));
}

PLATAPI HGDIOBJ WINAPI GetStockObject(int i) { return stock_object(i); }

PLATAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  GdiObject o;
  // The top byte is dropped, so 0x02FF0000 is stored as 0x00FF0000.
  o.color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(make_object(o, PLAT_HANDLE_BRUSH));
}

PLATAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH *plbrush) {
  // Only solid and null brushes can be made; every other style is refused.
  if (plbrush == nullptr || (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiObject o;
  o.color = plbrush->lbColor & 0xFFFFFF;
  o.hollow = plbrush->lbStyle == BS_NULL;
  return static_cast<HBRUSH>(make_object(o, PLAT_HANDLE_BRUSH));
}

PLATAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiObject o;
  o.kind = GdiObject::kPen;
  o.color = color & 0xFFFFFF;
  // A negative width becomes 0. CreatePen(PS_DASH, 3, c) stores PS_SOLID, while a width of 1 keeps
  // PS_DASH.
  o.pen_width = std::max(0, cWidth);
  // Styles draw only one pixel wide; a wider styled pen is solid.
  o.pen_style = o.pen_width > 1 && iStyle >= PS_DASH && iStyle <= PS_DASHDOTDOT ? PS_SOLID : static_cast<UINT>(iStyle);
  // PS_NULL keeps its style and also marks the pen hollow, which is what drawing and describe
  // test.
  o.hollow = iStyle == PS_NULL;
  return static_cast<HPEN>(make_object(o, PLAT_HANDLE_PEN));
}

PLATAPI HPEN WINAPI CreatePenIndirect(const LOGPEN *plpen) {
  if (plpen == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only lopnWidth.x is used.
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

PLATAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW *lplf) {
  if (lplf == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiObject o;
  o.kind = GdiObject::kFont;
  o.logfont = *lplf;
  // Forces a terminator, so a face name filling all LF_FACESIZE characters is cut by one.
  o.logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  o.em = em_for_height(o.logfont);
  return static_cast<HFONT>(make_object(o, PLAT_HANDLE_FONT));
}

PLATAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE *plpal) {
  // Accepts only version 0x300 with 1 to 256 entries, so a palette made here is never empty.
  if (plpal == nullptr || plpal->palVersion != 0x300 || plpal->palNumEntries == 0 || plpal->palNumEntries > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiObject o;
  o.kind = GdiObject::kPalette;
  o.entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return static_cast<HPALETTE>(make_object(o, PLAT_HANDLE_GDI_PALETTE));
}

PLATAPI DWORD WINAPI GetObjectType(HGDIOBJ h) {
  // Contexts are checked first. A memory context reports OBJ_MEMDC, and every other kind reports
  // OBJ_DC.
  if (DeviceContext *dc = PlatHandleKindOf(h) == PLAT_HANDLE_DC ? dc_of(static_cast<HDC>(h)) : nullptr) return dc->kind == DcKind::kMemory ? OBJ_MEMDC : OBJ_DC;
  if (PlatHandleKindOf(h) == PLAT_HANDLE_BITMAP) return OBJ_BITMAP;
  GdiObject *o = gdi_object(h);
  if (o == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case GdiObject::kBrush: return OBJ_BRUSH;
    case GdiObject::kPen: return OBJ_PEN;
    case GdiObject::kFont: return OBJ_FONT;
    case GdiObject::kPalette: return OBJ_PAL;
  }
  return 0;
}

PLATAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Bitmaps can be selected only into memory contexts.
  if (PlatHandleKindOf(h) == PLAT_HANDLE_BITMAP) {
    PlatBitmapBits bits{};
    if (dc->kind != DcKind::kMemory || !PlatBitmapAccess(static_cast<HBITMAP>(h), &bits)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    HBITMAP old = dc->state.bitmap;
    // Selecting the bitmap already held returns it without touching the selection counts.
    if (h == old) return old;
    // One context at a time: the platform refuses a bitmap selected elsewhere.
    if (PlatBitmapSelect(static_cast<HBITMAP>(h), 0) > 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // The old bitmap is released before the new one is counted. The old one may be null.
    PlatBitmapSelect(old, -1);
    PlatBitmapSelect(static_cast<HBITMAP>(h), +1);
    dc->state.bitmap = static_cast<HBITMAP>(h);
    return old;
  }
  GdiObject *o = gdi_object(h);
  if (o == nullptr || o->kind == GdiObject::kPalette) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A COLOR_* + 1 value is swapped for the real stock handle, so the slot and later
  // GetCurrentObject hold a handle.
  if (reinterpret_cast<ULONG_PTR>(h) <= static_cast<ULONG_PTR>(kSystemColours)) h = stock(static_cast<int>(reinterpret_cast<ULONG_PTR>(h)) - 1);
  // Fonts and pens have their own slots; brushes take the rest.
  HGDIOBJ &slot = o->kind == GdiObject::kFont ? dc->state.font : o->kind == GdiObject::kPen ? dc->state.pen : dc->state.brush;
  HGDIOBJ old = slot;
  slot = h;
  return old;
}

PLATAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  DeviceContext *dc = dc_of(hdc);
  // An unknown context gives null without setting an error.
  if (dc == nullptr) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_FONT: return dc->state.font;
    case OBJ_PAL: return dc->state.palette;
    case OBJ_BITMAP: return dc->state.bitmap;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// The third argument is ignored. The previous palette is returned, and it may be null.
PLATAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  DeviceContext *dc = dc_of(hdc);
  GdiObject *o = gdi_object(hPal);
  if (dc == nullptr || o == nullptr || o->kind != GdiObject::kPalette) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HPALETTE old = dc->state.palette;
  dc->state.palette = hPal;
  return old;
}

PLATAPI UINT WINAPI RealizePalette(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) return static_cast<UINT>(GDI_ERROR);
  // Off a palette display, nothing is realized. The stock palette counts as 0, and any other
  // palette counts as its number of entries.
  if (!dc->palette_display) return 0;
  GdiObject *o = gdi_object(dc->state.palette);
  return o == nullptr || o->stock ? 0 : static_cast<UINT>(o->entries.size());
}

PLATAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  GdiObject *o = gdi_object(hpal);
  if (o == nullptr || o->kind != GdiObject::kPalette) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (pPalEntries == nullptr) return static_cast<UINT>(o->entries.size());
  if (iStart >= o->entries.size()) return 0;
  // This clamps the copy to what lies past iStart: 16 entries, iStart 10 and cEntries 20 copy 6.
  const UINT n = std::min<UINT>(cEntries, static_cast<UINT>(o->entries.size()) - iStart);
  std::memcpy(pPalEntries, o->entries.data() + iStart, n * sizeof(PALETTEENTRY));
  return n;
}

PLATAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
  GdiObject *o = gdi_object(h);
  if (o == nullptr || o->kind != GdiObject::kPalette) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  // Only the palette's own entries are searched, not the reserved colours.
  const int i = nearest_entry(o->entries, color);
  return i < 0 ? CLR_INVALID : static_cast<UINT>(i);
}

PLATAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  color &= 0xFFFFFF;
  PlatBitmapBits bits{};
  if (dc->kind == DcKind::kMemory && PlatBitmapAccess(dc->state.bitmap, &bits) && bits.bits_per_pixel == 1) {
    // Luma is weighted 30/59/11 and scaled by 100. RGB(128,128,128) gives 12800 and maps to white,
    // while RGB(127,127,127) gives 12700 and maps to black.
    const int luma = GetRValue(color) * 30 + GetGValue(color) * 59 + GetBValue(color) * 11;
    return luma >= 128 * 100 ? RGB(255, 255, 255) : 0;
  }
  if (!dc->palette_display) return color;
  // The reserved colours, then the entries of the palette the context holds.
  size_t count = 0;
  const PALETTEENTRY *reserved = system_palette(count);
  // The reserved colours come first, so on a tie they win over the palette's entries. With 20
  // candidates at least, nearest_entry never returns -1 here.
  std::vector<PALETTEENTRY> candidates(reserved, reserved + count);
  if (GdiObject *o = gdi_object(dc->state.palette); o != nullptr && !o->stock)
    candidates.insert(candidates.end(), o->entries.begin(), o->entries.end());
  const PALETTEENTRY &e = candidates[static_cast<size_t>(nearest_entry(candidates, color))];
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

}  // extern "C"

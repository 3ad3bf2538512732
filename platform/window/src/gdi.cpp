// Brushes, fonts, system colours and the text and rectangle drawing of
// device contexts, over cairo with one FreeType face.
#include "gdi.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "plat/handles.h"

namespace melvwin {

namespace {

// The face every text is drawn in (fonts-dejavu-core), so that pictures are
// the same on every machine.
constexpr const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kDefaultEm = 11;  // 8 points at 96 dots per inch
constexpr double kLargestEm = 144;  // 108 points

struct FontEngine {
  std::mutex lock;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t *cairo_face = nullptr;
  double cell_per_em = 1.164;  // (ascender - descender) / em of the face
  std::map<long, cairo_scaled_font_t *> sizes;
};

FontEngine &engine() {
  static FontEngine *instance = [] {
    auto *e = new FontEngine;
    if (FT_Init_FreeType(&e->library) == 0 && FT_New_Face(e->library, kFontFile, 0, &e->face) == 0) {
      e->cairo_face = cairo_ft_font_face_create_for_ft_face(e->face, 0);
      if (e->face->units_per_EM > 0)
        e->cell_per_em = static_cast<double>(e->face->ascender - e->face->descender) / e->face->units_per_EM;
    } else {
      e->cairo_face = cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    }
    return e;
  }();
  return *instance;
}

cairo_scaled_font_t *scaled(double em) {
  FontEngine &e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  const long key = std::lround(em * 64);
  auto &slot = e.sizes[key];
  if (slot == nullptr) {
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, em, em);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    slot = cairo_scaled_font_create(e.cairo_face, &size, &identity, options);
    cairo_font_options_destroy(options);
  }
  return slot;
}

std::string utf8_of(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The classic system colours, as COLORREF values.
COLORREF system_colour(int index) {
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

void destroy_object(void *object) { delete static_cast<GdiObject *>(object); }

HGDIOBJ make_object(const GdiObject &o, PlatHandleKind kind) {
  auto *copy = new (std::nothrow) GdiObject(o);
  if (copy == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE h = PlatHandleCreate(kind, copy, destroy_object);
  if (h == nullptr) delete copy;
  return h;
}

// Stock objects live for the process; index 0-31 the system colour brushes,
// 32 on the stock objects of GetStockObject.
HGDIOBJ stock(int index) {
  static std::mutex lock;
  static HGDIOBJ objects[64] = {};
  if (index < 0 || index >= 64) return nullptr;
  std::lock_guard<std::mutex> guard(lock);
  if (objects[index] != nullptr) return objects[index];
  GdiObject o;
  if (index < 32) {
    o.color = system_colour(index);
  } else {
    switch (index - 32) {
      case WHITE_BRUSH: o.color = RGB(255, 255, 255); break;
      case LTGRAY_BRUSH: o.color = RGB(192, 192, 192); break;
      case GRAY_BRUSH: o.color = RGB(128, 128, 128); break;
      case DKGRAY_BRUSH: o.color = RGB(64, 64, 64); break;
      case BLACK_BRUSH: o.color = 0; break;
      case NULL_BRUSH: o.hollow = true; break;
      case SYSTEM_FONT:
      case DEFAULT_GUI_FONT:
        o.kind = GdiObject::kFont;
        o.em = kDefaultEm;
        o.logfont.lfHeight = -static_cast<LONG>(kDefaultEm);
        o.logfont.lfWeight = FW_NORMAL;
        std::memcpy(o.logfont.lfFaceName, u"MS Shell Dlg", 13 * sizeof(WCHAR));
        break;
      default: return nullptr;
    }
  }
  objects[index] = make_object(o, PLAT_HANDLE_STOCK_OBJECT);
  return objects[index];
}

void set_colour(cairo_t *cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

double em_of(HGDIOBJ font) {
  GdiObject *o = gdi_object(font);
  return o != nullptr && o->kind == GdiObject::kFont ? o->em : kDefaultEm;
}

// One line of text drawn at x, y (top), in the DC's font and text colour.
void show_line(DeviceContext &dc, double x, double y, std::u16string_view text) {
  if (text.empty()) return;
  cairo_scaled_font_t *font = scaled(em_of(dc.font));
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(font, &fe);
  const std::string utf8 = utf8_of(text);
  if (dc.background_mode == OPAQUE) {
    cairo_text_extents_t te;
    cairo_scaled_font_text_extents(font, utf8.c_str(), &te);
    set_colour(dc.cr, dc.background);
    cairo_rectangle(dc.cr, x, y, std::round(te.x_advance), std::ceil(fe.ascent) + std::ceil(fe.descent));
    cairo_fill(dc.cr);
  }
  set_colour(dc.cr, dc.text);
  cairo_set_scaled_font(dc.cr, font);
  cairo_move_to(dc.cr, x, y + std::ceil(fe.ascent));
  cairo_show_text(dc.cr, utf8.c_str());
}

// Removes '&' prefixes ("&&" stays one '&').
std::u16string without_prefixes(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    else if (text[i] == u'&') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Breaks text into lines at line breaks and, with word breaks, where a line
// would grow past `width`.
std::vector<std::u16string> layout_lines(HFONT font, std::u16string_view text, int width, UINT format) {
  std::vector<std::u16string> lines;
  std::u16string current;
  auto flush = [&] {
    lines.push_back(current);
    current.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (!(format & DT_SINGLELINE) && (c == u'\r' || c == u'\n')) {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      ++i;
      flush();
      continue;
    }
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      size_t end = i;
      while (end < text.size() && text[end] != u' ' && text[end] != u'\r' && text[end] != u'\n') ++end;
      const std::u16string word(text.substr(i, end - i));
      if (!current.empty() && text_width(font, current + word) > width) {
        while (!current.empty() && current.back() == u' ') current.pop_back();
        flush();
      }
      current += word;
      i = end;
      while (i < text.size() && text[i] == u' ') current.push_back(text[i++]);
      continue;
    }
    current.push_back(c);
    ++i;
  }
  if (!current.empty() || lines.empty()) flush();
  return lines;
}

}  // namespace

GdiObject *gdi_object(HGDIOBJ handle) {
  const auto value = reinterpret_cast<ULONG_PTR>(handle);
  if (value > 0 && value <= 32) {
    return static_cast<GdiObject *>(PlatHandleObject(stock(static_cast<int>(value) - 1), PLAT_HANDLE_STOCK_OBJECT));
  }
  switch (PlatHandleKindOf(handle)) {
    case PLAT_HANDLE_BRUSH:
    case PLAT_HANDLE_FONT:
    case PLAT_HANDLE_STOCK_OBJECT: return static_cast<GdiObject *>(PlatHandleObject(handle, PLAT_HANDLE_ANY));
    default: return nullptr;
  }
}

HFONT default_font() { return static_cast<HFONT>(stock(32 + DEFAULT_GUI_FONT)); }

FontMetrics font_metrics(HFONT font) {
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(scaled(em_of(font)), &fe);
  FontMetrics m;
  m.ascent = static_cast<int>(std::ceil(fe.ascent));
  m.height = m.ascent + static_cast<int>(std::ceil(fe.descent));
  const int alphabet = text_width(font, u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  m.average = (alphabet / 26 + 1) / 2;
  return m;
}

int text_width(HFONT font, std::u16string_view text) {
  if (text.empty()) return 0;
  cairo_text_extents_t te;
  cairo_scaled_font_text_extents(scaled(em_of(font)), utf8_of(text).c_str(), &te);
  return static_cast<int>(std::lround(te.x_advance));
}

SIZE base_units(HFONT font) {
  const FontMetrics m = font_metrics(font);
  return SIZE{m.average, m.height};
}

void fill(HDC hdc, const RECT &r, COLORREF colour) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || IsRectEmpty(&r)) return;
  set_colour(dc->cr, colour);
  cairo_rectangle(dc->cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(dc->cr);
}

void frame(HDC hdc, const RECT &r, COLORREF colour) {
  fill(hdc, RECT{r.left, r.top, r.right, r.top + 1}, colour);
  fill(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  fill(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  fill(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

void line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF colour) {
  fill(hdc, RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1}, colour);
}

void edge(HDC hdc, const RECT &r, bool sunken, bool two) {
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), soft = GetSysColor(COLOR_3DLIGHT);
  auto pair = [&](const RECT &x, COLORREF top_left, COLORREF bottom_right) {
    line(hdc, x.left, x.top, x.right - 2, x.top, top_left);
    line(hdc, x.left, x.top, x.left, x.bottom - 2, top_left);
    line(hdc, x.left, x.bottom - 1, x.right - 1, x.bottom - 1, bottom_right);
    line(hdc, x.right - 1, x.top, x.right - 1, x.bottom - 1, bottom_right);
  };
  pair(r, sunken ? shadow : light, sunken ? light : dark);
  if (two) pair(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, sunken ? dark : soft, sunken ? soft : shadow);
}

void draw_text(HDC hdc, std::u16string_view text, RECT r, UINT format, COLORREF colour) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) return;
  const COLORREF before = dc->text;
  const int mode = dc->background_mode;
  dc->text = colour;
  dc->background_mode = TRANSPARENT;
  DrawTextW(hdc, std::u16string(text).c_str(), static_cast<int>(text.size()), &r, format);
  dc->text = before;
  dc->background_mode = mode;
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI DWORD WINAPI GetSysColor(int nIndex) { return system_colour(nIndex); }

PLATAPI HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  if (nIndex < 0 || nIndex >= 31) return nullptr;
  return static_cast<HBRUSH>(stock(nIndex));
}

PLATAPI HGDIOBJ WINAPI GetStockObject(int i) { return stock(32 + i); }

PLATAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  GdiObject o;
  o.color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(make_object(o, PLAT_HANDLE_BRUSH));
}

PLATAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW *lplf) {
  if (lplf == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiObject o;
  o.kind = GdiObject::kFont;
  o.logfont = *lplf;
  if (lplf->lfHeight < 0) {
    o.em = -static_cast<double>(lplf->lfHeight);
  } else if (lplf->lfHeight > 0) {
    o.em = std::max(1.0, std::round(lplf->lfHeight / engine().cell_per_em));
  } else {
    o.em = kDefaultEm;
  }
  // Sizes come from templates on disk too: a bounded set keeps the cache of
  // scaled fonts (and FreeType's work) small.
  o.em = std::clamp(o.em, 1.0, kLargestEm);
  return static_cast<HFONT>(make_object(o, PLAT_HANDLE_FONT));
}

PLATAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  DeviceContext *dc = dc_of(hdc);
  GdiObject *o = gdi_object(h);
  if (dc == nullptr || o == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ &slot = o->kind == GdiObject::kFont ? dc->font : dc->brush;
  HGDIOBJ old = slot;
  slot = h;
  return old;
}

PLATAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) return 0xFFFFFFFF;
  const COLORREF old = dc->text;
  dc->text = color & 0xFFFFFF;
  return old;
}

PLATAPI COLORREF WINAPI GetTextColor(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  return dc == nullptr ? 0xFFFFFFFF : dc->text;
}

PLATAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) return 0xFFFFFFFF;
  const COLORREF old = dc->background;
  dc->background = color & 0xFFFFFF;
  return old;
}

PLATAPI COLORREF WINAPI GetBkColor(HDC hdc) {
  DeviceContext *dc = dc_of(hdc);
  return dc == nullptr ? 0xFFFFFFFF : dc->background;
}

PLATAPI int WINAPI SetBkMode(HDC hdc, int mode) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  const int old = dc->background_mode;
  dc->background_mode = mode;
  return old;
}

PLATAPI int WINAPI FillRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
  GdiObject *o = gdi_object(hbr);
  if (dc_of(hDC) == nullptr || lprc == nullptr || o == nullptr || o->kind != GdiObject::kBrush) return 0;
  if (!o->hollow) fill(hDC, *lprc, o->color);
  return 1;
}

PLATAPI int WINAPI FrameRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
  GdiObject *o = gdi_object(hbr);
  if (dc_of(hDC) == nullptr || lprc == nullptr || o == nullptr || o->kind != GdiObject::kBrush) return 0;
  if (!o->hollow) frame(hDC, *lprc, o->color);
  return 1;
}

PLATAPI BOOL WINAPI DrawFocusRect(HDC hDC, const RECT *lprc) {
  if (dc_of(hDC) == nullptr || lprc == nullptr) return FALSE;
  // Dotted: every second pixel of the outline.
  const RECT r = *lprc;
  for (LONG x = r.left; x < r.right; x += 2) {
    fill(hDC, RECT{x, r.top, x + 1, r.top + 1}, 0);
    fill(hDC, RECT{x, r.bottom - 1, x + 1, r.bottom}, 0);
  }
  for (LONG y = r.top; y < r.bottom; y += 2) {
    fill(hDC, RECT{r.left, y, r.left + 1, y + 1}, 0);
    fill(hDC, RECT{r.right - 1, y, r.right, y + 1}, 0);
  }
  return TRUE;
}

PLATAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || psizl == nullptr || (lpString == nullptr && c > 0) || c < 0) return FALSE;
  const auto font = static_cast<HFONT>(dc->font);
  psizl->cx = text_width(font, std::u16string_view(lpString == nullptr ? u"" : lpString, static_cast<size_t>(c)));
  psizl->cy = font_metrics(font).height;
  return TRUE;
}

PLATAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || lptm == nullptr) return FALSE;
  const FontMetrics m = font_metrics(static_cast<HFONT>(dc->font));
  std::memset(lptm, 0, sizeof *lptm);
  lptm->tmHeight = m.height;
  lptm->tmAscent = m.ascent;
  lptm->tmDescent = m.height - m.ascent;
  lptm->tmAveCharWidth = m.average;
  lptm->tmMaxCharWidth = m.average * 2;
  lptm->tmWeight = FW_NORMAL;
  lptm->tmDigitizedAspectX = lptm->tmDigitizedAspectY = 96;
  lptm->tmFirstChar = 0x20;
  lptm->tmLastChar = 0xFFFC;
  lptm->tmDefaultChar = 0x1F;
  lptm->tmBreakChar = 0x20;
  return TRUE;
}

PLATAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || (lpString == nullptr && c > 0) || c < 0) return FALSE;
  show_line(*dc, x, y, std::u16string_view(lpString == nullptr ? u"" : lpString, static_cast<size_t>(c)));
  return TRUE;
}

PLATAPI int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || lprc == nullptr || lpchText == nullptr) return 0;
  std::u16string text(lpchText, cchText < 0 ? std::char_traits<char16_t>::length(lpchText) : static_cast<size_t>(cchText));
  if (!(format & DT_NOPREFIX)) text = without_prefixes(text);
  if (format & DT_EXPANDTABS) {
    std::u16string expanded;
    for (char16_t ch : text) expanded += ch == u'\t' ? std::u16string(8, u' ') : std::u16string(1, ch);
    text = expanded;
  }
  const auto font = static_cast<HFONT>(dc->font);
  const FontMetrics m = font_metrics(font);
  const int width = lprc->right - lprc->left;
  std::vector<std::u16string> lines = layout_lines(font, text, width, format);
  if ((format & DT_END_ELLIPSIS) && lines.size() == 1 && text_width(font, lines[0]) > width) {
    std::u16string &l = lines[0];
    while (!l.empty() && text_width(font, l + u"...") > width) l.pop_back();
    l += u"...";
  }
  const int height = m.height * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const auto &l : lines) widest = std::max(widest, text_width(font, l));
    lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + height;
    return height;
  }
  int y = lprc->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = lprc->top + (lprc->bottom - lprc->top - m.height) / 2;
    else if (format & DT_BOTTOM) y = lprc->bottom - m.height;
  }
  cairo_save(dc->cr);
  if (!(format & DT_NOCLIP)) {
    cairo_rectangle(dc->cr, lprc->left, lprc->top, width, lprc->bottom - lprc->top);
    cairo_clip(dc->cr);
  }
  for (const auto &l : lines) {
    const int w = text_width(font, l);
    int x = lprc->left;
    if (format & DT_CENTER) x = lprc->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = lprc->right - w;
    show_line(*dc, x, y, l);
    y += m.height;
  }
  cairo_restore(dc->cr);
  return height;
}

}  // extern "C"

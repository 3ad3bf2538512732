// Text on device contexts: TextOutW, ExtTextOutW and DrawTextW in the
// selected font, turned by its escapement, into the canvas or a path.
#include <algorithm>
#include <cmath>

#include "gdi.hpp"

namespace melvwin {

namespace {

// Glyph positions are relative to (0, 0) on the baseline; `width` is the whole advance of the
// text.
struct Glyphs {
  std::vector<cairo_glyph_t> glyphs;
  double width = 0;
};

// The glyphs of a text from (0, 0) along the baseline; with advances, one
// per UTF-16 unit as ExtTextOutW's lpDx gives them.
Glyphs glyphs_of(cairo_scaled_font_t *font, std::u16string_view text, const INT *advances) {
  Glyphs out;
  if (text.empty()) return out;
  // Without advances, cairo shapes the whole string at once, and the width is its x advance
  // rounded to whole pixels.
  if (advances == nullptr) {
    const std::string utf8 = utf8_of(text);
    cairo_glyph_t *glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.c_str(), static_cast<int>(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
      out.glyphs.assign(glyphs, glyphs + count);
      cairo_text_extents_t te;
      cairo_scaled_font_glyph_extents(font, glyphs, count, &te);
      out.width = std::round(te.x_advance);
    }
    // This runs even when shaping failed; `glyphs` is then still null.
    cairo_glyph_free(glyphs);
    return out;
  }
  // With advances, each UTF-16 unit is shaped separately at the pen position. Example: "ab" with
  // advances {7, 9} puts 'a' at 0 and 'b' at 7, for a width of 16.
  double x = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A high surrogate followed by another unit is shaped as a pair and uses two advances; a high
    // surrogate at the end is shaped alone.
    const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size();
    const std::string utf8 = utf8_of(text.substr(i, pair ? 2 : 1));
    cairo_glyph_t *glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, x, 0, utf8.c_str(), static_cast<int>(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS)
      out.glyphs.insert(out.glyphs.end(), glyphs, glyphs + count);
    cairo_glyph_free(glyphs);
    x += advances[i];
    if (pair) x += advances[++i];
  }
  out.width = x;
  return out;
}

// A drawn line cut by less than this many pixels shows whole: the box of
// advances and font extents is wider than the ink.
constexpr double kCutSlack = 1;

// Notes a line drawn into a window for the picture being taken when the
// room it has cuts it: across, the clip of its window (and of its own
// rectangle, which the caller has clipped to); down, its own rectangle.
// `width` leaves out trailing blanks, which show nothing. A line wholly
// outside the clip shows nothing either (a list's rows scrolled away, a
// paint with nothing left to paint): it is no cut.
void note_if_cut(cairo_t *cr, const DeviceContext &dc, std::u16string_view text, double left, double top,
                 double width, double height, const RECT *own) {
  // The check applies only to window DCs while a picture is being taken.
  if (dc.window == nullptr || current_picture() == nullptr || text.empty() || width <= 0) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  // An empty clip, or a line wholly left or right of it, records nothing.
  if (x2 <= x1 || y2 <= y1 || left >= x2 || left + width <= x1) return;
  // Example: with a clip over x 0..100, a line at x 80 that is 50 wide ends at 130, past 101. The
  // note then gives the full width 50 and the visible part min(100, 130) − max(0, 80) = 20.
  if (left < x1 - kCutSlack || left + width > x2 + kCutSlack)
    note_cut_text(dc.window, text, width, std::max(0.0, std::min(x2, left + width) - std::max(x1, left)), false);
  else if (own != nullptr && (top < own->top - kCutSlack || top + height > own->bottom + kCutSlack))
    note_cut_text(dc.window, text, std::max<double>(top + height, own->bottom) - std::min<double>(top, own->top),
                  own->bottom - own->top, true);
}

// Draws (or adds to the path of `cr`) one line of text whose reference
// point, by `align`, is (x, y); `own` is the rectangle the line was given,
// if any, for the record of cut texts.
void render(cairo_t *cr, const DeviceContext &dc, const Canvas *canvas, double x, double y, std::u16string_view text,
            const INT *advances, UINT align, bool into_path, double *advance, const RECT *own = nullptr) {
  cairo_scaled_font_t *font = scaled_font(dc.state.font);
  const LOGFONTW &lf = font_record(dc.state.font);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(font, &fe);
  // Ascent and descent are rounded up to whole pixels. Their sum is the box used for the opaque
  // background and for the cut check.
  const double ascent = std::ceil(fe.ascent), descent = std::ceil(fe.descent);
  const Glyphs g = glyphs_of(font, text, advances);
  if (advance != nullptr) *advance = g.width;
  double left = 0;
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit, so the wider
  // value must be tested first. Example: a width of 50 with TA_CENTER gives left = −25.
  if ((align & TA_CENTER) == TA_CENTER) left = -std::round(g.width / 2);
  else if (align & TA_RIGHT) left = -g.width;
  // With TA_TOP, the baseline sits one ascent below y.
  double baseline = ascent;
  if ((align & TA_BASELINE) == TA_BASELINE) baseline = 0;
  else if (align & TA_BOTTOM) baseline = -descent;
  // Cut checks apply only to upright text drawn onto a canvas.
  if (!into_path && canvas != nullptr && lf.lfEscapement % 3600 == 0 && current_picture() != nullptr) {
    size_t shown = text.size();
    while (shown > 0 && text[shown - 1] == u' ') --shown;
    const double inked = shown == text.size() ? g.width : glyphs_of(font, text.substr(0, shown), advances).width;
    note_if_cut(cr, dc, text, x + left, y + baseline - ascent, inked, ascent + descent, own);
  }
  const auto colour = [&](COLORREF c) { return canvas != nullptr ? canvas_colour(*canvas, c) : c; };
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // Anticlockwise on the screen is a negative turn with y going down.
  if (lf.lfEscapement % 3600 != 0) cairo_rotate(cr, -static_cast<double>(lf.lfEscapement % 3600) * M_PI / 1800.0);
  // The opaque box covers the advance width and the full line height. It is not added when the
  // glyphs go into a path.
  if (!into_path && dc.state.background_mode == OPAQUE && g.width > 0) {
    set_colour(cr, colour(dc.state.background));
    cairo_rectangle(cr, left, baseline - ascent, g.width, ascent + descent);
    cairo_fill(cr);
  }
  // The positions are copied so `g` keeps them relative to the origin while the copy is shifted by
  // the alignment.
  std::vector<cairo_glyph_t> placed = g.glyphs;
  for (cairo_glyph_t &glyph : placed) {
    glyph.x += left;
    glyph.y += baseline;
  }
  cairo_set_scaled_font(cr, font);
  if (into_path) {
    cairo_glyph_path(cr, placed.data(), static_cast<int>(placed.size()));
  } else {
    set_colour(cr, colour(dc.state.text));
    cairo_save(cr);
    // The antialias setting is saved and restored so it does not carry over to the underline fill.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_show_glyphs(cr, placed.data(), static_cast<int>(placed.size()));
    cairo_restore(cr);
    const double thickness = std::max(1.0, std::round(fe.height / 14));
    // The underline sits 1 pixel below the baseline, and the strikeout a third of the ascent above
    // it. A single fill draws whichever rectangles were added.
    if (lf.lfUnderline) cairo_rectangle(cr, left, baseline + 1, g.width, thickness);
    if (lf.lfStrikeOut) cairo_rectangle(cr, left, baseline - std::round(ascent / 3), g.width, thickness);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// Text drawn by TextOutW and ExtTextOutW: at the current position with
// TA_UPDATECP, into the path while one is open.
BOOL text_out(HDC hdc, int x, int y, UINT options, const RECT *rect, LPCWSTR string, size_t count, const INT *dx) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A null string is accepted only with a zero count, and is then drawn as empty text.
  if (string == nullptr && count > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string_view text(string == nullptr ? u"" : string, count);
  const bool update = (dc->state.text_align & TA_UPDATECP) != 0;
  // With TA_UPDATECP, x and y are ignored. The current position is used, then moved by the rounded
  // advance.
  const POINT at = update ? dc->state.position : POINT{x, y};
  double advance = 0;
  // While a path is open, the glyph outlines go into `dc->path` and nothing is painted.
  if (dc->path_mode == DeviceContext::PathMode::kOpen) {
    render(dc->path, *dc, nullptr, at.x, at.y, text, dx, dc->state.text_align, true, &advance);
  } else {
    Canvas canvas;
    if (!open_canvas(*dc, canvas)) return FALSE;
    if (canvas.cr != nullptr) {
      // ETO_OPAQUE fills the rectangle with the background colour before, and outside, the
      // ETO_CLIPPED clip.
      if (rect != nullptr && (options & ETO_OPAQUE)) {
        set_colour(canvas.cr, canvas_colour(canvas, dc->state.background));
        cairo_rectangle(canvas.cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        cairo_fill(canvas.cr);
      }
      cairo_save(canvas.cr);
      if (rect != nullptr && (options & ETO_CLIPPED)) {
        cairo_rectangle(canvas.cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        cairo_clip(canvas.cr);
      }
      render(canvas.cr, *dc, &canvas, at.x, at.y, text, dx, dc->state.text_align, false, &advance,
             rect != nullptr && (options & ETO_CLIPPED) ? rect : nullptr);
      cairo_restore(canvas.cr);
      canvas.changed = true;
    } else if (update) {
      advance = glyphs_of(scaled_font(dc->state.font), text, dx).width;
    }
    close_canvas(canvas);
  }
  if (update) dc->state.position.x += static_cast<LONG>(std::lround(advance));
  return TRUE;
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
std::vector<std::u16string> layout_lines(HGDIOBJ font, std::u16string_view text, int width, UINT format) {
  std::vector<std::u16string> lines;
  std::u16string current;
  auto flush = [&] {
    lines.push_back(current);
    current.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    // CR LF counts as one break, and each break ends a line even when the line is empty. "a\n"
    // still gives one line, because the last step adds a line only when text is pending.
    if (!(format & DT_SINGLELINE) && (c == u'\r' || c == u'\n')) {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      ++i;
      flush();
      continue;
    }
    // The next word, up to a space or break, is added to the current line. When the current line
    // plus the word would pass `width`, the line loses its trailing spaces and is closed first. A
    // word is never split, so one wider than `width` overflows its own line. Example: with width
    // 50, "aa bb" where "aa bb" measures 60 gives "aa" and "bb".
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
  // At least one line is always returned, so empty text still measures one line high.
  if (!current.empty() || lines.empty()) flush();
  return lines;
}

}  // namespace

void show_text(DeviceContext &dc, Canvas &canvas, double x, double y, std::u16string_view text, const INT *advances,
               const RECT *own) {
  if (canvas.cr == nullptr) return;
  // The text is placed by its top-left corner and its advance is not reported.
  render(canvas.cr, dc, &canvas, x, y, text, advances, TA_LEFT | TA_TOP, false, nullptr, own);
  canvas.changed = true;
}

// Sets the text colour and transparent mode only for this one DrawTextW call, then restores both.
void draw_text(HDC hdc, std::u16string_view text, RECT r, UINT format, COLORREF colour) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) return;
  const COLORREF before = dc->state.text;
  const int mode = dc->state.background_mode;
  dc->state.text = colour;
  dc->state.background_mode = TRANSPARENT;
  // The text is copied so the pointer ends in a NUL; the length is still passed explicitly.
  DrawTextW(hdc, std::u16string(text).c_str(), static_cast<int>(text.size()), &r, format);
  dc->state.text = before;
  dc->state.background_mode = mode;
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // A negative count fails here; ExtTextOutW's count is unsigned and cannot be negative.
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return text_out(hdc, x, y, 0, nullptr, lpString, static_cast<size_t>(c), nullptr);
}

PLATAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT *lprect, LPCWSTR lpString, UINT c,
                                const INT *lpDx) {
  return text_out(hdc, x, y, options, lprect, lpString, c, lpDx);
}

PLATAPI int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || lprc == nullptr || lpchText == nullptr) {
    SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative count means the string ends at its first NUL.
  std::u16string text(lpchText, cchText < 0 ? std::char_traits<char16_t>::length(lpchText) : static_cast<size_t>(cchText));
  if (!(format & DT_NOPREFIX)) text = without_prefixes(text);
  if (format & DT_EXPANDTABS) {
    std::u16string expanded;
    // Each tab becomes exactly 8 spaces, not a move to the next tab stop: "a\tb" becomes "a" + 8
    // spaces + "b".
    for (char16_t ch : text) expanded += ch == u'\t' ? std::u16string(8, u' ') : std::u16string(1, ch);
    text = expanded;
  }
  const HGDIOBJ font = dc->state.font;
  const FontMetrics m = font_metrics(font);
  const int width = lprc->right - lprc->left;
  std::vector<std::u16string> lines = layout_lines(font, text, width, format);
  // The ellipsis applies only to a single-line layout wider than the rectangle. The cut is noted
  // with the full width unless the call only measures. Characters are then removed until the line
  // plus "..." fits, which can leave "..." alone.
  if ((format & DT_END_ELLIPSIS) && lines.size() == 1 && text_width(font, lines[0]) > width) {
    std::u16string &l = lines[0];
    if (!(format & DT_CALCRECT) && dc->window != nullptr) note_cut_text(dc->window, l, text_width(font, l), width, false);
    while (!l.empty() && text_width(font, l + u"...") > width) l.pop_back();
    l += u"...";
  }
  // The height is the line count times the font height, and it is returned both when measuring and
  // when drawing.
  const int height = m.height * static_cast<int>(lines.size());
  // DT_CALCRECT moves only the right and bottom edges, to the widest line and the total height,
  // and draws nothing.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const auto &l : lines) widest = std::max(widest, text_width(font, l));
    lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + height;
    return height;
  }
  int y = lprc->top;
  if (format & DT_SINGLELINE) {
    // Example: a rectangle from 0 to 30 with a line height of 16 gives y = 7.
    if (format & DT_VCENTER) y = lprc->top + (lprc->bottom - lprc->top - m.height) / 2;
    else if (format & DT_BOTTOM) y = lprc->bottom - m.height;
  }
  Canvas canvas;
  if (!open_canvas(*dc, canvas)) return 0;
  if (canvas.cr != nullptr) {
    cairo_save(canvas.cr);
    // Without DT_NOCLIP the text is clipped to the rectangle, which also serves as each line's own
    // rectangle for cut notes.
    if (!(format & DT_NOCLIP)) {
      cairo_rectangle(canvas.cr, lprc->left, lprc->top, width, lprc->bottom - lprc->top);
      cairo_clip(canvas.cr);
    }
    for (const auto &l : lines) {
      const int w = text_width(font, l);
      int x = lprc->left;
      if (format & DT_CENTER) x = lprc->left + (width - w) / 2;
      else if (format & DT_RIGHT) x = lprc->right - w;
      show_text(*dc, canvas, x, y, l, nullptr, (format & DT_NOCLIP) ? nullptr : lprc);
      y += m.height;
    }
    cairo_restore(canvas.cr);
  }
  close_canvas(canvas);
  return height;
}

}  // extern "C"

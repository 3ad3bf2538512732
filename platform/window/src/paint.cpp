// Update regions, WM_PAINT and device contexts of windows, and pictures of
// window trees written as PNG files.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "gdi.hpp"
#include "plat/handles.h"

namespace melvwin {

// One picture in progress: its surface, the root window, the root's screen position used to turn
// screen origins into surface offsets, the cut texts noted while painting, and a flag for running
// out of memory.
struct PictureTarget {
  cairo_surface_t *surface = nullptr;
  Window *root = nullptr;
  POINT origin{};  // the root's top-left on the screen
  std::vector<PlatCutText> cuts;
  bool short_of_memory = false;
};

namespace {

// Non-null only while draw_picture paints a tree; otherwise nothing drawn is pictured.
thread_local PictureTarget *picture = nullptr;
// Replaced by every draw_picture, even a failed one, and read by PlatWindowCutTextCount and
// PlatWindowCutText.
thread_local std::vector<PlatCutText> last_cuts;  // of the thread's last picture

// In the picture: the window and its ancestors up to the root are shown.
bool in_picture(const Window *w) {
  // The walk fails at the first hidden window below the root, while the root itself may be hidden.
  // A visible child of a hidden parent is therefore not in the picture.
  if (picture == nullptr) return false;
  for (const Window *x = w; x != nullptr; x = x->parent) {
    if (x == picture->root) return true;
    if (!(x->style & WS_VISIBLE)) return false;
  }
  return false;
}

// Adds the part inside the client area to the update rectangle as a bounding union, so two
// separate rectangles become one covering both. A pending erase sticks until validated. Unless
// WS_CLIPCHILDREN is set, each overlapped child gets its share in its own client coordinates.
void invalidate_tree(Window *w, const RECT &client, bool erase) {
  RECT full{0, 0, client_width(w), client_height(w)};
  RECT r;
  if (!IntersectRect(&r, &client, &full)) return;
  UnionRect(&w->update, &w->update, &r);
  w->erase = w->erase || erase;
  if (w->style & WS_CLIPCHILDREN) return;
  for (Window *child : w->children) {
    RECT in_child;
    // For example, r (0,0,50,50) and child rect (10,10,110,110) with client inset (2,2) overlap in
    // (10,10,50,50). Shifted by 12 that is (-2,-2,38,38), which the child clips to (0,0,38,38).
    if (!IntersectRect(&in_child, &r, &child->rect)) continue;
    const RECT c = client_in_window(child);
    OffsetRect(&in_child, -child->rect.left - c.left, -child->rect.top - c.top);
    invalidate_tree(child, in_child, erase);
  }
}

// Paints a window for the picture with a dirty frame and a whole dirty client, then restores the
// real update state, so taking a picture leaves later painting unchanged. Children are painted
// last to first, so earlier children are drawn over later ones.
void paint_tree(Window *w) {
  // The root is drawn even when hidden.
  if (!alive(w) || (w != picture->root && !(w->style & WS_VISIBLE))) return;
  Pin pin(w);
  const RECT update = w->update;
  const bool erase = w->erase, frame_dirty = w->frame_dirty;
  send(w, WM_NCPAINT, 1, 0);
  if (!alive(w)) return;
  w->update = RECT{0, 0, client_width(w), client_height(w)};
  w->erase = true;
  send(w, WM_PAINT, 0, 0);
  if (!alive(w)) return;
  w->update = update;
  w->erase = erase;
  w->frame_dirty = frame_dirty;
  // Copied because procedures may change the child list while it is walked.
  const std::vector<Window *> children = w->children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) paint_tree(*it);
}

}  // namespace

PictureTarget *current_picture() { return picture; }

// Only marks the current picture; draw_picture then discards it and fails.
void picture_short_of_memory() {
  if (picture != nullptr) picture->short_of_memory = true;
}

// Records one text that did not fit, cut to the record's buffer with a zero left at its end.
// Needed rounds up and room rounds down, so a near fit still shows as cut: 100.2 and 99.8 give 101
// and 99.
void note_cut_text(HWND window, std::u16string_view text, double needed, double room, bool lines) {
  if (picture == nullptr) return;
  PlatCutText cut{};
  cut.window = window;
  const size_t n = std::min(text.size(), std::size(cut.text) - 1);
  std::copy_n(text.data(), n, cut.text);
  cut.needed = static_cast<LONG>(std::ceil(needed));
  cut.room = static_cast<LONG>(std::floor(room));
  cut.lines = lines ? TRUE : FALSE;
  picture->cuts.push_back(cut);
}

// A null rectangle means the whole client area.
void invalidate(Window *w, const RECT *client, bool erase) {
  if (!alive(w)) return;
  const RECT all{0, 0, client_width(w), client_height(w)};
  invalidate_tree(w, client != nullptr ? *client : all, erase);
}

// Empties the update rectangle and drops any pending erase.
void validate(Window *w) {
  w->update = RECT{0, 0, 0, 0};
  w->erase = false;
}

bool needs_paint(const Window *w) { return !IsRectEmpty(&w->update); }

// For drawing on w during a picture. It gives the surface, w's origin relative to the picture's
// top-left, and a clip in w's coordinates. Returns false when w is not in the picture.
bool picture_placement(Window *w, bool whole_window, cairo_surface_t *&surface, POINT &origin, Region &clip) {
  if (!in_picture(w)) return false;
  const POINT o = whole_window ? window_origin(w) : client_origin(w);
  const LONG width = whole_window ? w->rect.right - w->rect.left : client_width(w);
  const LONG height = whole_window ? w->rect.bottom - w->rect.top : client_height(w);
  RECT area{0, 0, width, height};
  // Clipped to every ancestor's client area up to the picture's root.
  for (const Window *a = w->parent; a != nullptr && a != picture->root->parent; a = a->parent) {
    const POINT c = client_origin(a);
    RECT inside{c.x - o.x, c.y - o.y, c.x - o.x + client_width(a), c.y - o.y + client_height(a)};
    IntersectRect(&area, &area, &inside);
  }
  surface = picture->surface;
  // For example, root at screen (100,50) and w at (120,80) give origin (20,30).
  origin = POINT{o.x - picture->origin.x, o.y - picture->origin.y};
  clip = Region::of(area);
  return true;
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

// bErase accumulates: once asked for, it stays until validated.
PLATAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT *lpRect, BOOL bErase) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return FALSE;
  invalidate(w, lpRect, bErase != FALSE);
  return TRUE;
}

PLATAPI BOOL WINAPI ValidateRect(HWND hWnd, const RECT *lpRect) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return FALSE;
  if (lpRect == nullptr) {
    validate(w);
    return TRUE;
  }
  // The update region is a rectangle: what is left of it after the cut, when
  // the cut takes a whole side, else the rectangle stays.
  RECT u = w->update;
  const RECT &v = *lpRect;
  // For example, update (0,0,100,100) cut by (0,0,100,40), which spans the width from the top,
  // leaves (0,40,100,100). A cut of (0,30,100,60) touches neither edge and changes nothing.
  if (v.left <= u.left && v.right >= u.right) {
    if (v.top <= u.top && v.bottom > u.top) u.top = std::min(u.bottom, v.bottom);
    if (v.bottom >= u.bottom && v.top < u.bottom) u.bottom = std::max(u.top, v.top);
  } else if (v.top <= u.top && v.bottom >= u.bottom) {
    if (v.left <= u.left && v.right > u.left) u.left = std::min(u.right, v.right);
    if (v.right >= u.right && v.left < u.right) u.right = std::max(u.left, v.left);
  }
  w->update = IsRectEmpty(&u) ? RECT{0, 0, 0, 0} : u;
  if (IsRectEmpty(&u)) w->erase = false;
  return TRUE;
}

// With bErase and an erase pending, WM_ERASEBKGND is sent, and only a nonzero reply clears the
// pending erase. The result says whether an update remains.
PLATAPI BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return FALSE;
  if (lpRect != nullptr) *lpRect = w->update;
  if (bErase && w->erase && needs_paint(w)) {
    HDC dc = make_dc(w, false);
    if (send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0 && alive(w)) w->erase = false;
    free_dc(dc);
  }
  return alive(w) && needs_paint(w);
}

// WM_PAINT goes to w only if it needs paint and visible_tree holds. w is validated afterwards if
// its procedure left the update. Every child is then updated whatever w needed.
PLATAPI BOOL WINAPI UpdateWindow(HWND hWnd) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return FALSE;
  Pin pin(w);
  if (needs_paint(w) && visible_tree(w)) {
    send(w, WM_PAINT, 0, 0);
    if (alive(w) && needs_paint(w)) validate(w);
  }
  const std::vector<Window *> children = w->children;
  for (Window *child : children)
    if (alive(child)) UpdateWindow(child->handle);
  return TRUE;
}

// Steps run in order: invalidate, validate, frame, children, erase, then paint. hrgnUpdate is
// ignored.
PLATAPI BOOL WINAPI RedrawWindow(HWND hWnd, const RECT *lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  (void)hrgnUpdate;
  Window *w = window_of(hWnd);
  if (w == nullptr) return FALSE;
  Pin pin(w);
  if (flags & RDW_INVALIDATE) invalidate(w, lprcUpdate, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(hWnd, lprcUpdate);
  if (flags & RDW_FRAME) w->frame_dirty = true;
  if (flags & RDW_ALLCHILDREN) {
    const std::vector<Window *> children = w->children;
    for (Window *child : children)
      if (alive(child)) RedrawWindow(child->handle, nullptr, nullptr, flags & ~static_cast<UINT>(RDW_UPDATENOW));
  }
  if ((flags & RDW_ERASENOW) && alive(w)) GetUpdateRect(hWnd, nullptr, TRUE);
  if ((flags & RDW_UPDATENOW) && alive(w)) UpdateWindow(hWnd);
  return TRUE;
}

// The update area is clipped to the client and validated before any drawing, so painting through
// this DC queues no further WM_PAINT. The DC is marked from_paint, which ReleaseDC refuses. fErase
// is TRUE when WM_ERASEBKGND returned 0, leaving the background to the painter.
PLATAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  Window *w = window_of(hWnd);
  if (w == nullptr || lpPaint == nullptr) return nullptr;
  *lpPaint = PAINTSTRUCT{};
  const RECT all{0, 0, client_width(w), client_height(w)};
  RECT area;
  IntersectRect(&area, &w->update, &all);
  const bool erase = w->erase;
  validate(w);
  HDC hdc = make_dc(w, false);
  if (hdc == nullptr) return nullptr;
  DeviceContext *dc = dc_of(hdc);
  dc->from_paint = true;
  dc->paint_area = area;
  lpPaint->hdc = hdc;
  lpPaint->rcPaint = area;
  lpPaint->fErase = FALSE;
  // An empty area sends no WM_ERASEBKGND even with an erase pending; validate already dropped it.
  if (erase && !IsRectEmpty(&area)) {
    Pin pin(w);
    lpPaint->fErase = send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
  }
  return hdc;
}

PLATAPI BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint) {
  (void)hWnd;
  if (lpPaint == nullptr) return FALSE;
  // Frees the paint DC that ReleaseDC refuses; hWnd plays no part.
  free_dc(lpPaint->hdc);
  return TRUE;
}

// A null hWnd gives a DC with no window.
PLATAPI HDC WINAPI GetDC(HWND hWnd) {
  if (hWnd == nullptr) return make_dc(nullptr, false);
  Window *w = window_of(hWnd);
  return w == nullptr ? nullptr : make_dc(w, false);
}

PLATAPI HDC WINAPI GetWindowDC(HWND hWnd) {
  if (hWnd == nullptr) return make_dc(nullptr, true);
  Window *w = window_of(hWnd);
  return w == nullptr ? nullptr : make_dc(w, true);
}

// Frees only window or display DCs from GetDC or GetWindowDC for this same hWnd. Paint DCs and
// other kinds return 0 and stay allocated.
PLATAPI int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  (void)hWnd;
  DeviceContext *dc = dc_of(hDC);
  if (dc == nullptr || dc->from_paint || (dc->kind != DcKind::kWindow && dc->kind != DcKind::kDisplay) ||
      dc->window != hWnd)
    return 0;
  free_dc(hDC);
  return 1;
}

PLATAPI HWND WINAPI WindowFromDC(HDC hDC) {
  DeviceContext *dc = dc_of(hDC);
  return dc == nullptr ? nullptr : dc->window;
}

}  // extern "C"

namespace {

// The window and its visible descendants drawn on white, or null when
// `window` is none or memory ran out while they were painted (the error
// set).
cairo_surface_t *draw_picture(HWND window) {
  Window *w = window_of(window);
  if (w == nullptr) return nullptr;
  // The surface covers the whole window, at least 1x1 even for a zero-size window.
  const int width = std::max<LONG>(1, w->rect.right - w->rect.left);
  const int height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  {
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  // Uses the window origin, so the root's frame lands at surface 0,0.
  PictureTarget target{surface, w, window_origin(w), {}, false};
  {
    // The thread's picture is this one while its tree is painted, however
    // the painting ends (memory that runs out in a window's procedure).
    struct Drawing {
      PictureTarget *before = picture;
      explicit Drawing(PictureTarget &target) { picture = &target; }
      ~Drawing() { picture = before; }
      Drawing(const Drawing &) = delete;
      Drawing &operator=(const Drawing &) = delete;
    } drawing(target);
    paint_tree(w);
  }
  // Cut texts are kept before the failure check, so they stay readable after a failed picture.
  last_cuts = std::move(target.cuts);
  cairo_surface_flush(surface);
  // Running out of memory, in a procedure or in cairo, fails the whole picture.
  if (target.short_of_memory || cairo_surface_status(surface) == CAIRO_STATUS_NO_MEMORY) {
    cairo_surface_destroy(surface);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return surface;
}

// The result of writing the picture as PNG, the surface released.
BOOL picture_written(cairo_surface_t *surface, cairo_status_t status) {
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    SetLastError(status == CAIRO_STATUS_NO_MEMORY ? ERROR_NOT_ENOUGH_MEMORY : ERROR_CANTWRITE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

extern "C" {

PLATAPI BOOL PlatWindowWritePicture(HWND window, const char *png_path) {
  if (window_of(window) != nullptr && png_path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  cairo_surface_t *surface = draw_picture(window);
  if (surface == nullptr) return FALSE;
  return picture_written(surface, cairo_surface_write_to_png(surface, png_path));
}

// Streams the PNG through write. A false return aborts encoding with a write error, reported as
// ERROR_CANTWRITE.
PLATAPI BOOL PlatWindowDrawPicture(HWND window, PLATPICTUREWRITE write, void *context) {
  if (window_of(window) != nullptr && write == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  cairo_surface_t *surface = draw_picture(window);
  if (surface == nullptr) return FALSE;
  struct Sink {
    PLATPICTUREWRITE write;
    void *context;
  } sink{write, context};
  // A lambda without captures converts to cairo's callback pointer; the Sink travels as its
  // closure.
  const auto pass_on = [](void *closure, const unsigned char *data, unsigned int length) {
    const Sink *to = static_cast<const Sink *>(closure);
    return to->write(to->context, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  };
  return picture_written(surface, cairo_surface_write_to_png_stream(surface, pass_on, &sink));
}

// Counts the cut texts of this thread's most recent picture.
PLATAPI LONG PlatWindowCutTextCount(void) { return static_cast<LONG>(last_cuts.size()); }

// Copies one of those records by index, failing with ERROR_INVALID_PARAMETER outside 0 to count -
// 1.
PLATAPI BOOL PlatWindowCutText(LONG index, PlatCutText *record) {
  if (record == nullptr || index < 0 || static_cast<size_t>(index) >= last_cuts.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *record = last_cuts[static_cast<size_t>(index)];
  return TRUE;
}

}  // extern "C"

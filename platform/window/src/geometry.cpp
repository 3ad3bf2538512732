// Where windows are: frames by style, client areas, positions in parent,
// client and screen coordinates, moves, sizes and z-order, rectangles.
#include <algorithm>

#include "state.hpp"

namespace melvwin {

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kCaption = 19;
constexpr int kScrollBar = 17;

}  // namespace

// Works out the non-client thickness on each side from the style bits. Only the strongest frame
// style counts: thick frame 4, dialog frame 3, plain border 1, otherwise 0. Client and static
// edges then add 2 and 1, a full caption adds 19 to the top, and scroll bars add 17 to the right
// or bottom. Example: WS_THICKFRAME | WS_CAPTION | WS_VSCROLL with WS_EX_CLIENTEDGE gives left 6,
// top 25, right 23, bottom 6.
Frame frame_of(const Window *w) {
  Frame f;
  int border = 0;
  if (w->style & WS_THICKFRAME) {
    border = 4;
  } else if ((w->style & WS_DLGFRAME) || (w->ex_style & WS_EX_DLGMODALFRAME)) {
    border = 3;
  } else if (w->style & WS_BORDER) {
    border = 1;
  }
  if (w->ex_style & WS_EX_CLIENTEDGE) border += 2;
  if (w->ex_style & WS_EX_STATICEDGE) border += 1;
  f.left = f.right = f.top = f.bottom = border;
  // All of WS_CAPTION's bits must be set, so a border or dialog-frame bit on its own adds no
  // caption.
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    f.caption = kCaption;
    f.top += kCaption;
  }
  // A combo box's scroll-bar styles are its list's.
  const bool combo = w->cls && class_is(w, u"COMBOBOX");
  if ((w->style & WS_VSCROLL) && !combo) f.right += kScrollBar;
  if ((w->style & WS_HSCROLL) && !combo) f.bottom += kScrollBar;
  return f;
}

// Gives the client rectangle relative to the window's own top-left corner by insetting the
// window's size by the frame. Right and bottom are clamped so the rectangle never inverts.
// Example: a 10x10 window with the 6/25/23/6 frame above gives {6, 25, 6, 25}, which has zero
// width and height.
RECT client_in_window(const Window *w) {
  const Frame f = frame_of(w);
  const LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  RECT r{f.left, f.top, std::max<LONG>(f.left, width - f.right), std::max<LONG>(f.top, height - f.bottom)};
  return r;
}

// Gives the screen position of the window's top-left corner. A window without a parent keeps its
// rect in screen coordinates. A child's rect is relative to its parent's client origin, so this
// recurses with client_origin up the parent chain and stops at the first window with no parent.
POINT window_origin(const Window *w) {
  if (w->parent == nullptr) return POINT{w->rect.left, w->rect.top};
  const POINT p = client_origin(w->parent);
  return POINT{p.x + w->rect.left, p.y + w->rect.top};
}

// Screen position of the client area's top-left corner. Example: a top-level window at (100, 50)
// with a thick frame and a caption has its client area at (104, 73).
POINT client_origin(const Window *w) {
  const POINT o = window_origin(w);
  const RECT c = client_in_window(w);
  return POINT{o.x + c.left, o.y + c.top};
}

// Never negative, because client_in_window clamps right to at least left; the same holds for
// client_height.
int client_width(const Window *w) {
  const RECT c = client_in_window(w);
  return c.right - c.left;
}

int client_height(const Window *w) {
  const RECT c = client_in_window(w);
  return c.bottom - c.top;
}

// True only when the window and every ancestor carry WS_VISIBLE; a null window counts as visible.
bool visible_tree(const Window *w) {
  for (; w != nullptr; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

// False as soon as the window or any ancestor carries WS_DISABLED; a null window counts as
// enabled.
bool enabled_tree(const Window *w) {
  for (; w != nullptr; w = w->parent)
    if (w->style & WS_DISABLED) return false;
  return true;
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

// Returns fixed values. The scroll-bar, caption, border, dialog-frame and edge sizes are the same
// numbers frame_of adds, so sizes computed from these metrics agree with the frames drawn. Any
// index not listed gives 0.
PLATAPI int WINAPI GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN: return kScreenWidth;
    case SM_CYSCREEN: return kScreenHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return kScrollBar;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
  }
}

// Builds the WINDOWPOS from the arguments, keeping the current position or size under SWP_NOMOVE
// or SWP_NOSIZE. It then lets the window edit it through WM_WINDOWPOSCHANGING and applies whatever
// the structure holds afterwards. alive(w) is checked again after the sends, because a handler may
// destroy the window.
PLATAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return FALSE;
  Pin pin(w);
  WINDOWPOS pos{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
  if (uFlags & SWP_NOMOVE) {
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (uFlags & SWP_NOSIZE) {
    pos.cx = w->rect.right - w->rect.left;
    pos.cy = w->rect.bottom - w->rect.top;
  }
  // A negative size such as cx = -5 becomes 0, so the stored rect never has right before left.
  pos.cx = std::max(pos.cx, 0);
  pos.cy = std::max(pos.cy, 0);
  // The handler gets a pointer to pos and may change it; everything below reads pos only after
  // this returns.
  send(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!alive(w)) return FALSE;
  // The z-order changes before the rect does. If reorder fails, the whole call fails and the rect
  // is left as it was.
  if (!(uFlags & SWP_NOZORDER) && !reorder(w, hWndInsertAfter)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECT old = w->rect;
  const RECT now{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  // moved compares only the corner and sized only the extent, so a move that keeps the size sends
  // WM_MOVE and no WM_SIZE.
  const bool moved = old.left != now.left || old.top != now.top;
  const bool sized = (old.right - old.left) != pos.cx || (old.bottom - old.top) != pos.cy;
  w->rect = now;
  // The old area is invalidated in the parent's client coordinates, where w->rect lives, and the
  // whole window is invalidated too. SWP_FRAMECHANGED forces this even when nothing moved or
  // resized.
  if (!(uFlags & SWP_NOREDRAW) && (moved || sized || (uFlags & SWP_FRAMECHANGED))) {
    if (alive(w->parent)) {
      RECT before = old;
      invalidate(w->parent, &before, true);
    }
    invalidate(w, nullptr, true);
    w->frame_dirty = true;
  }
  send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // WM_SIZE carries the new client size after the frame is taken off, not the window size.
  if (sized) send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client_width(w), client_height(w)));
  if (moved) send(w, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  // If a handler destroyed the window, the position was still applied, so the call reports success
  // and skips the show and hide steps.
  if (!alive(w)) return TRUE;
  // When both flags are given, the window is shown first and then hidden.
  if (uFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (uFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
  return TRUE;
}

// Never changes the z-order or activation. bRepaint FALSE adds SWP_NOREDRAW, so nothing is
// invalidated.
PLATAPI BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0u : static_cast<UINT>(SWP_NOREDRAW)));
}

// Changes only the z-order; the zero position and size are ignored because of SWP_NOMOVE |
// SWP_NOSIZE.
PLATAPI BOOL WINAPI BringWindowToTop(HWND hWnd) {
  return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// The client rectangle's origin is always (0, 0); only its size comes from the window.
PLATAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  Window *w = window_of(hWnd);
  if (w == nullptr || lpRect == nullptr) return FALSE;
  *lpRect = RECT{0, 0, client_width(w), client_height(w)};
  return TRUE;
}

// Screen coordinates: the window origin from the parent chain plus the stored size.
PLATAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  Window *w = window_of(hWnd);
  if (w == nullptr || lpRect == nullptr) return FALSE;
  const POINT o = window_origin(w);
  *lpRect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

// A null handle stands for the screen, whose origin is (0, 0). Points move from one client space
// to the other by the difference of the two client origins. Example: from origin (104, 73) to
// origin (10, 20) gives dx 94 and dy 53, so (5, 5) becomes (99, 58). An unknown handle returns 0
// and leaves the points untouched.
PLATAPI int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  POINT from{0, 0}, to{0, 0};
  if (hWndFrom != nullptr) {
    Window *w = window_of(hWndFrom);
    if (w == nullptr) return 0;
    from = client_origin(w);
  }
  if (hWndTo != nullptr) {
    Window *w = window_of(hWndTo);
    if (w == nullptr) return 0;
    to = client_origin(w);
  }
  const LONG dx = from.x - to.x, dy = from.y - to.y;
  for (UINT i = 0; lpPoints != nullptr && i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  // When both origins are equal the result is 0, and the success code lets a caller tell that
  // apart from failure.
  SetLastError(ERROR_SUCCESS);
  // dx goes in the low word and dy in the high word, each cut to 16 bits.
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

PLATAPI BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  Window *w = window_of(hWnd);
  if (w == nullptr || lpPoint == nullptr) return FALSE;
  const POINT o = client_origin(w);
  lpPoint->x -= o.x;
  lpPoint->y -= o.y;
  return TRUE;
}

PLATAPI BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  Window *w = window_of(hWnd);
  if (w == nullptr || lpPoint == nullptr) return FALSE;
  const POINT o = client_origin(w);
  lpPoint->x += o.x;
  lpPoint->y += o.y;
  return TRUE;
}

PLATAPI BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (lprc == nullptr) return FALSE;
  *lprc = RECT{xLeft, yTop, xRight, yBottom};
  return TRUE;
}

PLATAPI BOOL WINAPI SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

PLATAPI BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT *lprcSrc) {
  if (lprcDst == nullptr || lprcSrc == nullptr) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

// A null pointer counts as empty, as does zero or negative width or height.
PLATAPI BOOL WINAPI IsRectEmpty(const RECT *lprc) {
  return lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

// Right and bottom are exclusive: {0, 0, 10, 10} contains (9, 9) but not (10, 0).
PLATAPI BOOL WINAPI PtInRect(const RECT *lprc, POINT pt) {
  return lprc != nullptr && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

PLATAPI BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
  if (lprc == nullptr) return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}

// Grows each side outward by dx and dy; negative values shrink the rectangle.
PLATAPI BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
  if (lprc == nullptr) return FALSE;
  lprc->left -= dx;
  lprc->right += dx;
  lprc->top -= dy;
  lprc->bottom += dy;
  return TRUE;
}

// The overlap is the larger of the lefts and tops and the smaller of the rights and bottoms.
// Example: {0, 0, 10, 10} with {5, 5, 20, 20} gives {5, 5, 10, 10}. With {10, 0, 20, 10} the width
// is 0, so the result is zeroed and FALSE is returned.
PLATAPI BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT *a, const RECT *b) {
  if (lprcDst == nullptr || a == nullptr || b == nullptr) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) r = RECT{0, 0, 0, 0};
  *lprcDst = r;
  return !IsRectEmpty(&r);
}

// An empty input is ignored rather than stretching the union; when both inputs are empty the
// result is all zeros and FALSE.
PLATAPI BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT *a, const RECT *b) {
  if (lprcDst == nullptr || a == nullptr || b == nullptr) return FALSE;
  if (IsRectEmpty(a)) {
    *lprcDst = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
  } else if (IsRectEmpty(b)) {
    *lprcDst = *a;
  } else {
    *lprcDst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(lprcDst);
}

// A null pointer on either side compares unequal.
PLATAPI BOOL WINAPI EqualRect(const RECT *a, const RECT *b) {
  return a != nullptr && b != nullptr && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}

}  // extern "C"

// The tree view (WC_TREEVIEWW): items with texts, parameters and states
// under the root or each other, shown expanded or not; selection and
// expansion by the mouse, keys and messages, with their notifications.
#include <map>

#include "controls_common.hpp"

namespace melvwin {

namespace {

// Keeps each item as a Node owned by TreeState.nodes, keyed by a handle taken from a counter, and
// links it into a tree under an unowned root node through parent pointers and ordered children
// vectors. The view derives from visible_rows, the depth-first list of items whose ancestors are
// all expanded; top indexes the first row shown, and row_of, item_rect, node_at and paint each
// rebuild that list. select and expand send a *ING notification the parent can veto with a nonzero
// reply, then change the state, repaint and send the *ED notification. Removal notifies each item,
// children before parents, before freeing it, and WM_DESTROY removes every item that way.
constexpr int kIndent = 19;
// Side of the square expand button, drawn in the indent column to the left of an item's text.
constexpr int kButton = 9;

// One item. parent is the root node for top-level items and null only for the root itself; state
// holds the TVIS_ bits, including TVIS_SELECTED on the caret and TVIS_EXPANDED.
struct Node {
  std::u16string text;
  LPARAM param = 0;
  UINT state = 0;
  int image = 0, selected_image = 0;
  int children_flag = 0;  // cChildren as set (I_CHILDRENCALLBACK is not kept)
  Node *parent = nullptr;
  std::vector<Node *> children;
  HTREEITEM handle = nullptr;
};

// root is not in nodes and has no handle. nodes owns every other Node, so erasing an entry frees
// its item. next starts at 1, so no item gets a null handle, and handles are not reused within a
// tree. caret is the selected item, or null.
struct TreeState : FontHolder {
  Node root;
  std::map<HTREEITEM, std::unique_ptr<Node>> nodes;
  ULONG_PTR next = 1;
  Node *caret = nullptr;
  int top = 0;  // the first visible row shown
};

// TVI_ROOT, null, unknown and already-deleted handles all give null; callers that mean the root
// substitute &s.root themselves.
Node *node_of(TreeState &s, HTREEITEM h) {
  if (h == TVI_ROOT || h == nullptr) return nullptr;
  auto it = s.nodes.find(h);
  return it == s.nodes.end() ? nullptr : it->second.get();
}

bool expanded(const Node *n) { return (n->state & TVIS_EXPANDED) != 0; }

// The rows shown, in order: every item whose ancestors are expanded.
void visible_rows(const Node &parent, std::vector<Node *> &out) {
  for (Node *child : parent.children) {
    out.push_back(child);
    if (expanded(child)) visible_rows(*child, out);
  }
}

// A top-level item has depth 0 and its child depth 1. The loop stops before the root, whose parent
// is null, so the root is never counted.
int depth(const Node *n) {
  int d = 0;
  for (const Node *p = n->parent; p != nullptr && p->parent != nullptr; p = p->parent) ++d;
  return d;
}

int row_height(const TreeState &s) { return line_height(s.font) + 2; }

int indent_of(const Window *w, const Node *n) {
  // Only with both styles are top-level items pushed one level in to leave room for their buttons.
  // Example: depth 1 with both styles gives (1+1)*19+2 = 40.
  const bool root_lines = (w->style & (TVS_LINESATROOT | TVS_HASBUTTONS)) == (TVS_LINESATROOT | TVS_HASBUTTONS);
  return (depth(n) + (root_lines ? 1 : 0)) * kIndent + 2;
}

// Linear search over the rebuilt row list; -1 when the item is hidden under a collapsed ancestor.
int row_of(TreeState &s, const Node *n) {
  std::vector<Node *> rows;
  visible_rows(s.root, rows);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == n) return static_cast<int>(i);
  return -1;
}

RECT item_rect(Window *w, TreeState &s, const Node *n, bool text_only) {
  const int row = row_of(s, n);
  // Hidden items and rows scrolled above top give an empty rectangle. Rows below the client are
  // not cut off; their y simply lies past the bottom.
  if (row < 0 || row < s.top) return RECT{};
  const int y = (row - s.top) * row_height(s);
  // The full row spans the client width. The text rectangle starts at the indent and is 4 pixels
  // wider than the text.
  if (!text_only) return RECT{0, y, client_width(w), y + row_height(s)};
  const int x = indent_of(w, n);
  return RECT{x, y, x + text_width(s.font, n->text) + 4, y + row_height(s)};
}

void fill_item(const Node &n, TVITEMW &item) {
  item.hItem = n.handle;
  // Fills only the fields the caller's mask asks for, and returns only the state bits in
  // stateMask.
  if (item.mask & TVIF_TEXT) copy_text(n.text, item.pszText, item.cchTextMax);
  if (item.mask & TVIF_PARAM) item.lParam = n.param;
  if (item.mask & TVIF_STATE) item.state = n.state & item.stateMask;
  if (item.mask & TVIF_IMAGE) item.iImage = n.image;
  if (item.mask & TVIF_SELECTEDIMAGE) item.iSelectedImage = n.selected_image;
  // An item with children reports 1. A childless item reports the cChildren last set on it, so a
  // button can show before any children are inserted.
  if (item.mask & TVIF_CHILDREN) item.cChildren = n.children.empty() ? n.children_flag : 1;
}

void take_item(Node &n, const TVITEMW &item) {
  if (item.mask & TVIF_TEXT) n.text = text_of(item.pszText);
  if (item.mask & TVIF_PARAM) n.param = item.lParam;
  // Only the bits in stateMask change. Example: stateMask TVIS_BOLD with state 0 clears bold and
  // keeps TVIS_SELECTED and TVIS_EXPANDED.
  if (item.mask & TVIF_STATE) n.state = (n.state & ~item.stateMask) | (item.state & item.stateMask);
  if (item.mask & TVIF_IMAGE) n.image = item.iImage;
  if (item.mask & TVIF_SELECTEDIMAGE) n.selected_image = item.iSelectedImage;
  if (item.mask & TVIF_CHILDREN) n.children_flag = item.cChildren;
}

// Each item carries its handle, parameter and every state bit; an item whose node is null stays
// zeroed. Returns the parent's reply.
LRESULT tell(Window *w, UINT code, UINT action, const Node *old_node, const Node *new_node) {
  NMTREEVIEWW nm{};
  nm.action = action;
  nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  nm.itemOld.stateMask = nm.itemNew.stateMask = ~0u;
  if (old_node != nullptr) fill_item(*old_node, nm.itemOld);
  if (new_node != nullptr) fill_item(*new_node, nm.itemNew);
  return notify(w, code, &nm.hdr);
}

bool select(Window *w, TreeState &s, Node *n, UINT action) {
  // Selecting the current caret succeeds without any notification; this includes null when nothing
  // is selected.
  if (n == s.caret) return true;
  // A nonzero reply vetoes the change. If the handler destroyed the window, nothing more is
  // touched.
  if (tell(w, TVN_SELCHANGINGW, action, s.caret, n) != 0 || !alive(w)) return false;
  Node *old = s.caret;
  if (old != nullptr) old->state &= ~static_cast<UINT>(TVIS_SELECTED);
  s.caret = n;
  if (n != nullptr) n->state |= TVIS_SELECTED;
  invalidate(w, nullptr, true);
  tell(w, TVN_SELCHANGEDW, action, old, n);
  return true;
}

bool expand(Window *w, Node *n, UINT how) {
  if (n == nullptr) return false;
  // TVE_TOGGLE opens a collapsed item and closes an expanded one. Any other action value fails on
  // the next line, before open is used.
  const bool open = how == TVE_EXPAND || (how == TVE_TOGGLE && !expanded(n));
  if (how != TVE_EXPAND && how != TVE_COLLAPSE && how != TVE_TOGGLE) return false;
  // An item already in the wanted state succeeds without notifications. An item without children
  // can still be marked expanded.
  if (open == expanded(n)) return true;
  if (tell(w, TVN_ITEMEXPANDINGW, open ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n) != 0 || !alive(w)) return false;
  if (open) n->state |= TVIS_EXPANDED;
  else n->state &= ~static_cast<UINT>(TVIS_EXPANDED);
  invalidate(w, nullptr, true);
  tell(w, TVN_ITEMEXPANDEDW, open ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n);
  return true;
}

// Removes a node and its children (children first told), after which the
// node's memory goes.
void remove(Window *w, TreeState &s, Node *n) {
  // The children are copied first, because each recursive call erases its child from n->children.
  const std::vector<Node *> children = n->children;
  for (Node *child : children) remove(w, s, child);
  // Once a handler has destroyed the window, the remaining removals go on without notifications.
  if (alive(w)) tell(w, TVN_DELETEITEMW, 0, n, nullptr);
  // The caret is dropped without any selection notification.
  if (s.caret == n) s.caret = nullptr;
  auto &siblings = n->parent->children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), n));
  // Last step, because erasing from nodes frees n, and its handle and parent are read above.
  s.nodes.erase(n->handle);
}

HTREEITEM insert(TreeState &s, const TVINSERTSTRUCTW &in) {
  // An unknown parent handle fails, and the new node is freed unlinked.
  Node *parent = in.hParent == TVI_ROOT || in.hParent == nullptr ? &s.root : node_of(s, in.hParent);
  if (parent == nullptr) return nullptr;
  auto node = std::make_unique<Node>();
  Node *n = node.get();
  n->parent = parent;
  n->handle = reinterpret_cast<HTREEITEM>(s.next++);
  take_item(*n, in.item);
  auto &siblings = parent->children;
  auto at = siblings.end();
  // TVI_SORT inserts before the first sibling whose upper-cased text is greater, so equal texts go
  // after the existing ones. TVI_LAST, null and TVI_ROOT append. Any other handle must name a
  // sibling under the same parent, or the insert fails.
  if (in.hInsertAfter == TVI_FIRST) {
    at = siblings.begin();
  } else if (in.hInsertAfter == TVI_SORT) {
    at = std::find_if(siblings.begin(), siblings.end(),
                      [&](const Node *x) { return upper_text(x->text) > upper_text(n->text); });
  } else if (in.hInsertAfter != TVI_LAST && in.hInsertAfter != nullptr && in.hInsertAfter != TVI_ROOT) {
    Node *after = node_of(s, in.hInsertAfter);
    auto it = std::find(siblings.begin(), siblings.end(), after);
    if (it == siblings.end()) return nullptr;
    at = it + 1;
  }
  siblings.insert(at, n);
  s.nodes.emplace(n->handle, std::move(node));
  return n->handle;
}

Node *next_item(TreeState &s, UINT how, Node *n) {
  switch (how) {
    // These three ignore n.
    case TVGN_ROOT: return s.root.children.empty() ? nullptr : s.root.children.front();
    case TVGN_CARET: return s.caret;
    case TVGN_FIRSTVISIBLE: {
      std::vector<Node *> rows;
      visible_rows(s.root, rows);
      // A top past the last row gives null.
      return s.top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(s.top)] : nullptr;
    }
    default: break;
  }
  if (n == nullptr) return nullptr;
  const auto &siblings = n->parent->children;
  const auto it = std::find(siblings.begin(), siblings.end(), n);
  switch (how) {
    case TVGN_NEXT: return it + 1 == siblings.end() ? nullptr : *(it + 1);
    case TVGN_PREVIOUS: return it == siblings.begin() ? nullptr : *(it - 1);
    // Top-level items report no parent, not the internal root.
    case TVGN_PARENT: return n->parent == &s.root ? nullptr : n->parent;
    case TVGN_CHILD: return n->children.empty() ? nullptr : n->children.front();
    // TVGN_ codes not handled here, such as the visible-order ones, give null.
    default: return nullptr;
  }
}

void ensure_visible(Window *w, TreeState &s, Node *n) {
  // Ancestors are expanded directly, without TVN_ITEMEXPANDING or TVN_ITEMEXPANDED notifications.
  for (Node *p = n->parent; p != nullptr && p != &s.root; p = p->parent) p->state |= TVIS_EXPANDED;
  // top_showing gets the current top, the item's row and the number of whole rows that fit.
  s.top = top_showing(s.top, row_of(s, n), client_height(w) / row_height(s));
  invalidate(w, nullptr, true);
}

void paint(Window *w, TreeState &s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (dc == nullptr) return;
  const RECT client{0, 0, client_width(w), client_height(w)};
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  use_font(dc, s.font);
  std::vector<Node *> rows;
  visible_rows(s.root, rows);
  const bool focused = GetFocus() == w->handle;
  for (size_t i = static_cast<size_t>(s.top); i < rows.size(); ++i) {
    const Node *n = rows[i];
    const RECT text = item_rect(w, s, n, true);
    // Drawing stops at the first row that starts below the client.
    if (text.top >= client.bottom) break;
    if ((w->style & TVS_HASBUTTONS) && (!n->children.empty() || n->children_flag > 0)) {
      // The button is centred 10 pixels left of the text. Example: depth 0 without root lines puts
      // the text at 2 and the centre at -8, outside the client.
      const int cx = text.left - kIndent / 2 - 1, cy = (text.top + text.bottom) / 2;
      const RECT box{cx - kButton / 2, cy - kButton / 2, cx + kButton / 2 + 1, cy + kButton / 2 + 1};
      fill(dc, box, GetSysColor(COLOR_WINDOW));
      frame(dc, box, GetSysColor(COLOR_BTNSHADOW));
      line(dc, cx - 2, cy, cx + 2, cy, GetSysColor(COLOR_WINDOWTEXT));
      // The minus is always drawn; a collapsed item adds the vertical stroke, making a plus.
      if (!expanded(n)) line(dc, cx, cy - 2, cx, cy + 2, GetSysColor(COLOR_WINDOWTEXT));
    }
    // The selection shows only with focus or TVS_SHOWSELALWAYS; without focus it is filled with
    // the button face colour.
    const bool selected = n == s.caret && (focused || (w->style & TVS_SHOWSELALWAYS));
    if (selected) fill(dc, text, GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    draw_text(dc, n->text, RECT{text.left + 2, text.top, text.right, text.bottom},
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
              GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (n == s.caret && focused) DrawFocusRect(dc, &text);
  }
  EndPaint(w->handle, &ps);
}

// on_button must not be null. It is set when the point lies in the kIndent-wide column just left
// of the text.
Node *node_at(Window *w, TreeState &s, POINT p, bool *on_button) {
  std::vector<Node *> rows;
  visible_rows(s.root, rows);
  const int row = s.top + p.y / row_height(s);
  // y is checked explicitly because integer division sends -1..-17 to row 0. Example: row height
  // 18, top 2, y 40 gives row 4.
  if (p.y < 0 || row >= static_cast<int>(rows.size())) return nullptr;
  Node *n = rows[static_cast<size_t>(row)];
  const int x = indent_of(w, n);
  *on_button = (w->style & TVS_HASBUTTONS) && p.x >= x - kIndent && p.x < x;
  return n;
}

}  // namespace

LRESULT CALLBACK treeview_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window *w = window_quiet(hwnd);
  TreeState *s = control_state<TreeState>(hwnd);
  if (w == nullptr || s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  if (font_message(w, s->font, msg, wp, lp, result)) return result;
  switch (msg) {
    case TVM_INSERTITEMW: {
      const auto *in = reinterpret_cast<const TVINSERTSTRUCTW *>(lp);
      // A null insert struct yields a null handle.
      if (in == nullptr) return 0;
      HTREEITEM h = insert(*s, *in);
      if (h != nullptr) invalidate(w, nullptr, true);
      return reinterpret_cast<LRESULT>(h);
    }
    case TVM_DELETEITEM: {
      const auto h = reinterpret_cast<HTREEITEM>(lp);
      // TVI_ROOT or null deletes every item, checking before each one that the window still
      // exists.
      if (h == TVI_ROOT || h == nullptr) {
        const std::vector<Node *> all = s->root.children;
        for (Node *n : all)
          if (alive(w)) remove(w, *s, n);
        if (alive(w)) s->top = 0;
      } else if (Node *n = node_of(*s, h)) {
        remove(w, *s, n);
      } else {
        // An unknown handle fails without notifications.
        return FALSE;
      }
      if (alive(w)) invalidate(w, nullptr, true);
      return TRUE;
    }
    case TVM_GETITEMW:
    case TVM_SETITEMW: {
      auto *item = reinterpret_cast<TVITEMW *>(lp);
      Node *n = item == nullptr ? nullptr : node_of(*s, item->hItem);
      if (n == nullptr) return FALSE;
      if (msg == TVM_GETITEMW) {
        fill_item(*n, *item);
      } else {
        take_item(*n, *item);
        invalidate(w, nullptr, true);
      }
      return TRUE;
    }
    // Counts every item, including those hidden under collapsed parents.
    case TVM_GETCOUNT: return static_cast<LRESULT>(s->nodes.size());
    case TVM_GETNEXTITEM: {
      const Node *n = next_item(*s, static_cast<UINT>(wp), node_of(*s, reinterpret_cast<HTREEITEM>(lp)));
      return reinterpret_cast<LRESULT>(n == nullptr ? nullptr : n->handle);
    }
    case TVM_SELECTITEM:
      // Only TVGN_CARET is supported. A null or unknown handle clears the selection, with
      // notifications.
      if (wp != TVGN_CARET) return FALSE;
      return select(w, *s, node_of(*s, reinterpret_cast<HTREEITEM>(lp)), TVC_UNKNOWN);
    case TVM_EXPAND: return expand(w, node_of(*s, reinterpret_cast<HTREEITEM>(lp)), static_cast<UINT>(wp));
    case TVM_ENSUREVISIBLE: {
      Node *n = node_of(*s, reinterpret_cast<HTREEITEM>(lp));
      if (n == nullptr) return FALSE;
      ensure_visible(w, *s, n);
      return TRUE;
    }
    case TVM_GETITEMRECT: {
      auto *r = reinterpret_cast<RECT *>(lp);
      // By the TVM_GETITEMRECT convention, the RECT arrives holding the item handle in its first
      // bytes; it is read before the rectangle overwrites it. A nonzero wParam asks for the text
      // rectangle only.
      Node *n = r == nullptr ? nullptr : node_of(*s, *reinterpret_cast<HTREEITEM *>(r));
      // Hidden items (row -1) and rows scrolled above top fail.
      if (n == nullptr || row_of(*s, n) < s->top) return FALSE;
      *r = item_rect(w, *s, n, wp != 0);
      return TRUE;
    }
    case TVM_GETVISIBLECOUNT: return std::max(1, client_height(w) / row_height(*s));
    // Searches visible rows only: by case-insensitive text when a text is given, otherwise by row
    // index. The item found is scrolled into view, and its text rectangle is returned for the
    // script to click.
    case kScriptFindItem: {
      auto *item = reinterpret_cast<ScriptItem *>(lp);
      std::vector<Node *> rows;
      visible_rows(s->root, rows);
      Node *n = nullptr;
      for (size_t i = 0; i < rows.size() && n == nullptr; ++i)
        if (item->text != nullptr ? upper_text(rows[i]->text) == upper_text(item->text)
                                  : static_cast<int>(i) == item->index)
          n = rows[i];
      if (n == nullptr) return FALSE;
      ensure_visible(w, *s, n);
      item->rect = item_rect(w, *s, n, true);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      bool on_button = false;
      Node *n = node_at(w, *s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, &on_button);
      NMHDR header{};
      // A press on the button, or any double click on an item, toggles expansion; other presses on
      // an item select it. The click notification follows even on empty space, as long as the
      // window survives.
      if (n != nullptr && (on_button || msg == WM_LBUTTONDBLCLK)) expand(w, n, TVE_TOGGLE);
      else if (n != nullptr) select(w, *s, n, TVC_BYMOUSE);
      if (alive(w)) notify(w, msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK, &header);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      std::vector<Node *> rows;
      visible_rows(s->root, rows);
      const int row = s->caret != nullptr ? row_of(*s, s->caret) : -1;
      if ((wp == VK_DOWN || wp == VK_UP) && !rows.empty()) {
        // Moves the caret one visible row, clamped at the ends. With no caret, or a caret hidden
        // under a collapsed parent, row is -1, so both Down and Up land on row 0.
        const int to = std::clamp(row + (wp == VK_DOWN ? 1 : -1), 0, static_cast<int>(rows.size()) - 1);
        select(w, *s, rows[static_cast<size_t>(to)], TVC_BYKEYBOARD);
      } else if ((wp == VK_RIGHT || wp == VK_LEFT) && s->caret != nullptr) {
        // Right only expands and Left only collapses; neither moves the caret.
        expand(w, s->caret, wp == VK_RIGHT ? TVE_EXPAND : TVE_COLLAPSE);
      } else {
        return DefWindowProcW(hwnd, msg, wp, lp);
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      invalidate(w, nullptr, true);
      NMHDR header{};
      notify(w, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &header);
      return 0;
    }
    case WM_DESTROY:
      // Every item is told before the tree goes.
      SendMessageW(hwnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(w, *s); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace melvwin

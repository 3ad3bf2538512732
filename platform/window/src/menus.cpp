// Menus: the classic menu template of RT_MENU resources, popup menus and
// their items, and TrackPopupMenu answered by the scripted user.
#include <cstring>

#include "plat/handles.h"
#include "plat/resource.h"
#include "state.hpp"

namespace melvwin {

namespace {

// Nesting limit for popups in a template. read_level refuses any level deeper than 16, so the root
// (depth 0) can hold popups 16 levels down, and a deeper template fails instead of recursing
// without bound.
constexpr int kMaxDepth = 16;

// One menu behind an HMENU handle is an ordered list of items. An item whose sub is non-null is a
// popup, and its own items live under another handle. The positions used by GetSubMenu,
// GetMenuItemID and MF_BYPOSITION are indexes into this vector.
struct Menu {
  struct Item {
    // MF_* bits as given to AppendMenuW. EnableMenuItem and CheckMenuItem rewrite only the
    // grayed/disabled and checked bits.
    UINT flags = 0;
    // Command reported for a plain item; stays 0 for popups, so lookups by command never match a
    // popup.
    UINT id = 0;
    std::u16string text;
    // The popup's own menu handle, or null for a command or separator item.
    HMENU sub = nullptr;
  };
  std::vector<Item> items;
};

// Registered with the handle table as the destructor. It frees only this Menu, never submenus,
// which DestroyMenu closes itself.
void destroy_menu_object(void *object) { delete static_cast<Menu *>(object); }

// Resolves a handle to its Menu, setting ERROR_INVALID_MENU_HANDLE when the handle is not a live
// menu.
Menu *menu_of(HMENU h) {
  auto *m = static_cast<Menu *>(PlatHandleObject(h, PLAT_HANDLE_MENU));
  if (m == nullptr) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

// If the handle table refuses the object, it never took ownership, so the Menu is freed here and
// null is returned.
HMENU new_menu() {
  auto *m = new (std::nothrow) Menu;
  if (m == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE h = PlatHandleCreate(PLAT_HANDLE_MENU, m, destroy_menu_object);
  if (h == nullptr) delete m;
  return static_cast<HMENU>(h);
}

// Reads the items of one level of a menu template, up to its MF_END item.
bool read_level(const BYTE *data, size_t size, size_t &at, HMENU into, int depth) {
  // at is shared with the caller and advanced past every byte read. After a popup's recursive call
  // returns, the parent therefore carries on right after the popup's MF_END item.
  if (depth > kMaxDepth) return false;
  for (;;) {
    WORD flags = 0, id = 0;
    // Every read checks the bytes left before copying. at never passes size, so size - at cannot
    // underflow. Running out before MF_END fails the whole load.
    if (size - at < 2) return false;
    std::memcpy(&flags, data + at, 2);
    at += 2;
    // Popup items carry no id word in the template: their flags are followed directly by text.
    if (!(flags & MF_POPUP)) {
      if (size - at < 2) return false;
      std::memcpy(&id, data + at, 2);
      at += 2;
    }
    std::u16string text;
    // Text is NUL-terminated UTF-16 read one unit at a time. For example, units 'O','p','e','n',0
    // give "Open" and advance at by 10 bytes.
    for (;;) {
      if (size - at < 2) return false;
      WORD unit = 0;
      std::memcpy(&unit, data + at, 2);
      at += 2;
      if (unit == 0) break;
      text.push_back(static_cast<char16_t>(unit));
    }
    // MF_END only marks a level's last item in the template and is not kept in the stored item.
    const UINT item_flags = flags & ~static_cast<UINT>(MF_END);
    HMENU sub = nullptr;
    if (flags & MF_POPUP) {
      sub = new_menu();
      if (sub == nullptr) return false;
      // A failed nested level destroys the partly built submenu here. The caller's menu, with any
      // submenus already appended to it, is destroyed by PlatLoadMenuTemplate.
      if (!read_level(data, size, at, sub, depth + 1)) {
        DestroyMenu(sub);
        return false;
      }
    }
    // A non-popup item with id 0 and empty text is stored as a separator rather than as a command
    // with id 0.
    const bool separator = !(flags & MF_POPUP) && id == 0 && text.empty();
    // For a popup the submenu handle goes where the id would. AppendMenuW turns it back into
    // item.sub because item_flags keeps MF_POPUP.
    AppendMenuW(into, separator ? static_cast<UINT>(MF_SEPARATOR) : item_flags,
                sub != nullptr ? reinterpret_cast<UINT_PTR>(sub) : id, text.c_str());
    // The loop ends only on MF_END or on running out of data.
    if (flags & MF_END) return true;
  }
}

// The item a command or position names, searching submenus for commands.
Menu::Item *find_item(Menu *m, UINT which, UINT flags) {
  // By position, only this level is indexed. By command, the search goes depth-first through
  // submenus and returns the first match, so an id found earlier in the tree hides later
  // duplicates.
  if (flags & MF_BYPOSITION) return which < m->items.size() ? &m->items[which] : nullptr;
  for (Menu::Item &item : m->items) {
    // Popup items are never matched by command.
    if (item.sub == nullptr && item.id == which) return &item;
    if (item.sub != nullptr)
      if (Menu *sub = static_cast<Menu *>(PlatHandleObject(item.sub, PLAT_HANDLE_MENU)))
        if (Menu::Item *found = find_item(sub, which, flags)) return found;
  }
  return nullptr;
}

// Key for comparing scripted text: ampersand markers are dropped, then the rest goes through
// upper_text, so a step need not write the & of "&Open".
std::u16string plain(const std::u16string &text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u'&') out.push_back(c);
  return upper_text(out);
}

// Picks the item a scripted step names, by text or by command. A submenu is searched before the
// items that follow it, separators are skipped, and popup entries themselves are never chosen.
// Disabled items can be returned; TrackPopupMenu rejects them.
const Menu::Item *choose(Menu *m, UINT command, const std::u16string &text, bool by_text) {
  for (const Menu::Item &item : m->items) {
    if (item.sub != nullptr) {
      if (Menu *sub = static_cast<Menu *>(PlatHandleObject(item.sub, PLAT_HANDLE_MENU)))
        if (const Menu::Item *found = choose(sub, command, text, by_text)) return found;
      // A popup entry whose submenu handle no longer resolves is passed over.
      continue;
    }
    if (item.flags & MF_SEPARATOR) continue;
    if (by_text ? plain(item.text) == plain(text) : item.id == command) return &item;
  }
  return nullptr;
}

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI HMENU WINAPI CreatePopupMenu(void) { return new_menu(); }

// Appends at the end of the list. With MF_POPUP, uIDNewItem must be a live menu handle. It is
// stored as sub, so destroying this menu later destroys that submenu too.
PLATAPI BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  Menu *m = menu_of(hMenu);
  if (m == nullptr) return FALSE;
  Menu::Item item;
  item.flags = uFlags;
  if (uFlags & MF_POPUP) {
    item.sub = reinterpret_cast<HMENU>(uIDNewItem);
    // Fails before anything is added, leaving the menu unchanged.
    if (menu_of(item.sub) == nullptr) return FALSE;
  } else {
    item.id = static_cast<UINT>(uIDNewItem);
  }
  // Separators keep empty text whatever lpNewItem points to.
  if (!(uFlags & MF_SEPARATOR)) item.text = text_of(lpNewItem);
  m->items.push_back(std::move(item));
  return TRUE;
}

PLATAPI HMENU WINAPI LoadMenuIndirectW(const void *lpMenuTemplate) {
  // The platform's call carries no size; a template in memory is the
  // caller's and trusted as far as its own MF_END marks.
  return lpMenuTemplate == nullptr ? nullptr : PlatLoadMenuTemplate(lpMenuTemplate, 64 * 1024);
}

// Layout read here: a version word that must be 0, then an offset word of extra header bytes to
// skip, then items from byte 4 + offset. For example, offset 0 starts items at byte 4 and offset 6
// starts them at byte 10.
PLATAPI HMENU PlatLoadMenuTemplate(const void *data, SIZE_T size) {
  const auto *bytes = static_cast<const BYTE *>(data);
  WORD version = 0, offset = 0;
  if (bytes == nullptr || size < 4) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  std::memcpy(&version, bytes, 2);
  std::memcpy(&offset, bytes + 2, 2);
  // After the size check, size - 4 cannot underflow. An offset reaching exactly the end is
  // accepted here and rejected by the empty-data test below.
  if (version != 0 || size - 4 < offset) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HMENU menu = new_menu();
  if (menu == nullptr) return nullptr;
  size_t at = 4u + offset;
  // Any failure destroys the whole partial tree and reports ERROR_INVALID_DATA, replacing whatever
  // error a nested call set.
  if (size - at == 0 || !read_level(bytes, size, at, menu, 0)) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

// A failed lookup or load returns null with the resource call's own error. The resource's size
// bounds the parse.
PLATAPI HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
  HRSRC found = FindResourceW(hInstance, lpMenuName, RT_MENU);
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(hInstance, found);
  if (loaded == nullptr) return nullptr;
  return PlatLoadMenuTemplate(LockResource(loaded), SizeofResource(hInstance, found));
}

// Null for an out-of-range position and for a command item, whose sub is null.
PLATAPI HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  Menu *m = menu_of(hMenu);
  if (m == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(nPos)].sub;
}

// -1 marks a bad handle, distinct from an empty menu's 0.
PLATAPI int WINAPI GetMenuItemCount(HMENU hMenu) {
  Menu *m = menu_of(hMenu);
  return m == nullptr ? -1 : static_cast<int>(m->items.size());
}

PLATAPI UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  Menu *m = menu_of(hMenu);
  if (m == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return static_cast<UINT>(-1);
  const Menu::Item &item = m->items[static_cast<size_t>(nPos)];
  // A popup reports -1 as its id, the same as an out-of-range position.
  return item.sub != nullptr ? static_cast<UINT>(-1) : item.id;
}

// uFlags picks lookup by command or by position. MF_BYPOSITION is cleared from the reported flags.
PLATAPI UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  Menu *m = menu_of(hMenu);
  Menu::Item *item = m == nullptr ? nullptr : find_item(m, uId, uFlags);
  return item == nullptr ? static_cast<UINT>(-1) : item->flags & ~static_cast<UINT>(MF_BYPOSITION);
}

PLATAPI int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
  Menu *m = menu_of(hMenu);
  Menu::Item *item = m == nullptr ? nullptr : find_item(m, uIDItem, flags);
  if (item == nullptr) return 0;
  // With no buffer, the text length in UTF-16 units is returned, without a terminator.
  if (lpString == nullptr || cchMax <= 0) return static_cast<int>(item->text.size());
  return copy_text(item->text, lpString, cchMax);
}

// uEnable's MF_BYPOSITION bit also selects the lookup. Only the grayed/disabled bits are replaced,
// and their previous value is returned.
PLATAPI BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  Menu *m = menu_of(hMenu);
  Menu::Item *item = m == nullptr ? nullptr : find_item(m, uIDEnableItem, uEnable);
  if (item == nullptr) return -1;
  const UINT before = item->flags & (MF_GRAYED | MF_DISABLED);
  item->flags = (item->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(before);
}

// Only MF_CHECKED changes; the prior checked bit, 0 or MF_CHECKED, is returned.
PLATAPI DWORD WINAPI CheckMenuItem(HMENU hmenu, UINT uIDCheckItem, UINT uCheck) {
  Menu *m = menu_of(hmenu);
  Menu::Item *item = m == nullptr ? nullptr : find_item(m, uIDCheckItem, uCheck);
  if (item == nullptr) return static_cast<DWORD>(-1);
  const DWORD before = item->flags & MF_CHECKED;
  item->flags = (item->flags & ~static_cast<UINT>(MF_CHECKED)) | (uCheck & MF_CHECKED);
  return before;
}

PLATAPI BOOL WINAPI DestroyMenu(HMENU hMenu) {
  Menu *m = menu_of(hMenu);
  if (m == nullptr) return FALSE;
  // Submenu handles are collected before the close, because closing runs destroy_menu_object and
  // frees the item list. They are then destroyed recursively, so a whole loaded tree goes with its
  // root.
  std::vector<HMENU> subs;
  for (const Menu::Item &item : m->items)
    if (item.sub != nullptr) subs.push_back(item.sub);
  PlatHandleClose(hMenu, PLAT_HANDLE_MENU);
  for (HMENU sub : subs) DestroyMenu(sub);
  return TRUE;
}

// Shows nothing on screen. It consumes one scripted step naming a command or item text, records
// the call, and delivers the choice.
PLATAPI BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                   const RECT *prcRect) {
  (void)nReserved;
  (void)prcRect;
  Menu *m = menu_of(hMenu);
  if (m == nullptr || window_of(hWnd) == nullptr) return FALSE;
  // WM_INITMENUPOPUP lets the owner adjust items first. Its handler may destroy the menu, hence
  // the second lookup.
  if (!(uFlags & TPM_NONOTIFY)) SendMessageW(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
  m = menu_of(hMenu);
  if (m == nullptr) return FALSE;
  // The record holds the item count as it stood after WM_INITMENUPOPUP, with answer 0 until an
  // enabled item is chosen.
  PlatMenuRecord record{hWnd, POINT{x, y}, uFlags, static_cast<int>(m->items.size()), 0};
  UINT command = 0;
  std::u16string text;
  bool by_text = false;
  // No pending step means dismissal with answer 0. A step naming no item, or a grayed/disabled
  // one, is noted as failed and also answers 0.
  if (take_menu_step(&command, &text, &by_text)) {
    const Menu::Item *item = choose(m, command, text, by_text);
    if (item != nullptr && !(item->flags & (MF_GRAYED | MF_DISABLED))) record.answer = item->id;
    else note_failed_step();
  }
  record_menu(record);
  // Without TPM_RETURNCMD, the choice arrives later as a posted WM_COMMAND and the return value is
  // TRUE/FALSE. With it, the command id itself is returned and nothing is posted.
  if (record.answer != 0 && !(uFlags & TPM_RETURNCMD))
    PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(record.answer, 0), 0);
  return (uFlags & TPM_RETURNCMD) ? static_cast<BOOL>(record.answer) : static_cast<BOOL>(record.answer != 0);
}

}  // extern "C"

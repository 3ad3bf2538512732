// The lists of the old-form file dialogs: folders, files, types and drives,
// and how typed names and patterns become paths.
#include <algorithm>

#include "file_dialog.hpp"
#include "plat/files.h"

namespace melvwin {

namespace {

// Each path level adds this many pixels before a folder entry's text in draw_list_entry, so with a
// folder two levels below the drive its subfolders start 2 + 3 * 8 = 26 pixels in.
constexpr int kFolderIndent = 8;  // pixels per level in an owner-drawn folder list

// Lowers only A to Z, by adding 32 (u'A', 0x41, becomes u'a', 0x61); every other character,
// accented ones included, stays as it is.
std::u16string lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t &c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// '*' any run, '?' any one character; a pattern ending in ".*" also takes a
// name without a dot, as "*.*" takes every name.
bool match_one(std::u16string_view name, std::u16string_view pattern) {
  // An empty pattern matches only an empty rest of the name, so "*.txt" against "a.txt" succeeds
  // only when both run out together.
  if (pattern.empty()) return name.empty();
  // A '*' tries every split of the rest: "*.c" against "ab.c" skips 0, 1, 2 characters until ".c"
  // matches what is left; skip reaches name.size(), so a star may also take nothing at the end.
  if (pattern[0] == u'*') {
    for (size_t skip = 0; skip <= name.size(); ++skip)
      if (match_one(name.substr(skip), pattern.substr(1))) return true;
    return false;
  }
  // Reached only once the name is used up: "*.*" against "readme" leaves ".*" against "", which
  // this accepts.
  if (pattern == u".*" && name.empty()) return true;
  if (name.empty()) return false;
  // One character each is put through upper_text, so case is ignored as far as upper_text folds
  // it; '?' takes exactly one character, never none.
  if (pattern[0] != u'?' && upper_text(name.substr(0, 1)) != upper_text(pattern.substr(0, 1))) return false;
  return match_one(name.substr(1), pattern.substr(1));
}

// The names in a folder: its subfolders or its files, sorted without
// regard to case; hidden ones are left out.
std::vector<std::u16string> list_folder(const std::u16string &folder, bool folders) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW data{};
  // Searches "folder\*"; join keeps a root's single backslash, so "C:\" gives "C:\*".
  HANDLE find = FindFirstFileW(join(folder, u"*").c_str(), &data);
  // A folder that cannot be read gives an empty list rather than an error.
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::u16string name = data.cFileName;
    const bool folder_entry = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The same scan serves both lists: `folders` picks subfolders or files, and "." and ".." never
    // appear.
    if (name == u"." || name == u".." || folder_entry != folders || (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
      continue;
    names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // Comparing by upper_text makes "b" and "B" equal, so the order does not depend on case.
  std::sort(names.begin(), names.end(),
            [](const std::u16string &a, const std::u16string &b) { return upper_text(a) < upper_text(b); });
  return names;
}

// The folders of a path: "C:\", "a", "b" for "C:\a\b".
std::vector<std::u16string> parts_of(const std::u16string &folder) {
  // The first three characters are taken as the root, so the folder must begin as "X:\"; "C:\a\b"
  // gives "C:\", "a", "b".
  std::vector<std::u16string> parts{folder.substr(0, 3)};
  size_t from = 3;
  while (from < folder.size()) {
    const size_t end = std::min(folder.find(u'\\', from), folder.size());
    // Empty pieces are skipped, so a doubled or trailing backslash adds no part: "C:\a\\b\" still
    // gives "C:\", "a", "b".
    if (end > from) parts.push_back(folder.substr(from, end - from));
    from = end + 1;
  }
  return parts;
}

// The list copies the text while the message is handled, so the string only has to live through
// the call.
void add_string(HWND list, UINT message, const std::u16string &text) {
  SendMessageW(list, message, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

std::vector<std::pair<std::u16string, std::u16string>> read_filters(LPCWSTR list) {
  std::vector<std::pair<std::u16string, std::u16string>> filters;
  if (list == nullptr) return filters;
  const char16_t *p = list;
  // Walks description and pattern pairs until a NUL stands where a description would start, which
  // is the list's closing double NUL.
  while (*p != 0) {
    std::u16string description = p;
    p += description.size() + 1;
    // A description with no pattern after it ends the walk and is dropped, so "Text\0\0" gives no
    // filters.
    if (*p == 0) break;
    std::u16string pattern = p;
    p += pattern.size() + 1;
    filters.emplace_back(std::move(description), std::move(pattern));
  }
  return filters;
}

// Splits on ';' and trims spaces on both sides: "*.txt; *.log" tests "*.txt", then "*.log".
bool matches(std::u16string_view name, std::u16string_view patterns) {
  size_t from = 0;
  // With `<=`, the piece after the last ';' is tested too; once end reaches the size, from becomes
  // size + 1 and the loop stops. Empty pieces, as from ";;", are skipped.
  while (from <= patterns.size()) {
    const size_t end = std::min(patterns.find(u';', from), patterns.size());
    std::u16string_view one = patterns.substr(from, end - from);
    while (!one.empty() && one.front() == u' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == u' ') one.remove_suffix(1);
    if (!one.empty() && match_one(name, one)) return true;
    from = end + 1;
  }
  return false;
}

// A missing path gives INVALID_FILE_ATTRIBUTES, so both is_folder and is_file answer false for it.
bool is_folder(const std::u16string &path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_file(const std::u16string &path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string join(const std::u16string &folder, std::u16string_view name) {
  // Adds a backslash only when the folder lacks a trailing one: "C:\" and "x" give "C:\x"; "C:\a"
  // and "x" give "C:\a\x".
  return (!folder.empty() && folder.back() == u'\\' ? folder : folder + u"\\") + std::u16string(name);
}

std::u16string full_path(const FileDialog &d, std::u16string_view name) {
  std::u16string path;
  // "D:x", "D:\x" and "\\server\share" are kept as typed; a leading single '\' takes the current
  // folder's drive, so "\b" with folder "C:\a" gives "C:\b". Anything else is joined to the
  // current folder.
  if (name.size() >= 2 && ((name[1] == u':') || (name[0] == u'\\' && name[1] == u'\\'))) path = name;
  else if (!name.empty() && name[0] == u'\\') path = d.folder.substr(0, 2) + std::u16string(name);
  else path = join(d.folder, name);
  WCHAR full[MAX_PATH];
  // Resolves "." and "..": folder "C:\a" with "..\b" gives "C:\b". The call returns the length
  // without its NUL, or the size it needs when the buffer is too small.
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  // On failure (0) or a result that would not fit (n >= MAX_PATH), the unresolved path is
  // returned.
  return n > 0 && n < MAX_PATH ? std::u16string(full, n) : path;
}

void fill_lists(FileDialog &d) {
  HWND dlg = d.window;
  // Each list is filled only if the dialog has that control; a missing one is passed over.
  if (HWND folders = GetDlgItem(dlg, lst2)) {
    // Redraw is off while the list is emptied and refilled, so it repaints once at the end.
    SendMessageW(folders, WM_SETREDRAW, FALSE, 0);
    SendMessageW(folders, LB_RESETCONTENT, 0, 0);
    const std::vector<std::u16string> parts = parts_of(d.folder);
    // The folder list holds the path's parts first, with the root in lower case, then the
    // subfolders; folder_of_entry and draw_list_entry depend on this order.
    for (size_t i = 0; i < parts.size(); ++i) add_string(folders, LB_ADDSTRING, i == 0 ? lower(parts[i]) : parts[i]);
    for (const std::u16string &name : list_folder(d.folder, true)) add_string(folders, LB_ADDSTRING, name);
    // Selects the current folder, the last of its path's parts.
    SendMessageW(folders, LB_SETCURSEL, parts.size() - 1, 0);
    SendMessageW(folders, WM_SETREDRAW, TRUE, 0);
  }
  if (HWND files = GetDlgItem(dlg, lst1)) {
    SendMessageW(files, WM_SETREDRAW, FALSE, 0);
    SendMessageW(files, LB_RESETCONTENT, 0, 0);
    for (const std::u16string &name : list_folder(d.folder, false))
      if (matches(name, d.pattern)) add_string(files, LB_ADDSTRING, name);
    SendMessageW(files, WM_SETREDRAW, TRUE, 0);
  }
  // The folder's text in stc1 is shown in lower case, like the root entry.
  SetDlgItemTextW(dlg, stc1, lower(d.folder).c_str());
  if (HWND drives = GetDlgItem(dlg, cmb2)) {
    SendMessageW(drives, CB_RESETCONTENT, 0, 0);
    // Each letter's root is probed with is_folder; only drives that answer are added, as "c:".
    for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
      const std::u16string root{letter, u':', u'\\'};
      if (!is_folder(root)) continue;
      const auto at = SendMessageW(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(root.substr(0, 2).c_str()));
      // The current folder's drive is selected, compared without regard to case.
      if (upper_text(root.substr(0, 2)) == upper_text(d.folder.substr(0, 2))) SendMessageW(drives, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
  }
}

// Entries 0 to parts.size() - 1 are built back from the path: index 1 of "C:\a\b" gives "C:\a".
// Later entries are subfolders read back from the list.
std::u16string folder_of_entry(const FileDialog &d, int index) {
  const std::vector<std::u16string> parts = parts_of(d.folder);
  // A negative index, such as LB_ERR when nothing is selected, gives an empty path.
  if (index < 0) return {};
  if (index < static_cast<int>(parts.size())) {
    std::u16string path = parts[0];
    for (int i = 1; i <= index; ++i) path = join(path, parts[static_cast<size_t>(i)]);
    return path;
  }
  // A subfolder of the current folder, listed after it.
  HWND folders = GetDlgItem(d.window, lst2);
  WCHAR text[MAX_PATH] = {};
  // Text too long for the buffer, or an index the list does not have, gives an empty path.
  if (SendMessageW(folders, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0) >= MAX_PATH ||
      SendMessageW(folders, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)) == LB_ERR)
    return {};
  return join(d.folder, text);
}

void draw_list_entry(const FileDialog &d, const DRAWITEMSTRUCT &item) {
  // An itemID of -1 comes for an empty list, where there is no entry to draw.
  if (item.itemID == static_cast<UINT>(-1)) return;
  WCHAR text[MAX_PATH] = {};
  // Text is read only when it fits with its NUL; otherwise the row is drawn blank.
  if (SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0) < MAX_PATH)
    SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  fill(item.hDC, item.rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  RECT r = item.rcItem;
  // With folder "C:\a\b" (current 2), entries 0, 1 and 2 get 0, 1 and 2 levels, and every
  // subfolder after them gets 3.
  if (item.CtlID == lst2) {
    // Folders down to the current one step in; its subfolders one more.
    const int current = static_cast<int>(parts_of(d.folder).size()) - 1;
    const int depth = static_cast<int>(item.itemID) <= current ? static_cast<int>(item.itemID) : current + 1;
    r.left += 2 + depth * kFolderIndent;
  } else {
    r.left += 2;
  }
  draw_text(item.hDC, text, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
            GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // The focus rectangle is drawn last so it lies over the fill and the text.
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

}  // namespace melvwin

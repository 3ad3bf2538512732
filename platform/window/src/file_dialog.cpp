// GetOpenFileNameW and GetSaveFileNameW in the old form: the dialog from
// the caller's template or the layer's own, its hook, and what OK does with
// the name typed (plat/commdlg.h).
#include <algorithm>

#include "dialog_template.hpp"
#include "file_dialog.hpp"
#include "plat/files.h"
#include "plat/resource.h"
#include "plat/shell.h"

namespace melvwin {

namespace {

// Implements GetOpenFileNameW and GetSaveFileNameW as a modal dialog. run checks the caller's
// OPENFILENAMEW, picks a template and builds the dialog with a FileDialog from its own frame.
// file_dialog_proc stores that FileDialog as a window property, fills the type list and starting
// folder, lets an enabled hook see messages first, and routes list, combo and OK commands. on_ok
// decides whether the typed text is a pattern, a folder, several names or one file; acceptable
// applies the flag checks and finish writes the path and offsets into the caller's record. Errors
// land in a per-thread value read by CommDlgExtendedError.
constexpr const char16_t *kStateProperty = u"melv.filedialog";

// Per-thread result of the last run; reset at the start of each call.
thread_local DWORD last_error = 0;

FileDialog *dialog_of(HWND hwnd) { return static_cast<FileDialog *>(GetPropW(hwnd, kStateProperty)); }

std::u16string field_text(HWND dlg, int id) {
  // Longer entries are cut to the 1025-unit buffer; spaces are then trimmed at both ends.
  WCHAR text[1025] = {};
  GetDlgItemTextW(dlg, id, text, 1025);
  std::u16string out = text;
  while (!out.empty() && out.back() == u' ') out.pop_back();
  while (!out.empty() && out.front() == u' ') out.erase(out.begin());
  return out;
}

void show_pattern(FileDialog &d) {
  SetDlgItemTextW(d.window, edt1, d.pattern.c_str());
  // The pattern goes into the name field and fill_lists refreshes the lists for the current folder
  // and pattern.
  fill_lists(d);
}

void move_to(FileDialog &d, const std::u16string &folder) {
  d.folder = folder;
  show_pattern(d);
}

// The text the caller's record starts with, as a folder and a name.
void initial_place(FileDialog &d) {
  const OPENFILENAMEW &ofn = *d.ofn;
  const std::u16string file = ofn.lpstrFile != nullptr ? std::u16string(ofn.lpstrFile) : u"";
  const size_t slash = file.rfind(u'\\');
  std::u16string folder = text_of(ofn.lpstrInitialDir);
  if (!is_folder(folder) && slash != std::u16string::npos) folder = file.substr(0, slash == 2 ? 3 : slash);
  if (!is_folder(folder)) {
    WCHAR documents[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents);
    folder = documents;
  }
  if (!is_folder(folder)) folder = u"C:\\";
  d.folder = full_path(FileDialog{nullptr, false, nullptr, u"C:\\", u"", {}, 0}, folder);
  const std::u16string name = slash == std::u16string::npos ? file : file.substr(slash + 1);
  // A name with wildcards becomes the pattern instead of a typed name.
  if (name.find_first_of(u"*?") != std::u16string::npos) d.pattern = name;
  show_pattern(d);
  // Set after show_pattern, which puts the pattern in edt1, so a plain name replaces it.
  if (!name.empty() && name.find_first_of(u"*?") == std::u16string::npos) SetDlgItemTextW(d.window, edt1, name.c_str());
}

void fill_types(FileDialog &d) {
  HWND types = GetDlgItem(d.window, cmb1);
  for (const auto &f : d.filters)
    if (types != nullptr) SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
  const OPENFILENAMEW &ofn = *d.ofn;
  // nFilterIndex is 1-based; 0 or an out-of-range index picks the first filter.
  size_t chosen = ofn.nFilterIndex > 0 ? ofn.nFilterIndex - 1 : 0;
  if (chosen >= d.filters.size()) chosen = 0;
  // With index 0 and a custom filter, the pattern is the second string of the custom pair, just
  // past the first string's terminating zero.
  if (ofn.nFilterIndex == 0 && ofn.lpstrCustomFilter != nullptr && ofn.lpstrCustomFilter[0] != 0) {
    const std::u16string custom = ofn.lpstrCustomFilter;
    d.pattern = ofn.lpstrCustomFilter + custom.size() + 1;
  } else if (!d.filters.empty()) {
    d.pattern = d.filters[chosen].second;
    if (types != nullptr) SendMessageW(types, CB_SETCURSEL, chosen, 0);
  }
  // With no filter at all, every file is listed.
  if (d.pattern.empty()) d.pattern = u"*.*";
}

// Ends the dialog with a result in the caller's record; false when it does
// not fit (the dialog then ends failed).
void finish(FileDialog &d, const std::u16string &result, size_t name_at) {
  OPENFILENAMEW &ofn = *d.ofn;
  // Example: a 300-unit result with nMaxFile 260 writes 301 into the first unit, capped at 0xFFFF,
  // sets FNERR_BUFFERTOOSMALL and ends with IDABORT, which run turns into failure.
  if (result.size() + 1 > ofn.nMaxFile) {
    if (ofn.nMaxFile >= 1) ofn.lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(result.size() + 1, 0xFFFF));
    d.error = FNERR_BUFFERTOOSMALL;
    EndDialog(d.window, IDABORT);
    return;
  }
  std::copy(result.begin(), result.end(), ofn.lpstrFile);
  ofn.lpstrFile[result.size()] = 0;
  ofn.nFileOffset = static_cast<WORD>(name_at);
  const std::u16string name = result.substr(name_at);
  const size_t dot = name.rfind(u'.');
  // nFileExtension points past the name's last dot, is 0 when the name ends in a dot, and points
  // at the terminating zero when there is no dot. Example: C:\a\b.txt with name_at 5 gives 7.
  ofn.nFileExtension = static_cast<WORD>(dot == std::u16string::npos ? result.size()
                                         : dot + 1 == name.size() ? 0 : name_at + dot + 1);
  if (ofn.lpstrFileTitle != nullptr && ofn.nMaxFileTitle > 0) copy_text(name, ofn.lpstrFileTitle, static_cast<int>(ofn.nMaxFileTitle));
  const auto type = SendDlgItemMessageW(d.window, cmb1, CB_GETCURSEL, 0, 0);
  // The chosen type is written back as a 1-based index.
  if (type != CB_ERR) ofn.nFilterIndex = static_cast<DWORD>(type) + 1;
  EndDialog(d.window, IDOK);
}

bool confirm(const FileDialog &d, const std::u16string &text, UINT style) {
  const std::u16string caption = d.save ? u"Save As" : u"Open";
  const int answer = MessageBoxW(d.window, text.c_str(), caption.c_str(), style);
  // Yes in MB_YESNO boxes and OK in others both count as agreement.
  return answer == IDYES || answer == IDOK;
}

// The checks the flags ask for before a name is taken; false keeps the
// dialog open.
bool acceptable(const FileDialog &d, const std::u16string &path) {
  const DWORD flags = d.ofn->Flags;
  const size_t slash = path.rfind(u'\\');
  const std::u16string folder = path.substr(0, slash == 2 ? 3 : slash);
  // Saving always needs the folder to exist; opening needs it only with OFN_PATHMUSTEXIST.
  if ((flags & OFN_PATHMUSTEXIST || d.save) && !is_folder(folder)) {
    MessageBoxW(d.window, (path + u"\nThe path does not exist.").c_str(), d.save ? u"Save As" : u"Open", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const bool exists = is_file(path);
  if ((flags & OFN_FILEMUSTEXIST) && !exists) {
    MessageBoxW(d.window, (path + u"\nFile not found.").c_str(), u"Open", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The overwrite prompt is only for saves over existing files; the create prompt applies to
  // either dialog when the file is missing.
  if (d.save && (flags & OFN_OVERWRITEPROMPT) && exists &&
      !confirm(d, path + u" already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION))
    return false;
  if ((flags & OFN_CREATEPROMPT) && !exists &&
      !confirm(d, path + u"\nThis file does not exist.\nCreate the file?", MB_YESNO | MB_ICONQUESTION))
    return false;
  return true;
}

// Several names separated by blanks: "folder name1 name2".
void finish_several(FileDialog &d, const std::u16string &names) {
  std::u16string result = d.folder, name;
  // Running to names.size() inclusive flushes the last name; runs of blanks yield empty names,
  // which are skipped.
  for (size_t i = 0; i <= names.size(); ++i) {
    if (i < names.size() && names[i] != u' ') {
      name.push_back(names[i]);
      continue;
    }
    if (name.empty()) continue;
    // Any name failing the checks keeps the dialog open and nothing is returned.
    if (!acceptable(d, join(d.folder, name))) return;
    result += u" " + name;
    name.clear();
  }
  // The result is folder, blank, names; the name offset points at the first name, just past the
  // folder and its blank.
  finish(d, result, d.folder.size() + 1);
}

void on_ok(FileDialog &d) {
  HWND dlg = d.window;
  // OK while the folder list has focus enters the selected folder instead of taking a name.
  if (GetFocus() == GetDlgItem(dlg, lst2) && GetFocus() != nullptr) {
    const auto index = static_cast<int>(SendDlgItemMessageW(dlg, lst2, LB_GETCURSEL, 0, 0));
    const std::u16string folder = folder_of_entry(d, index);
    if (is_folder(folder)) move_to(d, folder);
    return;
  }
  const std::u16string name = field_text(dlg, edt1);
  if (name.empty()) return;
  if (name.find_first_of(u"*?") != std::u16string::npos) {
    // A pattern, with the folder it names, if any.
    const size_t slash = name.rfind(u'\\');
    if (slash != std::u16string::npos) {
      // slash == 0 keeps the single backslash as the folder part.
      const std::u16string folder = full_path(d, name.substr(0, slash == 0 ? 1 : slash));
      if (!is_folder(folder)) {
        MessageBoxW(dlg, (name + u"\nThe path does not exist.").c_str(), d.save ? u"Save As" : u"Open", MB_OK | MB_ICONEXCLAMATION);
        return;
      }
      d.folder = folder;
    }
    // The folder changes only if it exists; the text after the last backslash then becomes the
    // pattern.
    d.pattern = name.substr(slash == std::u16string::npos ? 0 : slash + 1);
    show_pattern(d);
    return;
  }
  // Blanks separate names only with OFN_ALLOWMULTISELECT and no backslash in the text.
  if ((d.ofn->Flags & OFN_ALLOWMULTISELECT) && name.find(u' ') != std::u16string::npos &&
      name.find(u'\\') == std::u16string::npos) {
    finish_several(d, name);
    return;
  }
  std::u16string path = full_path(d, name);
  // A typed folder is entered rather than returned.
  if (is_folder(path)) {
    move_to(d, path);
    return;
  }
  const size_t slash = path.rfind(u'\\');
  // Searching for a dot from the last backslash checks only the file name: C:\my.dir\report with
  // default extension txt becomes C:\my.dir\report.txt.
  if (d.ofn->lpstrDefExt != nullptr && *d.ofn->lpstrDefExt != 0 && path.find(u'.', slash) == std::u16string::npos)
    path += u"." + text_of(d.ofn->lpstrDefExt);
  // The name offset is just after the last backslash, found before the extension was added.
  if (acceptable(d, path)) finish(d, path, slash + 1);
}

INT_PTR CALLBACK file_dialog_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    // lp is the FileDialog from run; storing it as a property lets later messages find it.
    auto *d = reinterpret_cast<FileDialog *>(lp);
    SetPropW(hwnd, kStateProperty, d);
    d->window = hwnd;
    if (d->ofn->lpstrTitle != nullptr) SetWindowTextW(hwnd, d->ofn->lpstrTitle);
    if (HWND read_only = GetDlgItem(hwnd, chx1)) {
      if (d->ofn->Flags & OFN_HIDEREADONLY) ShowWindow(read_only, SW_HIDE);
      CheckDlgButton(hwnd, chx1, (d->ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
    }
    if (!(d->ofn->Flags & OFN_SHOWHELP))
      if (HWND help = GetDlgItem(hwnd, pshHelp)) ShowWindow(help, SW_HIDE);
    fill_types(*d);
    initial_place(*d);
    if (d->ofn->Flags & OFN_ENABLEHOOK)
      return static_cast<INT_PTR>(d->ofn->lpfnHook(hwnd, msg, wp, reinterpret_cast<LPARAM>(d->ofn)));
    return TRUE;
  }
  FileDialog *d = dialog_of(hwnd);
  if (d == nullptr) return FALSE;
  if (d->ofn->Flags & OFN_ENABLEHOOK) {
    const UINT_PTR taken = d->ofn->lpfnHook(hwnd, msg, wp, lp);
    // A nonzero hook result, or a hook that destroyed the dialog, ends handling here.
    if (taken != 0 || !IsWindow(hwnd)) return static_cast<INT_PTR>(taken);
  }
  switch (msg) {
    case WM_COMMAND: {
      const WORD id = LOWORD(wp), code = HIWORD(wp);
      if (id == IDOK) on_ok(*d);
      else if (id == IDCANCEL) EndDialog(hwnd, IDCANCEL);
      else if (id == lst1 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        const auto index = SendDlgItemMessageW(hwnd, lst1, LB_GETCURSEL, 0, 0);
        WCHAR name[MAX_PATH] = {};
        // Entries of MAX_PATH units or more are ignored so the buffer cannot overflow; a
        // double-click also tries to accept the name.
        if (index != LB_ERR && SendDlgItemMessageW(hwnd, lst1, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0) < MAX_PATH) {
          SendDlgItemMessageW(hwnd, lst1, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name));
          SetDlgItemTextW(hwnd, edt1, name);
          if (code == LBN_DBLCLK) on_ok(*d);
        }
      } else if (id == lst2 && code == LBN_DBLCLK) {
        const std::u16string folder =
            folder_of_entry(*d, static_cast<int>(SendDlgItemMessageW(hwnd, lst2, LB_GETCURSEL, 0, 0)));
        if (is_folder(folder)) move_to(*d, folder);
      } else if (id == cmb1 && code == CBN_SELCHANGE) {
        const auto index = SendDlgItemMessageW(hwnd, cmb1, CB_GETCURSEL, 0, 0);
        if (index >= 0 && static_cast<size_t>(index) < d->filters.size()) {
          d->pattern = d->filters[static_cast<size_t>(index)].second;
          show_pattern(*d);
        }
      } else if (id == cmb2 && code == CBN_SELCHANGE) {
        WCHAR drive[8] = {};
        const auto index = SendDlgItemMessageW(hwnd, cmb2, CB_GETCURSEL, 0, 0);
        // Only the first two characters of the entry are used, uppercased and followed by a
        // backslash, to form the drive root.
        if (index != CB_ERR && SendDlgItemMessageW(hwnd, cmb2, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) < 8) {
          SendDlgItemMessageW(hwnd, cmb2, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(drive));
          const std::u16string root = upper_text(std::u16string(drive).substr(0, 2)) + u"\\";
          if (is_folder(root)) move_to(*d, root);
        }
      }
      // Every WM_COMMAND is reported as handled.
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lp);
      // Only the two lists are drawn here; other owner-drawn items are left unhandled.
      if (item == nullptr || (item->CtlID != lst1 && item->CtlID != lst2)) return FALSE;
      draw_list_entry(*d, *item);
      return TRUE;
    }
    case WM_DESTROY: RemovePropW(hwnd, kStateProperty); return FALSE;
    default: return FALSE;
  }
}

// The layer's own template of the old form, for callers without one.
std::vector<BYTE> default_template(bool save) {
  // Positions are in dialog units; the control IDs are the ones file_dialog_proc and on_ok look
  // up, and -1 marks a label nothing refers to.
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_CONTEXTHELP;
  t.cx = 264;
  t.cy = 134;
  t.has_font = true;
  t.point_size = 8;
  t.face = u"MS Shell Dlg";
  t.title = template_text(save ? u"Save As" : u"Open");
  const auto item = [&](const char16_t *cls, const char16_t *text, DWORD style, short x, short y, short cx, short cy,
                        int id) {
    ItemTemplate i;
    i.class_name = template_text(cls);
    i.title = template_text(text);
    i.style = WS_CHILD | WS_VISIBLE | style;
    i.x = x, i.y = y, i.cx = cx, i.cy = cy;
    i.id = static_cast<DWORD>(id);
    t.items.push_back(i);
  };
  item(u"STATIC", u"File &name:", SS_LEFT, 6, 6, 90, 9, stc3);
  item(u"EDIT", u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 16, 90, 12, edt1);
  item(u"LISTBOX", u"", LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 32, 90, 68, lst1);
  item(u"STATIC", u"&Folders:", SS_LEFT, 110, 6, 92, 9, -1);
  item(u"STATIC", u"", SS_LEFT | SS_NOPREFIX, 110, 16, 92, 9, stc1);
  item(u"LISTBOX", u"", LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 110,
       32, 92, 68, lst2);
  item(u"STATIC", u"List files of &type:", SS_LEFT, 6, 104, 90, 9, stc2);
  item(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 6, 114, 90, 60, cmb1);
  item(u"STATIC", u"Dri&ves:", SS_LEFT, 110, 104, 92, 9, stc4);
  item(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 110, 114, 92, 60, cmb2);
  item(u"BUTTON", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 208, 6, 50, 14, IDOK);
  item(u"BUTTON", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 208, 24, 50, 14, IDCANCEL);
  item(u"BUTTON", u"&Help", BS_PUSHBUTTON | WS_TABSTOP, 208, 46, 50, 14, pshHelp);
  item(u"BUTTON", u"&Read only", BS_AUTOCHECKBOX | WS_TABSTOP, 208, 68, 50, 12, chx1);
  return write_dialog_template(t);
}

BOOL run(LPOPENFILENAMEW ofn, bool save) {
  last_error = 0;
  // Both the full and the 400-version structure sizes are accepted.
  if (ofn == nullptr || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
    last_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  const DWORD flags = ofn->Flags;
  if ((flags & OFN_ENABLEHOOK) && ofn->lpfnHook == nullptr) {
    last_error = CDERR_NOHOOK;
    return FALSE;
  }
  // Explorer-style requests that also ask for a hook or template are refused.
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0 ||
      ((flags & OFN_EXPLORER) && (flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)))) {
    last_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  std::vector<BYTE> own;
  const BYTE *data = nullptr;
  size_t size = 0;
  HINSTANCE instance = nullptr;
  if (flags & OFN_ENABLETEMPLATEHANDLE) {
    // With a template handle, hInstance holds the template data itself; its size is unknown, so 64
    // KiB is given as the bound.
    data = reinterpret_cast<const BYTE *>(ofn->hInstance);
    size = 64 * 1024;
  } else if (flags & OFN_ENABLETEMPLATE) {
    instance = ofn->hInstance;
    if (!dialog_resource(instance, ofn->lpTemplateName, &data, &size)) {
      last_error = CDERR_FINDRESFAILURE;
      return FALSE;
    }
  } else {
    own = default_template(save);
    data = own.data();
    size = own.size();
  }
  if (data == nullptr) {
    last_error = CDERR_NOTEMPLATE;
    return FALSE;
  }
  // d lives in this frame while run_modal runs, which is when the dialog's property points to it.
  FileDialog d;
  d.ofn = ofn;
  d.save = save;
  d.filters = read_filters(ofn->lpstrFilter);
  HWND dlg = build_dialog(instance, data, size, ofn->hwndOwner, file_dialog_proc, reinterpret_cast<LPARAM>(&d), false);
  if (dlg == nullptr) {
    last_error = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  const INT_PTR result = run_modal(dlg, ofn->hwndOwner);
  last_error = d.error;
  // Only an OK ending with no recorded error succeeds; CommDlgExtendedError then reports d.error,
  // which stays 0 for a cancel.
  return result == IDOK && d.error == 0 ? TRUE : FALSE;
}

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn) { return run(lpofn, false); }
PLATAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn) { return run(lpofn, true); }
PLATAPI DWORD WINAPI CommDlgExtendedError(void) { return last_error; }

}  // extern "C"

// The old-form open and save dialogs inside the window layer: their state,
// and the lists of folders, files, types and drives (file_dialog_lists.cpp)
// that the dialog (file_dialog.cpp) keeps up to date.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "controls_common.hpp"
#include "plat/commdlg.h"

namespace melvwin {

struct FileDialog {
  OPENFILENAMEW *ofn = nullptr;
  bool save = false;
  HWND window = nullptr;
  std::u16string folder;   // "C:\Users\user" (a root keeps its '\')
  std::u16string pattern;  // "*.txt;*.log"
  std::vector<std::pair<std::u16string, std::u16string>> filters;  // description, pattern
  DWORD error = 0;  // CommDlgExtendedError's when the dialog ends
};

// The filter pairs of a double-NUL-ended list.
std::vector<std::pair<std::u16string, std::u16string>> read_filters(LPCWSTR list);
// Whether a name matches one of the ';'-separated patterns ('*', '?',
// without regard to case).
bool matches(std::u16string_view name, std::u16string_view patterns);
bool is_folder(const std::u16string &path);
bool is_file(const std::u16string &path);
// "C:\a\b" and "name" -> "C:\a\b\name" (a root gives "C:\name").
std::u16string join(const std::u16string &folder, std::u16string_view name);
// A typed name as a full path: as it is with a drive or '\\', on the
// current drive with '\', else in the current folder; "." and ".." taken.
std::u16string full_path(const FileDialog &d, std::u16string_view name);

// Fills the folder list, the file list, the current folder's text and the
// drives for the current folder and pattern.
void fill_lists(FileDialog &d);
// The folder the folder list's entries 0 to `index` name.
std::u16string folder_of_entry(const FileDialog &d, int index);
// Draws an entry of an owner-drawn folder or file list.
void draw_list_entry(const FileDialog &d, const DRAWITEMSTRUCT &item);

}  // namespace melvwin

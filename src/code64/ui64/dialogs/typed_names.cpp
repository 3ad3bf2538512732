// Typed names of the file dialogs: completion, full paths, extensions.
#include "ui64/dialogs/typed_names.hpp"

#include "ui64/dialogs/file_names.hpp"

namespace {

constexpr size_t kNone = std::u16string_view::npos;

}  // namespace

bool UiNameHasWildcard(std::u16string_view name) { return name.find_first_of(u"*?") != kNone; }

// Adds "." and the extension only when no dot follows the last backslash. With "nst", "a\b"
// becomes "a\b.nst" and "a.b\c" becomes "a.b\c.nst", while "x.txt" stays as it is.
std::u16string UiCompleteFileName(std::u16string_view name, std::u16string_view extension) {
  std::u16string completed(name);
  const size_t mark = name.find_last_of(u".\\");
  if (mark == kNone || name[mark] == u'\\') completed.append(u".").append(extension);
  return completed;
}

// Keeps everything up to and including the last dot. A name with no dot, or whose last dot is its
// first character, gets "." appended to the whole name. With "nst", "a.b" becomes "a.nst" and
// ".cfg" becomes ".cfg.nst".
std::u16string UiReplaceFileExtension(std::u16string_view name, std::u16string_view extension) {
  const size_t dot = name.rfind(u'.');
  std::u16string replaced(dot != kNone && dot > 0 ? name.substr(0, dot + 1) : name);
  if (dot == kNone || dot == 0) replaced.push_back(u'.');
  return replaced.append(extension);
}

// entries[0] is taken as it is, and each later entry up to selected is followed by a backslash.
// For example, {"C:\", "a", "b"} with 2 gives "C:\a\b\"; a selected of 0 or below gives entries[0]
// alone.
std::u16string UiFolderListPath(const std::vector<std::u16string> &entries, int selected) {
  if (entries.empty()) return {};
  std::u16string folder = entries[0];
  for (int i = 1; i <= selected && static_cast<size_t>(i) < entries.size(); ++i)
    folder.append(entries[i]).append(u"\\");
  return folder;
}

// The path is cleared first, so any failure leaves it empty. Drive-letter and UNC names are taken
// whole; other names are joined to the folder. The last length check catches growth from the join
// and the added extension.
bool UiTypedNameFullPath(std::u16string_view root, std::u16string_view folder, std::u16string_view name,
                         std::u16string_view extension, std::u16string *path) {
  path->clear();
  // Checked before anything is joined, so no text grows past the bound.
  if (name.size() > kUiLongestFilePath || folder.size() > kUiLongestFilePath) return false;
  std::u16string full;
  if ((name.size() > 1 && name[1] == u':') || name.starts_with(u"\\\\")) {
    full = name;
  } else if (!name.empty() && name[0] == u'\\') {
    // The common dialog takes such a name on the current drive.
    full = root.substr(0, root.size() >= 2 && root[1] == u':' ? 2 : 0);
    full += name;
  } else {
    full.assign(folder);
    if (!full.empty() && full.back() != u'\\') full.push_back(u'\\');
    full += name;
  }
  full = UiCompleteFileName(full, extension);
  if (full.size() > kUiLongestFilePath) return false;
  *path = std::move(full);
  return true;
}

// True for an empty name, one whose last dot or backslash is its first character, one that ends
// its last part with a backslash, and one whose last dot follows a backslash. "a\", ".x" and
// "a\.x" are refused, while "a.x" and "abc" are not.
bool UiIsRefusedButtonName(std::u16string_view name) {
  if (name.empty()) return true;
  const size_t mark = name.find_last_of(u".\\");
  if (mark == kNone) return false;
  return mark == 0 || name[mark] == u'\\' || name[mark - 1] == u'\\';
}

// Splits at each space and drops the empty pieces, so "a  b " gives {"a", "b"}. The loop ends once
// start passes the end.
std::vector<std::u16string> UiSplitSeveralNames(std::u16string_view names) {
  std::vector<std::u16string> list;
  size_t start = 0;
  while (start <= names.size()) {
    size_t blank = names.find(u' ', start);
    if (blank == kNone) blank = names.size();
    if (blank > start) list.emplace_back(names.substr(start, blank - start));
    start = blank + 1;
  }
  return list;
}

// Drops the "*." in front, so "*.nst" gives "nst" and "*.*" gives "*"; a page without a pattern
// gives an empty view.
std::u16string_view UiPageExtension(const PageDescriptor *page) {
  const char16_t *pattern = UiGetFileDialogFilter(page);
  if (!pattern) return {};
  return std::u16string_view(pattern).substr(2);
}

bool UiNameMatchesPage(const PageDescriptor *page, std::u16string_view name) {
  // Names shorter than four characters are padded with zeros. They cannot match a three-letter
  // extension, but a "*.*" page still takes them.
  char16_t lastFour[5] = {};
  const std::u16string_view tail = name.substr(name.size() >= 4 ? name.size() - 4 : 0);
  tail.copy(lastFour, 4);
  return UiMatchFileExtension(page, lastFour) != 0;
}

std::u16string UiFolderOfPath(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  if (slash == kNone) return {};
  // A path without a backslash gives an empty folder. A backslash at index 2 is kept, so "C:\x"
  // gives "C:\" while "C:\a\x" gives "C:\a".
  return std::u16string(path.substr(0, slash == 2 ? 3 : slash));
}

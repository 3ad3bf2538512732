// File-dialog patterns, extension match and the existence test of a file.
#include "ui64/dialogs/file_names.hpp"

#include "core/dialog_ids.hpp"
#include "core/dialog_types.hpp"
#include "plat/files.h"

namespace {

// One row per page kind: a page whose kind has the bit set takes the row's pattern.
struct KindPattern {
  uint16_t kindBit;
  const char16_t *pattern;
};

// In the order the kinds are tested: the colour-profile bit rides on the
// picture dialog's, so it comes first.
constexpr KindPattern kPatterns[] = {
    {0x4000, u"*.*"},   {0x100, u"*.nst"},  {0x200, u"*.nst"}, {0x400, u"*.bmp"},
    {0x800, u"*.npo"},  {0x1000, u"*.npo"}, {0x2000, u"*.nst"},
};

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

}  // namespace

const char16_t *UiGetFileDialogFilter(const PageDescriptor *page) {
  if (!page) return nullptr;
  // The first row whose bit is set in the page's kind wins, so kind 0x4100 gives "*.*". Only when
  // no bit is set do the two page ids decide.
  for (const KindPattern &entry : kPatterns)
    if (page->kind & entry.kindBit) return entry.pattern;
  if (page->id == PageId::MVX_IDD_DIALOG_STAMP_IMAGE) return u"*.bmp";
  if (page->id == PageId::MVX_IDD_DIALOG_OVERLAY) return u"*.npo";
  return nullptr;
}

int UiMatchFileExtension(const PageDescriptor *page, const char16_t *lastFour) {
  const char16_t *pattern = UiGetFileDialogFilter(page);
  if (!pattern) return 0;
  // A third character of '*' means the pattern "*.*", which takes any name, even one without an
  // extension.
  if (pattern[2] == u'*') return 1;
  if (!lastFour || lastFour[0] != u'.') return 0;
  for (int i = 0; i < 3; ++i) {
    const char16_t wanted = pattern[2 + i];
    const char16_t have = lastFour[1 + i];
    // Each letter is tested on its own, as written or in upper case. ".nst", ".NST" and ".Nst" all
    // pass for "*.nst".
    if (have != wanted && have != UpperAscii(wanted)) return 0;
  }
  return 1;
}

int UiFileExists(const char16_t *path) {
  if (!path || !*path) return 0;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  // A file that exists but won't open for reading gives 0. Sharing read and write still lets a
  // file that another process has open count.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

// Names typed into the file dialogs, over any folder list, name and page
// kind: the completion, the full path built from the folder list's
// entries, the extension match and replacement and the split of several
// names. Every full path is at most the dialogs' bound or refused (and then
// empty), a completed name keeps what was typed, a replaced extension is
// the page's, and several names carry no blank.
//
// Input: byte 0 the selected folder entry, byte 1 the page kind; then
// UTF-16 characters (two bytes each) in pieces separated by U+0001: the
// folder list's entries, the last piece the typed name.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/dialog_types.hpp"
#include "ui64/dialogs/typed_names.hpp"

namespace {

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "file dialog names: %s\n", what);
  std::abort();
}

constexpr uint16_t kKinds[] = {0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4400, 0x8000};

void CheckPath(const PageDescriptor &page, const std::u16string &root, const std::u16string &folder,
               const std::u16string &name) {
  const std::u16string extension(UiPageExtension(&page));
  std::u16string path = u"x";
  if (UiTypedNameFullPath(root, folder, name, extension, &path)) {
    if (path.size() > kUiLongestFilePath) Fail("a path past the bound was taken");
    if (path.find(name) == std::u16string::npos) Fail("the path lost the typed name");
  } else if (!path.empty()) {
    Fail("a refused path was handed on");
  }
  const std::u16string completed = UiCompleteFileName(name, extension);
  if (completed.compare(0, name.size(), name) != 0) Fail("completion changed the typed name");
  if (!extension.empty()) {
    const std::u16string replaced = UiReplaceFileExtension(name, extension);
    if (replaced.size() < extension.size() + 1 ||
        replaced.compare(replaced.size() - extension.size() - 1, std::u16string::npos, u"." + extension) != 0)
      Fail("the replaced extension is not the page's");
    if (extension != u"*" && !UiNameMatchesPage(&page, replaced)) Fail("a replaced name does not match");
  }
  UiNameMatchesPage(&page, name);
  UiIsRefusedButtonName(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const int selected = data[0] % 12;
  PageDescriptor page{};
  page.id = 4001;
  page.kind = kKinds[data[1] % (sizeof kKinds / sizeof kKinds[0])];
  std::vector<std::u16string> pieces(1);
  for (size_t at = 2; at + 1 < size; at += 2) {
    const auto c = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
    if (c == 1) pieces.emplace_back();
    else if (c != 0) pieces.back().push_back(c);
  }
  const std::u16string name = pieces.back();
  pieces.pop_back();
  const std::u16string folder = UiFolderListPath(pieces, selected);
  CheckPath(page, pieces.empty() ? std::u16string() : pieces[0], folder, name);
  for (const std::u16string &one : UiSplitSeveralNames(name)) {
    if (one.empty() || one.find(u' ') != std::u16string::npos) Fail("a split name is empty or holds a blank");
    CheckPath(page, pieces.empty() ? std::u16string() : pieces[0], folder, one);
  }
  return 0;
}

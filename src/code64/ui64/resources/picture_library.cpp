// The picture library's name and loading, the library of each picture id,
// bitmaps and their packed resources, and icons of the language library.
#include "ui64/resources/picture_library.hpp"

#include "core/description/node_queries.hpp"
#include "core/driver_folder.hpp"
#include "core/file_names.hpp"
#include "core/string_resources.hpp"
#include "core/wide_text.hpp"
#include "plat/module.h"
#include "plat/resource.h"
#include "ui64/resources/picture_ranges.hpp"

namespace {

using melv::core::AppendText;
using melv::core::TextLength;

// The name rule's letters, counted from the end of the whole path.
constexpr size_t kShortestLibraryName = 8;

}  // namespace

bool UiGetPictureLibraryPath(SettingsContext *context, char16_t *buffer, int capacity) {
  // The buffer is emptied first, so every later false answer leaves an empty string.
  if (!buffer || capacity <= 0) return false;
  buffer[0] = 0;
  const char16_t *name = RulGetUiResDllName(context);
  const char16_t *folder = context ? CfgGetDriverDirectory(context) : nullptr;
  if (!name || !folder || !folder[0]) return false;
  // Only the file part counts: a shorter name would take its letters from
  // the folder and load some other library.
  if (TextLength(CfgFindFileName(name)) < kShortestLibraryName) return false;
  const auto room = static_cast<size_t>(capacity);
  // A path that does not fit is emptied.
  if (!AppendText(buffer, room, folder) || !AppendText(buffer, room, name)) {
    buffer[0] = 0;
    return false;
  }
  const size_t n = TextLength(buffer);
  // For the twelve characters "ABCDEFGH.DLL", n - 8, n - 6 and n - 5 are indices 4, 6 and 7,
  // giving "ABCDCFXX.DLL".
  buffer[n - 8] = u'C';
  buffer[n - 6] = u'X';
  buffer[n - 5] = u'X';
  return true;
}

HMODULE UiLoadPictureModule(SettingsContext *context) {
  if (!context) return nullptr;
  // Loaded once per context; a failed load is not remembered, so the next call tries again.
  if (context->pictureModule) return context->pictureModule;
  char16_t path[kPathBufferChars];
  if (UiGetPictureLibraryPath(context, path, kPathBufferChars)) context->pictureModule = LoadLibraryW(path);
  return context->pictureModule;
}

HMODULE UiPictureModuleFor(SettingsContext *context, uint32_t pictureId) {
  // The first matching range row decides: 8150 falls in 8101..8169 and goes to the language
  // library; 5000 is in no range and gives null.
  switch (UiPictureLibraryOf(pictureId)) {
    case kPictureLibrary: return UiLoadPictureModule(context);
    case kLanguageLibrary: return CfgLoadResourceLibrary(context);
    default: return nullptr;
  }
}

HBITMAP UiLoadPictureBitmap(SettingsContext *context, uint32_t pictureId) {
  HMODULE library = UiPictureModuleFor(context, pictureId);
  return library ? LoadBitmapW(library, MAKEINTRESOURCEW(pictureId)) : nullptr;
}

HBITMAP UiLoadNamedBitmap(SettingsContext *context, const char16_t *name) {
  HMODULE library = name ? UiLoadPictureModule(context) : nullptr;
  return library ? LoadBitmapW(library, name) : nullptr;
}

bool UiFindPictureResource(SettingsContext *context, uint32_t pictureId, PictureResource *out) {
  if (!out) return false;
  *out = PictureResource{};
  HMODULE library = UiPictureModuleFor(context, pictureId);
  HRSRC found = library ? FindResourceW(library, MAKEINTRESOURCEW(pictureId), RT_BITMAP) : nullptr;
  if (!found) return false;
  const auto *data = static_cast<const uint8_t *>(LockResource(LoadResource(library, found)));
  const DWORD size = SizeofResource(library, found);
  // The size must cover the info header before any of its fields are read.
  if (!data || size < sizeof(BITMAPINFOHEADER)) return false;
  const auto *info = reinterpret_cast<const BITMAPINFO *>(data);
  const BITMAPINFOHEADER &h = info->bmiHeader;
  // Only the plain 40-byte header is accepted; a negative height (rows top-down) passes, zero does
  // not.
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0) return false;
  uint32_t colours = 0;
  if (h.biBitCount <= 8) {
    // biClrUsed 0 means the full table, so 4 bits give 16 entries; above 8 bits no table is
    // counted.
    colours = h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount;
    if (colours > 256) return false;
  }
  // Counted in 64 bits so the sum cannot wrap; a 4-bit bitmap's bits start at 40 + 16 * 4 = 104.
  const uint64_t offset = sizeof(BITMAPINFOHEADER) + uint64_t{colours} * sizeof(RGBQUAD);
  // A colour table running past the end of the resource is refused.
  if (offset > size) return false;
  *out = {info, size, colours, data + offset, static_cast<uint32_t>(size - offset)};
  return true;
}

void UiDrawResourceIcon(SettingsContext *context, HDC dc, int x, int y, uint32_t iconId) {
  HMODULE library = dc ? CfgLoadResourceLibrary(context) : nullptr;
  // Icons come from the language resource library, not the picture library.
  HICON icon = library ? LoadIconW(library, MAKEINTRESOURCEW(iconId)) : nullptr;
  if (icon) DrawIcon(dc, x, y, icon);
}

void UiDrawResourceIconOnWindow(SettingsContext *context, HWND window, uint32_t iconId) {
  HDC dc = window ? GetDC(window) : nullptr;
  // GetDC and ReleaseDC are paired around one icon at the window's top left.
  if (!dc) return;
  UiDrawResourceIcon(context, dc, 0, 0, iconId);
  ReleaseDC(window, dc);
}

// .bmp files a user chooses (stamp images, overlay pictures) through
// melvui's loader. The input is the whole file, written into the state root
// (in memory under scripts/fuzz) and loaded by path.
//
// Checks: a bitmap is answered exactly when width and height are set, both
// within 1..16384; the bitmap has that size and its every pixel can be read.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plat/files.h"
#include "plat/gdi.h"
#include "plat/handles.h"
#include "ui64/resources/dib_file.hpp"

namespace {

constexpr const char16_t *kFile = u"C:\\fuzz\\picture.bmp";

void check(bool ok) {
  if (!ok) std::abort();
}

bool WriteInput(const uint8_t *data, size_t size) {
  CreateDirectoryW(u"C:\\fuzz", nullptr);
  HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(h);
  return ok && written == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20) || !WriteInput(data, size)) return 0;
  int32_t width = -1, height = -1;
  HBITMAP bitmap = UiLoadDibFile(kFile, &width, &height);
  if (!bitmap) {
    check(width == 0 && height == 0);
    return 0;
  }
  check(width >= 1 && width <= kDibFileMaxSide && height >= 1 && height <= kDibFileMaxSide);
  BITMAP facts{};
  check(GetObjectW(bitmap, sizeof facts, &facts) == sizeof facts);
  check(facts.bmWidth == width && facts.bmHeight == height);
  // Every row read back as 32-bit pixels.
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  check(GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) == height);
  DeleteObject(bitmap);
  return 0;
}

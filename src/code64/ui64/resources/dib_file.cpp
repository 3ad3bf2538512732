// The .bmp file loader of the UI: headers checked against the file, the
// colour table and pixels read in chunks, a display bitmap made of them.
#include "ui64/resources/dib_file.hpp"

#include <algorithm>
#include <cstring>

#include "plat/files.h"
#include "plat/handles.h"

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kChunk = 0x4000;

// What the headers say, once they were found sound for this file.
struct DibLayout {
  BITMAPINFOHEADER header;
  uint32_t tableBytes;   // colour entries or bit-field masks after the header
  uint32_t pixelOffset;  // from the start of the file
  uint32_t imageBytes;
};

uint32_t Read32(const uint8_t *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool SupportedFormat(const BITMAPINFOHEADER &h) {
  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24: return h.biCompression == BI_RGB;
    case 16:
    case 32: return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
    default: return false;
  }
}

// The layout of a file of fileSize bytes whose first 54 bytes are `head`;
// false for anything the loader refuses.
bool CheckLayout(const uint8_t *head, uint64_t fileSize, DibLayout &out) {
  std::memcpy(&out.header, head + kFileHeaderBytes, sizeof out.header);
  const BITMAPINFOHEADER &h = out.header;
  if (h.biSize != kInfoHeaderBytes || h.biPlanes != 1 || !SupportedFormat(h)) return false;
  // Top-down files (negative heights) are refused with the other sizes
  // outside the range: the loader keeps one row order.
  if (h.biWidth < 1 || h.biWidth > kDibFileMaxSide || h.biHeight < 1 || h.biHeight > kDibFileMaxSide) return false;
  uint64_t entries = 0;
  if (h.biBitCount <= 8) {
    const uint64_t full = uint64_t{1} << h.biBitCount;
    entries = h.biClrUsed ? h.biClrUsed : full;
    if (entries > full) return false;
  } else if (h.biCompression == BI_BITFIELDS) {
    entries = 3;
  }
  const uint64_t rowBytes = (static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  const uint64_t image = rowBytes * static_cast<uint64_t>(h.biHeight);
  const uint64_t tableEnd = kFileHeaderBytes + kInfoHeaderBytes + entries * 4;
  const uint64_t offset = Read32(head + 10);
  if (image > UINT32_MAX || offset < tableEnd || offset > fileSize || image > fileSize - offset) return false;
  out.tableBytes = static_cast<uint32_t>(entries * 4);
  out.pixelOffset = static_cast<uint32_t>(offset);
  out.imageBytes = static_cast<uint32_t>(image);
  out.header.biSizeImage = out.imageBytes;
  out.header.biClrUsed = h.biBitCount <= 8 ? static_cast<DWORD>(entries) : 0;
  return true;
}

// Reads and drops count bytes (the gap before the pixels).
bool SkipBytes(HANDLE file, uint32_t count) {
  uint8_t scratch[512];
  while (count > 0) {
    const DWORD want = std::min<uint32_t>(count, sizeof scratch);
    DWORD got = 0;
    if (!ReadFile(file, scratch, want, &got, nullptr) || got != want) return false;
    count -= want;
  }
  return true;
}

// Releases what a load holds on every path.
struct DibLoad {
  HANDLE file = INVALID_HANDLE_VALUE;
  HGLOBAL info = nullptr;
  HGLOBAL pixels = nullptr;
  HDC display = nullptr;
  ~DibLoad() {
    if (display) DeleteDC(display);
    if (pixels) GlobalFree(pixels);
    if (info) GlobalFree(info);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

}  // namespace

bool UiReadFileIntoMemory(HANDLE file, HGLOBAL block, uint32_t byteCount) {
  if (!block || GlobalSize(block) < byteCount) return false;
  auto *memory = static_cast<uint8_t *>(GlobalLock(block));
  if (!memory) return false;
  bool ok = true;
  for (uint32_t done = 0; ok && done < byteCount;) {
    const DWORD want = std::min(byteCount - done, kChunk);
    DWORD got = 0;
    ok = ReadFile(file, memory + done, want, &got, nullptr) && got == want;
    done += want;
  }
  GlobalUnlock(block);
  return ok;
}

HBITMAP UiLoadDibFile(const char16_t *path, int32_t *width, int32_t *height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!path) return nullptr;
  DibLoad load;
  load.file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (load.file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD sizeHigh = 0;
  const DWORD sizeLow = GetFileSize(load.file, &sizeHigh);
  const uint64_t fileSize = uint64_t{sizeHigh} << 32 | sizeLow;
  uint8_t head[kFileHeaderBytes + kInfoHeaderBytes];
  DWORD got = 0;
  DibLayout layout{};
  if (!ReadFile(load.file, head, sizeof head, &got, nullptr) || got != sizeof head ||
      !CheckLayout(head, fileSize, layout))
    return nullptr;
  load.info = GlobalAlloc(GHND, kInfoHeaderBytes + layout.tableBytes);
  load.pixels = GlobalAlloc(GHND, layout.imageBytes);
  if (!load.info || !load.pixels) return nullptr;
  auto *info = static_cast<BITMAPINFO *>(GlobalLock(load.info));
  if (!info) return nullptr;
  std::memcpy(&info->bmiHeader, &layout.header, sizeof layout.header);
  const uint32_t tableEnd = kFileHeaderBytes + kInfoHeaderBytes + layout.tableBytes;
  bool ok = ReadFile(load.file, info->bmiColors, layout.tableBytes, &got, nullptr) && got == layout.tableBytes &&
            SkipBytes(load.file, layout.pixelOffset - tableEnd) &&
            UiReadFileIntoMemory(load.file, load.pixels, layout.imageBytes);
  HBITMAP bitmap = nullptr;
  if (ok) {
    load.display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    const void *bits = GlobalLock(load.pixels);
    if (load.display && bits)
      bitmap = CreateDIBitmap(load.display, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    if (bits) GlobalUnlock(load.pixels);
  }
  GlobalUnlock(load.info);
  if (bitmap) {
    if (width) *width = layout.header.biWidth;
    if (height) *height = layout.header.biHeight;
  }
  return bitmap;
}

// Bitmap objects from bitmap resources: an RLE8 picture read back equals the
// uncompressed fixture, in 8 and 24 bits, bottom-up and top-down, by parts;
// the resource itself stays as stored; handles and their errors.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "companions.hpp"
#include "plat/bitmap.h"
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/module.h"
#include "plat/resource.h"

namespace {

// The fixtures are 320 x 200. At 8 bits a row is 320 bytes and at 24 bits it is 960 bytes. Both
// are multiples of 4, so rows carry no padding and the expected sizes below are plain products.
constexpr LONG kWidth = 320;
constexpr LONG kHeight = 200;

// If the file cannot be opened, the two iterators meet at once and the vector comes back empty.
// That is why callers assert it is not empty.
std::vector<BYTE> fixture(const char *name) {
  std::ifstream in(std::string(MELV_BITMAP_FIXTURES) + "/" + name, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// memcpy lets the offset be unaligned. The four bytes are taken in host order.
DWORD u32_at(const std::vector<BYTE> &bytes, size_t at) {
  DWORD v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

// A .bmp file's bits and colour table.
std::vector<BYTE> file_bits(const std::vector<BYTE> &file) { return {file.begin() + u32_at(file, 10), file.end()}; }
// Offset 10 of a .bmp file holds the offset of its bits. 54 is the 14-byte file header plus the
// 40-byte info header, so the colour table lies between them; with 256 colours the bits start at
// 54 + 1024 = 1078.
std::vector<BYTE> file_table(const std::vector<BYTE> &file) { return {file.begin() + 54, file.begin() + u32_at(file, 10)}; }

// A BITMAPINFO with room for 256 colours.
struct Info {
  BITMAPINFOHEADER header{};
  RGBQUAD colours[256]{};
  // The colours follow the header directly, as in BITMAPINFO, so a call writing up to 256 table
  // entries through this pointer stays inside the struct.
  LPBITMAPINFO get() { return reinterpret_cast<LPBITMAPINFO>(this); }
};

// biSizeImage and the colours stay zero for GetDIBits to fill. A negative height asks for top-down
// rows.
Info dib_info(WORD bits, LONG height) {
  Info info;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = kWidth;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = bits;
  info.header.biCompression = BI_RGB;
  return info;
}

class BitmapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    melv::test::install_module(u"C:\\Drivers\\resprobe.dll", MELV_RES_PROBE);
    module_ = LoadLibraryW(u"C:\\Drivers\\resprobe.dll");
    ASSERT_NE(module_, nullptr);
    // Counted after the module is loaded, so TearDown compares only the handles the test body
    // creates.
    handles_ = PlatHandleCount();
  }
  void TearDown() override {
    EXPECT_EQ(PlatHandleCount(), handles_) << "every bitmap deleted";
    FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
  LONG handles_ = 0;
};

TEST_F(BitmapsTest, Rle8PictureReadsBackAsTheUncompressedFixture) {
  HBITMAP picture = LoadBitmapW(module_, u"BM_PICTURE");
  ASSERT_NE(picture, nullptr) << GetLastError();
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(picture, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, kWidth);
  EXPECT_EQ(bm.bmHeight, kHeight);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_EQ(bm.bmWidthBytes, kWidth);

  const std::vector<BYTE> plain = fixture("picture_plain.bmp");
  ASSERT_FALSE(plain.empty());
  Info info = dib_info(8, kHeight);
  // 0xEE marks any byte GetDIBits leaves unwritten, so a short copy fails the comparison.
  std::vector<BYTE> bits(kWidth * kHeight, 0xEE);
  // GetDIBits returns the number of scan lines copied, here all 200.
  ASSERT_EQ(GetDIBits(nullptr, picture, 0, kHeight, bits.data(), info.get(), DIB_RGB_COLORS), kHeight);
  EXPECT_EQ(bits, file_bits(plain));
  EXPECT_EQ(info.header.biSizeImage, static_cast<DWORD>(kWidth * kHeight));
  const std::vector<BYTE> table = file_table(plain);
  // Only table.size() bytes are compared, 1024 for a 256-colour file.
  EXPECT_EQ(std::memcmp(info.colours, table.data(), table.size()), 0);

  Info rgb = dib_info(24, kHeight);
  // 320 * 3 * 200 = 192000 bytes, stored B, G, R.
  std::vector<BYTE> rgb_bits(kWidth * 3 * kHeight);
  ASSERT_EQ(GetDIBits(nullptr, picture, 0, kHeight, rgb_bits.data(), rgb.get(), DIB_RGB_COLORS), kHeight);
  EXPECT_EQ(rgb_bits, file_bits(fixture("picture_24.bmp")));

  // A lower-case name still finds BM_PLAIN, so resource names match without regard to case. The
  // info reused here already holds the filled table.
  HBITMAP same = LoadBitmapW(module_, u"bm_plain");
  ASSERT_NE(same, nullptr);
  std::vector<BYTE> plain_bits(bits.size());
  ASSERT_EQ(GetDIBits(nullptr, same, 0, kHeight, plain_bits.data(), info.get(), DIB_RGB_COLORS), kHeight);
  EXPECT_EQ(plain_bits, bits) << "BI_RGB and BI_RLE8 forms of one picture";
  EXPECT_TRUE(DeleteObject(same));
  EXPECT_TRUE(DeleteObject(picture));
}

TEST_F(BitmapsTest, TheResourceStaysThePackedBitmapAsStored) {
  HRSRC info = FindResourceW(module_, u"BM_PICTURE", RT_BITMAP);
  ASSERT_NE(info, nullptr);
  // An RT_BITMAP resource starts at the info header, without the 14-byte file header.
  const auto *packed = static_cast<const BYTE *>(LockResource(LoadResource(module_, info)));
  BITMAPINFOHEADER h;
  std::memcpy(&h, packed, sizeof h);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biCompression, BI_RLE8);
  EXPECT_EQ(h.biClrUsed, 256u);
  const std::vector<BYTE> file = fixture("picture_rle8.bmp");
  const std::vector<BYTE> rle = file_bits(file);
  // 40 header bytes, 1024 table bytes, then the RLE8 bytes unchanged, proving loading decodes a
  // copy and leaves the resource compressed.
  ASSERT_EQ(SizeofResource(module_, info), 40 + 1024 + rle.size());
  EXPECT_EQ(h.biSizeImage, rle.size());
  EXPECT_EQ(std::memcmp(packed + 40 + 1024, rle.data(), rle.size()), 0);
}

TEST_F(BitmapsTest, ScanLinesByPartsTopDownAndThe332Table) {
  HBITMAP picture = LoadBitmapW(module_, u"BM_PICTURE");
  ASSERT_NE(picture, nullptr);
  const std::vector<BYTE> all = file_bits(fixture("picture_plain.bmp"));  // bottom-up rows

  Info info = dib_info(8, -kHeight);  // top-down: row k is the file's row 199 - k
  std::vector<BYTE> part(kWidth * 5);
  // In top-down form the start scan counts from the top. Output row k = 0 is top-down row 10,
  // which is file row 199 - 10 = 189.
  ASSERT_EQ(GetDIBits(nullptr, picture, 10, 5, part.data(), info.get(), DIB_RGB_COLORS), 5);
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(std::memcmp(part.data() + k * kWidth, all.data() + (kHeight - 1 - 10 - k) * kWidth, kWidth), 0) << k;
  // Only rows 198 and 199 exist, so 2 of the 5 are copied.
  EXPECT_EQ(GetDIBits(nullptr, picture, 198, 5, part.data(), info.get(), DIB_RGB_COLORS), 2) << "cut at the end";
  EXPECT_EQ(GetDIBits(nullptr, picture, 200, 5, part.data(), info.get(), DIB_RGB_COLORS), 0);

  Info query{};
  query.header.biSize = sizeof(BITMAPINFOHEADER);
  // With no bits and zero lines, the call fills the header from the bitmap and still reports its
  // 200 lines.
  ASSERT_EQ(GetDIBits(nullptr, picture, 0, 0, nullptr, query.get(), DIB_RGB_COLORS), kHeight);
  EXPECT_EQ(query.header.biWidth, kWidth);
  EXPECT_EQ(query.header.biBitCount, 8);
  EXPECT_EQ(query.header.biSizeImage, static_cast<DWORD>(kWidth * kHeight));

  HBITMAP true_colour = LoadBitmapW(module_, u"BM_TRUE");
  ASSERT_NE(true_colour, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(true_colour, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 24);
  EXPECT_EQ(bm.bmWidthBytes, kWidth * 3);
  Info reduced = dib_info(8, kHeight);
  std::vector<BYTE> indices(kWidth * kHeight);
  // Reducing 24 bits to 8 maps each colour into a 3-3-2 index: red's top 3 bits, green's top 3,
  // blue's top 2. For example, r 0xFF, g 0x80, b 0x40 gives 0xE0 | 0x10 | 0x01 = 0xF1.
  ASSERT_EQ(GetDIBits(nullptr, true_colour, 0, kHeight, indices.data(), reduced.get(), DIB_RGB_COLORS), kHeight);
  const std::vector<BYTE> rgb = file_bits(fixture("picture_24.bmp"));
  // The first, a middle and the last pixel are sampled. Each is three bytes, blue first.
  for (size_t i : {size_t{0}, size_t{12345}, size_t{kWidth * kHeight - 1}}) {
    const BYTE b = rgb[3 * i], g = rgb[3 * i + 1], r = rgb[3 * i + 2];
    EXPECT_EQ(indices[i], (r & 0xE0) | ((g & 0xE0) >> 3) | (b >> 6)) << i;
  }
  // The returned table is the 3-3-2 one: index 255 is full red and blue, and index 0 has no green.
  EXPECT_EQ(reduced.colours[255].rgbRed, 255);
  EXPECT_EQ(reduced.colours[255].rgbBlue, 255);
  EXPECT_EQ(reduced.colours[0].rgbGreen, 0);
  EXPECT_TRUE(DeleteObject(true_colour));
  EXPECT_TRUE(DeleteObject(picture));
}

TEST_F(BitmapsTest, ErrorsAndHandles) {
  SetLastError(0);
  EXPECT_EQ(LoadBitmapW(module_, u"BM_MISSING"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // A null name is refused as a bad parameter, not looked up.
  EXPECT_EQ(LoadBitmapW(module_, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HBITMAP picture = LoadBitmapW(module_, u"BM_PICTURE");
  ASSERT_NE(picture, nullptr);
  BITMAP bm{};
  // A zero size with no buffer asks for the size needed.
  EXPECT_EQ(GetObjectW(picture, 0, nullptr), static_cast<int>(sizeof bm));
  EXPECT_EQ(GetObjectW(picture, sizeof bm - 1, &bm), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  Info info = dib_info(8, kHeight);
  std::vector<BYTE> bits(kWidth * kHeight);
  struct Case {
    const char *what;
    WORD bits;
    DWORD compression;
    LONG width;
    UINT usage;
  } refused[] = {
      {"4 bits", 4, BI_RGB, kWidth, DIB_RGB_COLORS},
      {"RLE8 output", 8, BI_RLE8, kWidth, DIB_RGB_COLORS},
      {"another width", 8, BI_RGB, kWidth - 1, DIB_RGB_COLORS},
      {"palette indices", 8, BI_RGB, kWidth, DIB_PAL_COLORS},
  };
  // Every case sets all three header fields it varies, so no value carries over from the case
  // before.
  for (const Case &c : refused) {
    info.header.biBitCount = c.bits;
    info.header.biCompression = c.compression;
    info.header.biWidth = c.width;
    EXPECT_EQ(GetDIBits(nullptr, picture, 0, kHeight, bits.data(), info.get(), c.usage), 0) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }

  // A bitmap handle is not closable through CloseHandle. It must stay alive for the DeleteObject
  // that follows.
  EXPECT_FALSE(CloseHandle(picture)) << "bitmaps go through DeleteObject";
  EXPECT_TRUE(DeleteObject(picture));
  // A second delete fails, so the handle is gone after the first.
  EXPECT_FALSE(DeleteObject(picture));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetObjectW(picture, sizeof bm, &bm), 0);
  EXPECT_EQ(GetDIBits(nullptr, picture, 0, 1, bits.data(), info.get(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace

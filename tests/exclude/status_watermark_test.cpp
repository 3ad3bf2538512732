// The current watermark: a definition kept as stamp 256 without touching
// the session's own watermark and its selection, reads and selections
// before the stamp exists, and the refusals of fonts and image files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "file_helpers.hpp"
#include "status_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

// A 1 x 1 bitmap file whose information header has the given size.
std::string Bitmap(uint32_t headerSize) {
  // Builds a little-endian file: the "BM" tag, then the total size (14 + header + 4 pixel bytes),
  // a zero reserved word, the pixel offset (14 + header), and the header, which starts with its
  // own size. For a header of 40 the size is 58 and the offset 54.
  std::string bytes = "BM";
  const auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(14 + headerSize + 4);
  put32(0);
  put32(14 + headerSize);
  put32(headerSize);
  // The header's size field is already written, so only its remaining bytes are filled, each with
  // 1.
  bytes.append(headerSize - 4, '\1');
  put32(0);  // one pixel
  return bytes;
}

class Watermarks : public StatusFixture {
 protected:
  // Enables a version-16 session and creates both the ini folder and C:\marks, so definitions can
  // be stored and test files written.
  uint32_t open() {
    const uint32_t h = enable_at(16);
    const std::u16string ini = CfgGetPrinterIniPath(context(h));
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
    CreateDirectoryW(u"C:\\marks", nullptr);
    return h;
  }
  // Builds a version-1 text watermark, kind 1, density 50 and size 72, reading "DRAFT" in the
  // given font.
  static MelvStatusWatermark text(const char *font) {
    MelvStatusWatermark r{};
    r.dwVersion = 1;
    r.dwKind = 1;
    r.dwDensity = 50;
    r.dwFontSize = 72;
    std::strcpy(r.szText, "DRAFT");
    std::strcpy(r.szFontName, font);
    return r;
  }
};

TEST_F(Watermarks, BeforeStamp256ExistsItCanBeNeitherReadNorSelected) {
  const uint32_t h = open();
  MelvStatusWatermark read{};
  // Reading before any definition fails with error 9. Selecting 256 is refused as well, and the
  // watermark selection stays 0.
  EXPECT_EQ(get(h, MELVDRV_STATUS_WATERMARK, &read, 1), -1);
  EXPECT_EQ(last(h), 9);
  MelvStatusValues select = values(1, {256}, 1);
  EXPECT_EQ(set(h, MELVDRV_STATUS_WATERMARK_SELECT, &select), -1);
  EXPECT_EQ(item(h, item::kdmFuncSelectWaterMark), 0u);
}

TEST_F(Watermarks, ADefinitionBecomesStamp256AndCode17SelectsIt) {
  const uint32_t h = open();
  put(h, item::wdmWmFontPoint, 11);
  // The session's own font point and kind are set to values the definition does not use, so they
  // can be told apart from stamp 256.
  put(h, item::kdmWmKind, 3);
  MelvStatusWatermark mark = text("DejaVu Sans");
  ASSERT_EQ(set(h, MELVDRV_STATUS_WATERMARK, &mark), 0) << last(h);
  EXPECT_EQ(item(h, item::wdmWmFontPoint), 11u) << "the session's own watermark stays";
  EXPECT_EQ(item(h, item::kdmWmKind), 3u);
  MelvStatusWatermark read{};
  // The read returns the version-1 record size and gives back the definition's fields, not the
  // session's.
  ASSERT_EQ(get(h, MELVDRV_STATUS_WATERMARK, &read, 1), MELVDRV_WATERMARK_SIZE_V1);
  EXPECT_EQ(read.dwVersion, 1u);
  EXPECT_EQ(read.dwKind, 1u);
  EXPECT_EQ(read.dwFontSize, 72u);
  EXPECT_STREQ(read.szText, "DRAFT");
  EXPECT_STREQ(read.szFontName, "DejaVu Sans");
  EXPECT_EQ(item(h, item::wdmWmFontPoint), 11u) << "a read leaves the session as it was";
  MelvStatusValues select = values(1, {256}, 1);
  ASSERT_EQ(set(h, MELVDRV_STATUS_WATERMARK_SELECT, &select), 0) << last(h);
  // Selecting 256 stores it as the watermark id and turns the watermark selection on.
  EXPECT_EQ(item(h, item::kdmWmID), 256u);
  EXPECT_EQ(item(h, item::kdmFuncSelectWaterMark), 1u);
  MelvStatusValues selected{};
  ASSERT_EQ(get(h, MELVDRV_STATUS_WATERMARK_SELECT, &selected, 1), 32);
  EXPECT_EQ(selected.adwValue[0], 256u);
}

TEST_F(Watermarks, FontsAndFilesTheSystemDoesNotHaveAreRefusedWithTheirOwnErrors) {
  const uint32_t h = open();
  ASSERT_TRUE(put_file(u"C:\\marks\\small.bmp", Bitmap(12)));
  ASSERT_TRUE(put_file(u"C:\\marks\\short.bmp", "BM"));
  const auto image = [](uint32_t kind, const char *path) {
    MelvStatusWatermark r{};
    r.dwVersion = 1;
    r.dwKind = kind;
    r.dwFontSize = 100;
    std::strcpy(r.szImage, path);
    return r;
  };
  const struct {
    const char *what;
    MelvStatusWatermark record;
    int32_t error;
  } cases[] = {
      {"unknown font", text("No Such Font"), 8},
      {"header of 12 bytes", image(2, "C:\\marks\\small.bmp"), 10},
      {"short file", image(2, "C:\\marks\\short.bmp"), 10},
      {"relative bitmap", image(2, "marks\\small.bmp"), 10},
      {"missing overlay", image(3, "C:\\marks\\none.npo"), 10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    MelvStatusWatermark r = c.record;
    EXPECT_EQ(set(h, MELVDRV_STATUS_WATERMARK, &r), -1);
    EXPECT_EQ(last(h), c.error);
  }
  // A bitmap with a 40-byte header is accepted. An overlay file is accepted here with plain text
  // content.
  ASSERT_TRUE(put_file(u"C:\\marks\\plain.bmp", Bitmap(40)));
  ASSERT_TRUE(put_file(u"C:\\marks\\form.npo", "overlay"));
  MelvStatusWatermark bitmap = image(2, "C:\\marks\\plain.bmp"), overlay = image(3, "C:\\marks\\form.npo");
  EXPECT_EQ(set(h, MELVDRV_STATUS_WATERMARK, &bitmap), 0) << last(h);
  EXPECT_EQ(set(h, MELVDRV_STATUS_WATERMARK, &overlay), 0) << last(h);
  // The accepted bitmap is still byte for byte the same afterwards.
  EXPECT_EQ(get_file(u"C:\\marks\\plain.bmp"), Bitmap(40)) << "a checked file is left as it is";
}

}  // namespace
}  // namespace melv::test

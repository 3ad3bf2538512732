// The picture exports as a status monitor uses them: the library's own
// bitmaps, picture sets for info trees, and the layers of a set drawn the
// way the monitor draws them (mask with AND, then picture with OR) onto a
// white surface. The drawn pictures are written as PNG files into the
// build folder (MELV_PICTURE_OUTPUT), for a person to look at.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "devdata/devdata.h"
#include "fresh_root.hpp"
#include "plat/bitmap.h"
#include "plat/errors.h"
#include "plat/memory.h"
#include "plat/testing.h"
#include "record_owner.hpp"

namespace {

using devdata_test::add_option;
using devdata_test::add_status;
using devdata_test::InfoTree;

constexpr int kWidth = 320;
constexpr int kHeight = 200;

struct Size {
  const char *name;
  int width, height;
};
// Every picture of the library; all but the four bodies have a "_B" mask.
constexpr Size kPictures[] = {
    {"BM_BASE_1", 320, 200},    {"BM_BASE_2", 320, 200},    {"BM_B_BASE_1", 320, 200},  {"BM_B_BASE_2", 320, 200},
    {"BM_B_D_BASE", 320, 200},  {"BM_BANK_1A", 320, 200},   {"BM_BANK_1B", 320, 200},   {"BM_BANK_2A", 320, 200},
    {"BM_BANK_2B", 320, 200},   {"BM_B_BANK_1A", 320, 200}, {"BM_B_BANK_1B", 320, 200}, {"BM_B_BANK_2A", 320, 200},
    {"BM_B_BANK_2B", 320, 200}, {"BM_CAUTION", 320, 200},   {"BM_SERVICE", 320, 200},   {"BM_POWEROFF", 320, 200},
    {"BM_POINT_1", 123, 33},    {"BM_POINT_2", 123, 38},    {"BM_POINT_3", 122, 56},    {"BM_POINT_4", 97, 57},
    {"BM_POINT_5", 106, 37},    {"BM_POINT_6", 79, 31},     {"BM_POINT_7", 123, 52},    {"BM_POINT_8", 116, 74},
    {"BM_POINT_9", 86, 28},
};

bool is_body(const std::string &name) {
  return name == "BM_BASE_1" || name == "BM_BASE_2" || name == "BM_B_BASE_1" || name == "BM_B_BASE_2";
}

// A picture as 24-bit pixels, rows top-down, 3 bytes a pixel (blue, green,
// red).
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  const uint8_t *at(int x, int y) const { return &bytes[(size_t(y) * width + x) * 3]; }
  uint8_t *at(int x, int y) { return &bytes[(size_t(y) * width + x) * 3]; }
  bool black(int x, int y) const { return at(x, y)[0] == 0 && at(x, y)[1] == 0 && at(x, y)[2] == 0; }
  bool white(int x, int y) const { return at(x, y)[0] == 255 && at(x, y)[1] == 255 && at(x, y)[2] == 255; }
};

// A library bitmap through PatLoadBitmap, read back as the monitor reads
// it; empty when it cannot be loaded.
Pixels load(const char *name) {
  Pixels out;
  void *bitmap = PatLoadBitmap(name);
  if (bitmap == nullptr) return out;
  BITMAP object{};
  if (GetObjectW(bitmap, sizeof object, &object) == static_cast<int>(sizeof object)) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = object.bmWidth;
    header.biHeight = -object.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    const size_t stride = (size_t(object.bmWidth) * 3 + 3) & ~size_t{3};
    std::vector<uint8_t> rows(stride * object.bmHeight);
    const int got = GetDIBits(nullptr, static_cast<HBITMAP>(bitmap), 0, object.bmHeight, rows.data(),
                              reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS);
    if (got == object.bmHeight) {
      out.width = object.bmWidth;
      out.height = object.bmHeight;
      for (int y = 0; y < out.height; ++y)
        out.bytes.insert(out.bytes.end(), rows.begin() + y * stride, rows.begin() + y * stride + size_t(out.width) * 3);
    }
  }
  DeleteObject(bitmap);
  return out;
}

class DevdataPictureExports : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PatSetLocale("JP")); }
};

// The generator draws the same bytes on every run: a new run gives the
// files the library was built from.
TEST(DevdataPictureGenerator, DrawsTheSameBytesEveryRun) {
  const std::filesystem::path folder = melv::test::root() / "pictures";
  std::filesystem::create_directories(folder);
  const auto run = melv::test::run_program(MELV_MAKE_PICTURES, {folder.string()});
  ASSERT_EQ(run.code(), 0) << run.err;
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    const std::string built = melv::test::read_file(std::filesystem::path(MELV_BUILT_PICTURES) / entry.path().filename());
    EXPECT_FALSE(built.empty());
    EXPECT_TRUE(melv::test::read_file(entry.path()) == built);
  }
  EXPECT_EQ(files, 47);  // 46 bitmaps and their resource source
}

TEST_F(DevdataPictureExports, TheLibrarysBitmapsAndTheirMasks) {
  int found = 0;
  for (const Size &picture : kPictures) {
    const std::string name = picture.name;
    SCOPED_TRACE(name);
    for (const std::string &each : {name, name + "_B"}) {
      SetLastError(5);
      const auto *header = static_cast<const BITMAPINFOHEADER *>(PatLoadDIBitmap(each.c_str()));
      if (each != name && is_body(name)) {
        EXPECT_EQ(header, nullptr);  // bodies are copied, never masked
        EXPECT_EQ(GetLastError(), 1814u);
        continue;
      }
      ASSERT_NE(header, nullptr) << each;
      EXPECT_EQ(GetLastError(), 0u);
      ++found;
      EXPECT_EQ(header->biSize, 40u);
      EXPECT_EQ(header->biWidth, picture.width);
      EXPECT_EQ(header->biHeight, picture.height);  // positive: bottom-up
      EXPECT_EQ(header->biPlanes, 1);
      EXPECT_EQ(header->biBitCount, 8);
      EXPECT_EQ(header->biCompression, BI_RLE8);
      EXPECT_EQ(header->biClrUsed, 256u);
    }
    if (is_body(name)) continue;
    // The drawing contract: the mask is black on the shape and white
    // elsewhere, the picture black wherever the mask is white.
    const Pixels image = load(picture.name), mask = load((name + "_B").c_str());
    ASSERT_EQ(image.width, picture.width);
    ASSERT_EQ(mask.height, picture.height);
    int shape = 0, stray = 0, grey = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        if (mask.black(x, y)) ++shape;
        else if (!mask.white(x, y)) ++grey;
        else if (!image.black(x, y)) ++stray;
      }
    EXPECT_GT(shape, 100);
    EXPECT_EQ(grey, 0);
    EXPECT_EQ(stray, 0);
  }
  EXPECT_EQ(found, 46);
  SetLastError(0);
  EXPECT_EQ(PatLoadBitmap("BM_POINT_10"), nullptr);
  EXPECT_EQ(GetLastError(), 1814u);
}

// A record of a model, its units and statuses, in an info tree.
struct Printer {
  const char *model;
  std::vector<uint16_t> options;
  std::vector<int32_t> statuses;
  bool no_response = false;
};

void fill(InfoTree &tree, const Printer &printer) {
  tree.base->pModelName = static_cast<char *>(GlobalAlloc(GPTR, std::strlen(printer.model) + 1));
  std::strcpy(tree.base->pModelName, printer.model);
  for (uint16_t option : printer.options) add_option(tree.base, option);
  for (int32_t status : printer.statuses) add_status(tree.base, status);
  tree.base->bNoResponse = printer.no_response;
}

// Applies one layer to the surface with its raster operation.
void draw(Pixels &surface, const Pixels &layer, const PictureLayer &where) {
  for (int y = 0; y < layer.height; ++y)
    for (int x = 0; x < layer.width; ++x) {
      const int sx = where.x + x, sy = where.y + y;
      if (sx < 0 || sy < 0 || sx >= surface.width || sy >= surface.height) continue;
      uint8_t *d = surface.at(sx, sy);
      const uint8_t *s = layer.at(x, y);
      for (int c = 0; c < 3; ++c) {
        if (where.dwRop == PAT_ROP_COPY) d[c] = s[c];
        else if (where.dwRop == PAT_ROP_AND) d[c] &= s[c];
        else if (where.dwRop == PAT_ROP_OR) d[c] |= s[c];
      }
    }
}

// The share of a drawn layer's shape whose pixels still show the layer:
// bodies are the non-white pixels, masked pictures what their mask covers.
double visible_share(const Pixels &surface, const Pixels &layer, const Pixels *mask, const PictureLayer &where) {
  int shape = 0, shown = 0;
  for (int y = 0; y < layer.height; ++y)
    for (int x = 0; x < layer.width; ++x) {
      const int sx = where.x + x, sy = where.y + y;
      if (sx < 0 || sy < 0 || sx >= surface.width || sy >= surface.height) continue;
      if (mask != nullptr ? !mask->black(x, y) : layer.white(x, y)) continue;
      ++shape;
      if (std::memcmp(surface.at(sx, sy), layer.at(x, y), 3) == 0) ++shown;
    }
  return shape == 0 ? 0.0 : double(shown) / shape;
}

bool write_png(const Pixels &surface, const std::filesystem::path &path) {
  cairo_surface_t *png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, surface.width, surface.height);
  cairo_surface_flush(png);
  unsigned char *data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x) {
      const uint8_t *p = surface.at(x, y);
      const uint32_t rgb = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
      std::memcpy(data + size_t(y) * stride + size_t(x) * 4, &rgb, 4);
    }
  cairo_surface_mark_dirty(png);
  const bool written = cairo_surface_write_to_png(png, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(png);
  return written;
}

// Each picture drawn in order onto white: every layer's shape shows at its
// place (at least a fifth of it; pointers and units lie over the body).
TEST_F(DevdataPictureExports, DrawnLayersAllShow) {
  const struct {
    const char *file;
    uint32_t device_type;
    Printer printer;
    size_t layers;
  } cases[] = {
      {"type1_tray3_empty.png", 1, {"Kestro Alpha", {105, 106}, {41402}}, 7},
      {"type1_jam.png", 1, {"Kestro Alpha", {105}, {42000}}, 9},
      {"type2_rear_cover_every_unit.png", 1, {"Kestro Gamma", {105, 106, 1}, {40100}}, 9},
      {"type1_rear_cover_no_duplex.png", 1, {"Kestro Alpha", {}, {40100}}, 3},
      {"type2_caution_alternate_view.png", 0x80000001u, {"Kestro Gamma", {105, 106}, {50101}}, 7},
      {"type1_no_response.png", 1, {"Kestro Alpha", {105}, {}, true}, 5},
      {"type2_ready.png", 1, {"Kestro Gamma", {105, 106, 1}, {}}, 5},
  };
  const std::filesystem::path folder = MELV_PICTURE_OUTPUT;
  std::filesystem::create_directories(folder);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    InfoTree tree;
    fill(tree, c.printer);
    BitmapInfoSet *set = PatCreateBitmapInfo(c.device_type, tree.node(), 3);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->cPictures, 1u);
    const BitmapInfo &picture = set->pPictures[0];
    EXPECT_EQ(picture.cLayers, c.layers);
    Pixels surface{kWidth, kHeight, std::vector<uint8_t>(size_t(kWidth) * kHeight * 3, 255)};
    std::vector<Pixels> drawn;
    for (uint32_t i = 0; i < picture.cLayers; ++i) {
      drawn.push_back(load(picture.pLayers[i].szName));
      ASSERT_GT(drawn.back().width, 0) << picture.pLayers[i].szName;
      draw(surface, drawn.back(), picture.pLayers[i]);
    }
    for (uint32_t i = 0; i < picture.cLayers; ++i) {
      const PictureLayer &layer = picture.pLayers[i];
      if (layer.dwRop == PAT_ROP_AND) continue;
      const Pixels *mask = layer.dwRop == PAT_ROP_OR ? &drawn[i - 1] : nullptr;
      EXPECT_GE(visible_share(surface, drawn[i], mask, layer), 0.2) << layer.szName;
    }
    EXPECT_TRUE(write_png(surface, folder / c.file));
    EXPECT_TRUE(PatDisposeBitmapInfo(set));
  }
}

// Every allocation of a picture fails in turn: 8, nothing leaked; then the
// picture comes.
TEST_F(DevdataPictureExports, CreateSurvivesEveryFailedAllocation) {
  InfoTree tree;
  fill(tree, {"Kestro Gamma", {105, 106, 1}, {40100, 40261}});
  const LONG live = PlatTestLiveBlocks();
  for (LONG n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 100);
    PlatTestFailAllocation(n, FALSE);
    BitmapInfoSet *set = PatCreateBitmapInfo(1, tree.node(), 3);
    PlatTestFailAllocation(0, FALSE);
    if (set != nullptr) {
      EXPECT_EQ(GetLastError(), 0u);
      EXPECT_EQ(set->pPictures[0].cLayers, 9u);
      EXPECT_TRUE(PatDisposeBitmapInfo(set));
      EXPECT_EQ(PlatTestLiveBlocks(), live);
      EXPECT_GT(n, 4);
      break;
    }
    EXPECT_EQ(GetLastError(), 8u);
    EXPECT_EQ(PlatTestLiveBlocks(), live);
  }
}

TEST_F(DevdataPictureExports, DisposeRefusesOtherBlocksUntouched) {
  InfoTree tree;
  fill(tree, {"Kestro Alpha", {}, {40010}});
  BitmapInfoSet *set = PatCreateBitmapInfo(1, tree.node(), 3);
  ASSERT_NE(set, nullptr);
  const LONG live = PlatTestLiveBlocks();
  PictureLayer *layers = set->pPictures[0].pLayers;
  // A layer array is no picture and no set.
  SetLastError(0);
  EXPECT_FALSE(PatDisposeBitmapInfo(layers));
  EXPECT_EQ(GetLastError(), 87u);
  // A set whose picture is of another kind stays whole, so handing it back
  // mended frees it once.
  set->pPictures[0].bKind = 0;
  EXPECT_FALSE(PatDisposeBitmapInfo(set));
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(PlatTestLiveBlocks(), live);
  set->pPictures[0].bKind = PAT_KIND_PICTURE;
  EXPECT_TRUE(PatDisposeBitmapInfo(set));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(PlatTestLiveBlocks(), live - 3);
}

}  // namespace

// Draws devdata's status pictures and writes them into a folder as 8-bit
// BI_RLE8 .bmp files with a full 256-colour table, plus pictures.mrc, the
// resource source that names them. The output depends on nothing but this
// file, so every build gets the same bytes.
//
// Pictures drawn in copy mode (the printer bodies) are opaque on white.
// Every other picture is drawn through a mask of the same size named with
// "_B": the mask is black on the shape and white elsewhere, the picture is
// black outside its shape, so ANDing the mask and then ORing the picture
// leaves the shape on whatever lies beneath.
//
// Usage: devdata_make_pictures OUTPUT_FOLDER
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bmp_writer.hpp"
#include "tool_convention.hpp"

namespace {

// Palette entries; every other entry is the grey of its own index, so 0 is
// black and 255 white.
enum Colour : uint8_t {
  kBlack = 0,
  kInk = 1,
  kBody = 2,
  kBodyShade = 3,
  kPanel = 4,
  kCassette = 5,
  kSlot = 6,
  kBank = 7,
  kBankShade = 8,
  kBack = 9,
  kDuplex = 10,
  kArrow = 11,
  kCaution = 12,
  kService = 13,
  kPower = 14,
  kDisplay = 15,
  kWhite = 255,
};

using melv::bmpwrite::Rgb;

Rgb palette_entry(int index) {
  switch (index) {
    case kInk: return {28, 30, 36};
    case kBody: return {214, 216, 222};
    case kBodyShade: return {168, 172, 182};
    case kPanel: return {52, 96, 176};
    case kCassette: return {186, 190, 198};
    case kSlot: return {70, 74, 84};
    case kBank: return {196, 200, 190};
    case kBankShade: return {132, 138, 128};
    case kBack: return {150, 156, 170};
    case kDuplex: return {222, 200, 150};
    case kArrow: return {226, 40, 32};
    case kCaution: return {250, 204, 20};
    case kService: return {30, 120, 220};
    case kPower: return {96, 100, 108};
    case kDisplay: return {120, 220, 140};
    default: return {static_cast<uint8_t>(index), static_cast<uint8_t>(index), static_cast<uint8_t>(index)};
  }
}

// A picture being drawn, rows top-down; `shape` marks what was drawn, so a
// masked picture's own black ink stays part of its shape.
class Canvas {
 public:
  Canvas(int width, int height, uint8_t background)
      : width_(width), height_(height), pixels_(size_t(width) * height, background), shape_(pixels_.size(), 0) {}

  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t at(int x, int y) const { return pixels_[index(x, y)]; }
  bool in_shape(int x, int y) const { return shape_[index(x, y)] != 0; }

  void plot(int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[index(x, y)] = colour;
    shape_[index(x, y)] = 1;
  }
  // [x0, x1) x [y0, y1).
  void fill(int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) plot(x, y, colour);
  }
  void frame(int x0, int y0, int x1, int y1, int thickness, uint8_t colour) {
    fill(x0, y0, x1, y0 + thickness, colour);
    fill(x0, y1 - thickness, x1, y1, colour);
    fill(x0, y0, x0 + thickness, y1, colour);
    fill(x1 - thickness, y0, x1, y1, colour);
  }
  void disc(int cx, int cy, int radius, uint8_t colour) {
    for (int y = cy - radius; y <= cy + radius; ++y)
      for (int x = cx - radius; x <= cx + radius; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) plot(x, y, colour);
  }
  // Pixels whose centre lies inside the triangle (either winding).
  void triangle(int ax, int ay, int bx, int by, int cx, int cy, uint8_t colour) {
    auto edge = [](int x0, int y0, int x1, int y1, int px, int py) {
      return (x1 - x0) * (2 * py + 1 - 2 * y0) - (y1 - y0) * (2 * px + 1 - 2 * x0);
    };
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const int e0 = edge(ax, ay, bx, by, x, y), e1 = edge(bx, by, cx, cy, x, y), e2 = edge(cx, cy, ax, ay, x, y);
        if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) plot(x, y, colour);
      }
  }

 private:
  size_t index(int x, int y) const { return size_t(y) * width_ + x; }
  int width_, height_;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> shape_;
};

// ---- The printer -----------------------------------------------------------

constexpr int kLeft = 110, kRight = 225;  // the printer's sides
constexpr int kTop = 24;
constexpr int kTrayPitch = 22;            // a paper tray's height
constexpr int kFirstTray = 96;            // tray 1's top; tray n lies (n - 1) pitches lower
constexpr int kType1Bottom = kFirstTray + kTrayPitch;      // one tray in the body
constexpr int kType2Bottom = kFirstTray + 2 * kTrayPitch;  // two

void cassette(Canvas &c, int top) {
  c.fill(kLeft + 4, top + 2, kRight - 4, top + kTrayPitch - 2, kCassette);
  c.frame(kLeft + 4, top + 2, kRight - 4, top + kTrayPitch - 2, 1, kInk);
  c.fill(158, top + 9, 178, top + 13, kInk);  // handle
}

// The body's box on white, under a scanner lid on model type 2; both views
// draw it.
Canvas body_outline(int bottom, bool scanner) {
  Canvas c(320, 200, kWhite);
  if (scanner) {
    c.fill(kLeft - 4, kTop - 12, kRight + 4, kTop, kBodyShade);
    c.frame(kLeft - 4, kTop - 12, kRight + 4, kTop, 1, kInk);
  }
  c.fill(kLeft, kTop, kRight, bottom, kBody);
  c.frame(kLeft, kTop, kRight, bottom, 2, kInk);
  return c;
}

// The body seen from the front: output tray on top, panel, front cover and
// one cassette per tray. Model type 2 is taller and carries a scanner lid.
Canvas front_body(int bottom, int trays, bool scanner) {
  Canvas c = body_outline(bottom, scanner);
  c.fill(124, kTop + 5, 196, kTop + 13, kSlot);  // output tray
  c.fill(198, kTop + 16, 220, kTop + 28, kPanel);
  c.fill(201, kTop + 19, 212, kTop + 24, kDisplay);
  c.frame(kLeft + 4, 56, kRight - 4, kFirstTray - 2, 1, kBodyShade);  // front cover
  c.fill(130, 72, 205, 76, kBodyShade);                                // bypass tray seam
  for (int t = 0; t < trays; ++t) cassette(c, kFirstTray + t * kTrayPitch);
  return c;
}

// The body seen from the back: rear cover, vents and the power inlet.
Canvas back_body(int bottom, bool scanner) {
  Canvas c = body_outline(bottom, scanner);
  c.fill(kLeft + 4, 48, kRight - 4, 102, kBack);
  c.frame(kLeft + 4, 48, kRight - 4, 102, 1, kInk);
  for (int y = 56; y < 96; y += 6) c.fill(126, y, 150, y + 2, kInk);  // vents
  c.fill(196, bottom - 14, 210, bottom - 6, kInk);                   // power inlet
  return c;
}

// A paper bank below the body, its top at `top`, on a full-size canvas
// with nothing but the bank.
Canvas bank(int top, bool back) {
  Canvas c(320, 200, kBlack);
  c.fill(kLeft, top, kRight, top + kTrayPitch, back ? kBankShade : kBank);
  c.frame(kLeft, top, kRight, top + kTrayPitch, 2, kInk);
  if (back) {
    for (int x = 130; x < 200; x += 10) c.fill(x, top + 7, x + 5, top + 15, kInk);
  } else {
    cassette(c, top);
  }
  return c;
}

// The duplex unit hung on the back of the body.
Canvas duplex_unit() {
  Canvas c(320, 200, kBlack);
  c.fill(108, 52, 218, 116, kDuplex);
  c.frame(108, 52, 218, 116, 2, kInk);
  c.fill(114, 60, 212, 63, kInk);   // paper path
  c.fill(114, 105, 212, 108, kInk);
  c.fill(154, 80, 172, 88, kInk);   // latch
  return c;
}

// A pointer: a red frame around the place concerned with an arrowhead
// pointing in from its right side.
Canvas pointer(int width, int height) {
  Canvas c(width, height, kBlack);
  c.frame(0, 0, width, height, 3, kArrow);
  const int mid = height / 2, head = height / 3 < 6 ? 6 : height / 3;
  c.triangle(width - 3, mid - head / 2, width - 3, mid + head / 2, width - 3 - head, mid, kArrow);
  return c;
}

Canvas caution_mark() {
  Canvas c(320, 200, kBlack);
  c.triangle(45, 14, 18, 62, 72, 62, kInk);
  c.triangle(45, 20, 23, 59, 67, 59, kCaution);
  c.fill(43, 32, 48, 50, kInk);  // "!"
  c.fill(43, 53, 48, 57, kInk);
  return c;
}

Canvas service_mark() {
  Canvas c(320, 200, kBlack);
  c.disc(275, 42, 24, kService);
  c.fill(263, 39, 288, 46, kWhite);  // a spanner's shaft and jaw
  c.disc(263, 42, 7, kWhite);
  c.disc(259, 42, 3, kService);
  return c;
}

Canvas power_off_mark() {
  Canvas c(320, 200, kBlack);
  c.disc(45, 160, 24, kPower);
  c.disc(45, 162, 14, kWhite);
  c.disc(45, 162, 10, kPower);
  c.fill(40, 142, 51, 160, kPower);  // gap in the ring for the bar
  c.fill(43, 142, 48, 162, kWhite);
  return c;
}

struct Picture {
  std::string name;
  Canvas canvas;
  bool masked;
};

std::vector<Picture> pictures() {
  const int bank2 = kType1Bottom + kTrayPitch, bank3 = kType2Bottom + kTrayPitch;
  std::vector<Picture> p;
  p.push_back({"BM_BASE_1", front_body(kType1Bottom, 1, false), false});
  p.push_back({"BM_BASE_2", front_body(kType2Bottom, 2, true), false});
  p.push_back({"BM_B_BASE_1", back_body(kType1Bottom, false), false});
  p.push_back({"BM_B_BASE_2", back_body(kType2Bottom, true), false});
  p.push_back({"BM_B_D_BASE", duplex_unit(), true});
  p.push_back({"BM_BANK_1A", bank(kType1Bottom, false), true});
  p.push_back({"BM_BANK_1B", bank(bank2, false), true});
  p.push_back({"BM_BANK_2A", bank(kType2Bottom, false), true});
  p.push_back({"BM_BANK_2B", bank(bank3, false), true});
  p.push_back({"BM_B_BANK_1A", bank(kType1Bottom, true), true});
  p.push_back({"BM_B_BANK_1B", bank(bank2, true), true});
  p.push_back({"BM_B_BANK_2A", bank(kType2Bottom, true), true});
  p.push_back({"BM_B_BANK_2B", bank(bank3, true), true});
  p.push_back({"BM_CAUTION", caution_mark(), true});
  p.push_back({"BM_SERVICE", service_mark(), true});
  p.push_back({"BM_POWEROFF", power_off_mark(), true});
  const struct {
    const char *name;
    int width, height;
  } pointers[] = {
      {"BM_POINT_1", 123, 33}, {"BM_POINT_2", 123, 38}, {"BM_POINT_3", 122, 56},
      {"BM_POINT_4", 97, 57},  {"BM_POINT_5", 106, 37}, {"BM_POINT_6", 79, 31},
      {"BM_POINT_7", 123, 52}, {"BM_POINT_8", 116, 74}, {"BM_POINT_9", 86, 28},
  };
  for (const auto &q : pointers) p.push_back({q.name, pointer(q.width, q.height), true});
  return p;
}

// Black on the shape, white elsewhere.
Canvas mask_of(const Canvas &picture) {
  Canvas mask(picture.width(), picture.height(), kWhite);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.in_shape(x, y)) mask.plot(x, y, kBlack);
  return mask;
}

// ---- BI_RLE8 .bmp files -----------------------------------------------------

// The picture as an 8-bit BI_RLE8 file with the full colour table.
std::vector<uint8_t> bmp_file(const Canvas &c) {
  std::vector<uint8_t> bottom_up;
  for (int y = c.height() - 1; y >= 0; --y)
    for (int x = 0; x < c.width(); ++x) bottom_up.push_back(c.at(x, y));
  std::vector<Rgb> colours;
  for (int i = 0; i < 256; ++i) colours.push_back(palette_entry(i));
  return melv::bmpwrite::bmp_file(c.width(), c.height(), 8, melv::bmpwrite::kBiRle8, colours,
                                  melv::bmpwrite::rle8(bottom_up, c.width(), c.height(), false));
}

}  // namespace

constexpr melv::tool::Tool kTool{
    "devdata_make_pictures",
    "usage: devdata_make_pictures OUTPUT_FOLDER\n"
    "Draws devdata's status pictures as .bmp files into OUTPUT_FOLDER, with the resource source\n"
    "pictures.mrc that names them (the build runs it).\n"
    "  -h, --help     print this text\n"
    "      --version  print the driver's version\n"
    "Exit: 0 done, 2 usage error, 3 a file that cannot be written.\n"};

namespace {

int run_tool(int argc, char **argv) {
  melv::tool::Arguments arguments;
  if (const auto done = melv::tool::parse_main_arguments(kTool, {}, argc, argv, arguments)) return *done;
  if (arguments.operands.size() != 1)
    return melv::tool::usage_error(kTool, std::cerr, "one OUTPUT_FOLDER is needed");
  const std::string folder = arguments.operands.front();
  std::string source = "# devdata's status pictures, drawn by devdata_make_pictures.\n";
  auto emit = [&](const std::string &name, const Canvas &canvas) {
    const std::string file = name + ".bmp";
    source += "bitmap " + name + " \"" + file + "\"\n";
    const std::vector<uint8_t> bytes = bmp_file(canvas);
    return melv::tool::write_output(kTool, std::cerr, folder + "/" + file,
                                    std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
  };
  for (const Picture &p : pictures()) {
    if (!emit(p.name, p.canvas) || (p.masked && !emit(p.name + "_B", mask_of(p.canvas))))
      return melv::tool::kExitFileError;
  }
  if (!melv::tool::write_output(kTool, std::cerr, folder + "/pictures.mrc", source)) return melv::tool::kExitFileError;
  return melv::tool::kExitDone;
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }

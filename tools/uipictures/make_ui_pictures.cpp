// Draws the UI's pictures at build time from the model's picture table
// (core/model/pictures.tsv: each row's size and drawing; picture_areas.tsv:
// where the printer picture has its trays and outputs) and writes them as
// .bmp files, with two resource sources naming them: picture_library.mrc
// for the ids of the picture library's ranges and language_pictures.mrc
// for those of the language resource libraries. The output depends on
// nothing but the two tables and this file.
//
// Sprites stand on the transparent colour 0x3300CC (red 204, green 0, blue
// 51); the 4-bit option marks on white, the colour of their first pixel,
// which the UI takes as their transparent colour.
//
// Usage: melv_make_ui_pictures MODEL-DIR OUTPUT-FOLDER
#include <algorithm>
#include <utility>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_writer.hpp"
#include "tool_convention.hpp"
#include "ui64/resources/picture_ranges.hpp"

namespace {

using melv::bmpwrite::Rgb;

// 8-bit palette: named entries, then greys of their own index.
enum Colour : uint8_t {
  kBlack = 0,
  kClear = 1,  // the transparent colour
  kBody = 2,
  kShade = 3,
  kCassette = 4,
  kHandle = 5,
  kOutput = 6,
  kPanel = 7,
  kPaper = 8,
  kText = 9,
  kOverlay = 10,
  kHole = 11,
  kStaple = 12,
  kArrow = 13,
  kSetColour = 14,
  kWarning = 15,
  kWhite = 255,
};

Rgb PaletteEntry(int index) {
  switch (index) {
    case kClear: return {204, 0, 51};
    case kBody: return {222, 224, 228};
    case kShade: return {150, 154, 164};
    case kCassette: return {190, 194, 202};
    case kHandle: return {70, 74, 84};
    case kOutput: return {120, 160, 210};
    case kPanel: return {52, 96, 176};
    case kPaper: return {252, 252, 250};
    case kText: return {160, 160, 160};
    case kOverlay: return {60, 140, 220};
    case kHole: return {40, 40, 40};
    case kStaple: return {90, 90, 96};
    case kArrow: return {220, 60, 40};
    case kSetColour: return {40, 150, 90};
    case kWarning: return {250, 200, 20};
    default: return {static_cast<uint8_t>(index), static_cast<uint8_t>(index), static_cast<uint8_t>(index)};
  }
}

// 4-bit palette of the option marks.
enum Mark : uint8_t { kMarkWhite = 0, kMarkFrame = 1, kMarkFace = 2, kMarkCheck = 3, kMarkGreyFrame = 4, kMarkGreyCheck = 5 };
const std::vector<Rgb> kMarkPalette = {{255, 255, 255}, {64, 64, 72},    {244, 246, 250}, {30, 140, 60},
                                       {160, 160, 166}, {176, 196, 180}, {0, 0, 0},       {0, 0, 0},
                                       {0, 0, 0},       {0, 0, 0},       {0, 0, 0},       {0, 0, 0},
                                       {0, 0, 0},       {0, 0, 0},       {0, 0, 0},       {0, 0, 0}};

// A picture being drawn, rows top-down, one palette index a pixel.
class Canvas {
 public:
  Canvas(int width, int height, uint8_t background)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, background) {}
  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void plot(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<size_t>(y) * width_ + x] = c;
  }
  // [x0, x1) x [y0, y1).
  void fill(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) plot(x, y, c);
  }
  void frame(int x0, int y0, int x1, int y1, uint8_t c) {
    fill(x0, y0, x1, y0 + 1, c);
    fill(x0, y1 - 1, x1, y1, c);
    fill(x0, y0, x0 + 1, y1, c);
    fill(x1 - 1, y0, x1, y1, c);
  }
  void line(int x0, int y0, int x1, int y1, uint8_t c) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i)
      plot(x0 + (steps ? (x1 - x0) * i / steps : 0), y0 + (steps ? (y1 - y0) * i / steps : 0), c);
  }

 private:
  int width_, height_;
  std::vector<uint8_t> pixels_;
};

struct Row {
  int line = 0;
  std::vector<std::string> fields;
};

struct Area {
  int picture, left, top, right, bottom;
  bool output;
};

std::vector<Row> ReadTable(const std::string &text) {
  std::vector<Row> rows;
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.empty() || line[0] == '#') continue;
    Row row{n, {}};
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\t')) row.fields.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

int Number(const std::string &text) { return static_cast<int>(std::stol(text, nullptr, 0)); }

// ---- The drawings --------------------------------------------------------

// A page of w x h at (x, y) with grey text lines.
void Page(Canvas &c, int x, int y, int w, int h) {
  c.fill(x, y, x + w, y + h, kPaper);
  c.frame(x, y, x + w, y + h, kShade);
  for (int ly = y + 5; ly + 2 < y + h - 3; ly += 4) c.fill(x + 4, ly, x + w - 4, ly + 1, kText);
}

void Printer(Canvas &c, const std::vector<Area> &areas, int id) {
  c.fill(18, 14, 90, 82, kBody);
  c.frame(18, 14, 90, 82, kShade);
  c.fill(70, 18, 86, 24, kPanel);
  for (const Area &a : areas) {
    if (a.picture != id) continue;
    c.fill(a.left, a.top, a.right, a.bottom, a.output ? kOutput : kCassette);
    c.frame(a.left, a.top, a.right, a.bottom, kShade);
    const int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;
    if (!a.output) c.fill(cx - 5, cy - 1, cx + 5, cy + 1, kHandle);
  }
}

// Overlay n of a list: a page with a blue overlay box whose place walks
// round the page, so each picture of a list differs.
void Overlay(Canvas &c, bool landscape, int n) {
  const int w = landscape ? 69 : 50, h = landscape ? 50 : 69;
  const int x = (c.width() - w) / 2, y = (c.height() - h) / 2;
  Page(c, x, y, w, h);
  const int bx = x + 4 + (n % 4) * (w - 20) / 3, by = y + 4 + (n / 4 % 4) * (h - 20) / 3;
  c.fill(bx, by, bx + 12, by + 12, kOverlay);
}

void UserSet(Canvas &c, bool grey, int n) {
  Page(c, 2, 1, 11, 14);
  const uint8_t colour = grey ? kShade : kSetColour;
  for (int i = 0; i <= n; ++i) c.fill(4 + (i % 4) * 2, 10 + (i / 4) * 2, 5 + (i % 4) * 2, 11 + (i / 4) * 2, colour);
}

void Feed(Canvas &c, bool longEdge) {
  if (longEdge) {
    Page(c, 1, 3, 12, 9);
  } else {
    Page(c, 3, 1, 9, 12);
  }
  c.line(14, 2, 14, 10, kArrow);
  c.line(12, 4, 14, 2, kArrow);
  c.line(15, 3, 14, 2, kArrow);
}

// The finishing page: portrait 26 x 36 or landscape 36 x 26, centred.
struct Sheet {
  int x, y, w, h;
};
Sheet FinishingPage(Canvas &c, bool landscape) {
  const int w = landscape ? 36 : 26, h = landscape ? 26 : 36;
  Sheet s{(c.width() - w) / 2, (c.height() - h) / 2, w, h};
  Page(c, s.x, s.y, s.w, s.h);
  return s;
}

// Punch code: the low nibble 2, 3 or 4 holes, the high nibble the edge
// (left, top, right, bottom).
void Punch(Canvas &c, bool landscape, int code) {
  const Sheet s = FinishingPage(c, landscape);
  const int holes = (code & 0xF) == 0 ? 0 : (code & 0xF) + 1;
  const int edge = code >> 4;
  for (int i = 0; i < holes; ++i) {
    const bool vertical = edge == 0 || edge == 2;
    const int along = (vertical ? s.h : s.w) * (i + 1) / (holes + 1);
    const int hx = vertical ? (edge == 0 ? s.x + 3 : s.x + s.w - 5) : s.x + along - 1;
    const int hy = vertical ? s.y + along - 1 : (edge == 1 ? s.y + 3 : s.y + s.h - 5);
    c.fill(hx, hy, hx + 2, hy + 2, kHole);
  }
}

void Staple(Canvas &c, bool landscape, const std::string &kind) {
  const Sheet s = FinishingPage(c, landscape);
  auto bar = [&](int x, int y, bool vertical) {
    if (vertical) {
      c.fill(x, y, x + 1, y + 5, kStaple);
    } else {
      c.fill(x, y, x + 5, y + 1, kStaple);
    }
  };
  const int right = s.x + s.w - 3, bottom = s.y + s.h;
  if (kind == "1sr") c.line(right - 4, s.y + 2, right, s.y + 6, kStaple);
  if (kind == "1sl") c.line(s.x + 6, s.y + 2, s.x + 2, s.y + 6, kStaple);
  if (kind == "1r") bar(right - 1, s.y + 2, true);
  if (kind == "1l") bar(s.x + 2, s.y + 2, true);
  if (kind == "2t") {
    bar(s.x + s.w / 3 - 2, s.y + 2, false);
    bar(s.x + 2 * s.w / 3 - 2, s.y + 2, false);
  }
  if (kind == "2r" || kind == "2l") {
    const int x = kind == "2r" ? right - 1 : s.x + 2;
    bar(x, s.y + s.h / 3 - 2, true);
    bar(x, s.y + 2 * s.h / 3 - 2, true);
  }
  if (kind == "2m") {
    bar(s.x + s.w / 2, s.y + s.h / 3 - 2, true);
    bar(s.x + s.w / 2, bottom - s.h / 3 - 2, true);
  }
}

// N-up layout v: the sheet with its pages, the first one filled and an
// arrow from it to the second, so each layout of a side shows its order.
// The kind is v's bits 5-6 (2, 4, 9 or 16 pages; 2-up layout 3 stacks its
// two); 2 in v starts at the right, 4 runs down first. A poster (above
// 0x8000) is drawn as the sheets it takes: 2, 2 x 2 or 3 x 3.
void Nup(Canvas &c, bool landscape, int v) {
  const int w = landscape ? 60 : 44, h = landscape ? 44 : 60;
  const int x = (c.width() - w) / 2, y = (c.height() - h) / 2;
  c.fill(x, y, x + w, y + h, kPaper);
  c.frame(x, y, x + w, y + h, kShade);
  int columns = 2, rows = 1;
  if (v >= 0x8000) {
    columns = v == 0x8001 ? 2 : v - 0x8000;
    rows = v == 0x8001 ? 1 : columns;
  } else {
    constexpr int kSides[] = {2, 2, 3, 4};
    columns = kSides[(v >> 5) & 3];
    rows = (v >> 5) == 0 ? 1 : columns;
    if (v == 3) std::swap(columns, rows);
  }
  const int cw = (w - 4) / columns, ch = (h - 4) / rows;
  const bool fromRight = (v & 2) != 0 && v < 0x8000, downFirst = (v & 4) != 0 && v < 0x8000;
  const auto cell = [&](int index, int &px, int &py) {
    int col = downFirst ? index / rows : index % columns, row = downFirst ? index % rows : index / columns;
    if (fromRight) col = columns - 1 - col;
    px = x + 2 + col * cw;
    py = y + 2 + row * ch;
  };
  for (int i = 0; i < columns * rows; ++i) {
    int px = 0, py = 0;
    cell(i, px, py);
    c.frame(px, py, px + cw - 1, py + ch - 1, kShade);
    if (i == 0) c.fill(px + 1, py + 1, px + cw - 2, py + ch - 2, kOverlay);
  }
  if (v >= 0x8000) return;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cell(0, x0, y0);
  cell(1, x1, y1);
  c.line(x0 + cw / 2, y0 + ch / 2, x1 + cw / 2, y1 + ch / 2, kArrow);
}

// Duplex type v: the bound edge drawn thick. Types 1-3 are bound at the
// top, the right and the left, as the binding words of the command-string
// interface name them (TOP 1, RIGHT 2, LEFT 3); 17-19 and 20-22 are the two
// booklets in the same order, with the back page behind the front, the
// second also folded in the middle.
void Duplex(Canvas &c, bool landscape, int v) {
  const int w = landscape ? 44 : 30, h = landscape ? 30 : 44;
  const int x = (c.width() - w) / 2, y = (c.height() - h) / 2;
  const int base = v >= 20 ? 20 : v >= 17 ? 17 : 1;
  if (base > 1) Page(c, x + 4, y - 3, w, h);
  Page(c, x, y, w, h);
  switch (v - base) {
    case 0: c.fill(x, y, x + w, y + 3, kArrow); break;
    case 1: c.fill(x + w - 3, y, x + w, y + h, kArrow); break;
    case 2: c.fill(x, y, x + 3, y + h, kArrow); break;
    default: break;
  }
  if (base == 20) c.line(x + w / 2, y, x + w / 2, y + h - 1, kArrow);
}

// Z-fold v (1 A3, 2 B4, 3 ledger to the next size down): the large sheet
// with its two folds, the part folded in shaded; the larger the sheet, the
// wider it is drawn.
void ZFold(Canvas &c, int v) {
  const int w = v == 2 ? 38 : 42, h = v == 2 ? 26 : 28;
  const int x = (c.width() - w) / 2, y = (c.height() - h) / 2;
  Page(c, x, y, w, h);
  const int fold = x + w / 2, back = fold + w / 4;
  c.fill(fold + 1, y + 1, x + w - 1, y + h - 1, kShade);
  c.line(fold, y, fold, y + h - 1, kArrow);
  c.line(back, y, back, y + h - 1, kArrow);
}

void OptionMark(Canvas &c, bool on, bool grey) {
  c.fill(1, 1, 12, 12, kMarkFace);
  c.frame(1, 1, 12, 12, grey ? kMarkGreyFrame : kMarkFrame);
  if (!on) return;
  const uint8_t check = grey ? kMarkGreyCheck : kMarkCheck;
  for (int t = 0; t < 2; ++t) {
    c.line(3, 6 + t, 5, 8 + t, check);
    c.line(5, 8 + t, 9, 3 + t, check);
  }
}

void Indicator(Canvas &c) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if ((2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15) <= 14 * 14) c.plot(x, y, kWarning);
  c.fill(7, 3, 9, 10, kBlack);
  c.fill(7, 11, 9, 13, kBlack);
}

// The drawing a row names: its kind, then its variant words.
bool Draw(const std::string &drawing, const std::vector<Area> &areas, int id, Canvas &c) {
  std::vector<std::string> words;
  std::istringstream parts(drawing);
  for (std::string w; std::getline(parts, w, '_');) words.push_back(w);
  const std::string &kind = words[0];
  auto variant = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
  if (kind == "printer") return Printer(c, areas, id), true;
  if (kind == "overlay" && words.size() == 3) return Overlay(c, variant(1) == "l", Number(variant(2))), true;
  if (kind == "user" && variant(1) == "set") {
    const bool grey = variant(2) == "grey";
    return UserSet(c, grey, Number(variant(grey ? 3 : 2))), true;
  }
  if (kind == "feed") return Feed(c, variant(1) == "long"), true;
  if (kind == "punch" && words.size() == 3) return Punch(c, variant(1) == "l", Number(variant(2))), true;
  if (kind == "staple" && words.size() == 3) return Staple(c, variant(1) == "l", variant(2)), true;
  if (kind == "nup" && words.size() == 3) return Nup(c, variant(1) == "l", Number(variant(2))), true;
  if (kind == "duplex" && words.size() == 3) return Duplex(c, variant(1) == "l", Number(variant(2))), true;
  if (kind == "zfold" && words.size() == 2) return ZFold(c, Number(variant(1))), true;
  if (kind == "option") return OptionMark(c, variant(1) == "on", variant(2) == "grey"), true;
  if (kind == "indicator") return Indicator(c), true;
  return false;
}

std::vector<uint8_t> BmpFile(const Canvas &c, bool fourBit) {
  std::vector<uint8_t> bottomUp;
  for (int y = c.height() - 1; y >= 0; --y)
    for (int x = 0; x < c.width(); ++x) bottomUp.push_back(c.at(x, y));
  if (fourBit) {
    const size_t stride = (static_cast<size_t>(c.width()) * 4 + 31) / 32 * 4;
    std::vector<uint8_t> bits(stride * c.height(), 0);
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x) {
        const uint8_t v = bottomUp[static_cast<size_t>(y) * c.width() + x] & 0xF;
        bits[y * stride + x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? v << 4 : v);
      }
    return melv::bmpwrite::bmp_file(c.width(), c.height(), 4, melv::bmpwrite::kBiRgb, kMarkPalette, bits);
  }
  std::vector<Rgb> colours;
  for (int i = 0; i < 256; ++i) colours.push_back(PaletteEntry(i));
  return melv::bmpwrite::bmp_file(c.width(), c.height(), 8, melv::bmpwrite::kBiRle8, colours,
                                  melv::bmpwrite::rle8(bottomUp, c.width(), c.height(), false));
}

constexpr melv::tool::Tool kTool{
    "melv_make_ui_pictures",
    "usage: melv_make_ui_pictures MODEL-DIR OUTPUT-FOLDER\n"
    "Draws the UI's pictures that MODEL-DIR/pictures.tsv lists as .bmp files into OUTPUT-FOLDER, with\n"
    "picture_library.mrc and language_pictures.mrc naming them by the library their id belongs to\n"
    "(the build runs it).\n"
    "  -h, --help     print this text\n"
    "      --version  print the driver's version\n"
    "Exit: 0 done, 1 a row the generator cannot draw, 2 usage error, 3 a file that cannot be read or written.\n"};

int run_tool(int argc, char **argv) {
  melv::tool::Arguments arguments;
  if (const auto done = melv::tool::parse_main_arguments(kTool, {}, argc, argv, arguments)) return *done;
  if (arguments.operands.size() != 2)
    return melv::tool::usage_error(kTool, std::cerr, "MODEL-DIR and OUTPUT-FOLDER are needed");
  const std::string model = arguments.operands[0], folder = arguments.operands[1];
  const auto pictures = melv::tool::read_input(kTool, std::cerr, model + "/pictures.tsv", std::cin);
  const auto areaText = melv::tool::read_input(kTool, std::cerr, model + "/picture_areas.tsv", std::cin);
  if (!pictures || !areaText) return melv::tool::kExitFileError;
  std::vector<Area> areas;
  for (const Row &row : ReadTable(*areaText)) {
    if (row.fields.size() < 7) continue;  // melv-modelgen reports broken rows
    areas.push_back({Number(row.fields[2]), Number(row.fields[3]), Number(row.fields[4]), Number(row.fields[5]),
                     Number(row.fields[6]), row.fields[1] == "output"});
  }
  std::string sources[2] = {"# The language resource libraries' pictures, drawn by melv_make_ui_pictures.\n",
                            "# The picture library's pictures, drawn by melv_make_ui_pictures.\n"};
  int faults = 0;
  for (const Row &row : ReadTable(*pictures)) {
    if (row.fields.size() != 10) continue;
    const int id = Number(row.fields[0]), width = Number(row.fields[5]), height = Number(row.fields[6]);
    const std::string &drawing = row.fields[9];
    const int32_t library = UiPictureLibraryOf(id);
    const bool fourBit = drawing.rfind("option_", 0) == 0;
    Canvas canvas(width, height, fourBit ? uint8_t{kMarkWhite} : uint8_t{kClear});
    if (library == kNoPictureLibrary || !Draw(drawing, areas, id, canvas)) {
      std::cerr << kTool.name << ": " << melv::tool::escaped(model) << "/pictures.tsv:" << row.line << ": "
                << (library == kNoPictureLibrary ? "picture " + row.fields[0] + " lies in no library's range"
                                                 : "no drawing '" + melv::tool::escaped(drawing) + "'")
                << "\n";
      ++faults;
      continue;
    }
    const std::string file = std::to_string(id) + ".bmp";
    sources[library] += "bitmap " + std::to_string(id) + " \"" + file + "\"\n";
    const std::vector<uint8_t> bytes = BmpFile(canvas, fourBit);
    if (!melv::tool::write_output(kTool, std::cerr, folder + "/" + file,
                                  std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size())))
      return melv::tool::kExitFileError;
  }
  if (faults) return melv::tool::kExitFaults;
  if (!melv::tool::write_output(kTool, std::cerr, folder + "/language_pictures.mrc", sources[kLanguageLibrary]) ||
      !melv::tool::write_output(kTool, std::cerr, folder + "/picture_library.mrc", sources[kPictureLibrary]))
    return melv::tool::kExitFileError;
  return melv::tool::kExitDone;
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }

// Random one-page PDFs for the strips' differential tests (see
// generated_page.hpp).
#include "generated_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "colour_fixtures.hpp"
#include "mini_pdf.hpp"

namespace melv::test {

uint32_t Choices::next32() {
  if (seeded_) {
    // splitmix64: every seed its own run, however close the seeds.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 32);
  }
  uint32_t v = 0;
  for (int i = 0; i < 2 && left_ > 0; ++i, --left_) v = (v << 8) | *bytes_++;
  return v << 16;
}

uint32_t Choices::below(uint32_t n) { return n == 0 ? 0 : uint32_t((uint64_t(next32()) * n) >> 32); }

double Choices::unit() { return next32() / 4294967296.0; }

namespace {

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ", v);
  // "-0.000" and trailing zeros cost nothing to the reader; keep it short all the same.
  std::string s = text;
  while (s.size() > 2 && s[s.size() - 2] == '0' && s.find('.') != std::string::npos) s.erase(s.size() - 2, 1);
  if (s.size() > 2 && s[s.size() - 2] == '.') s.erase(s.size() - 2, 1);
  return s == "-0 " ? "0 " : s;
}

// Parts joined in the order written: a braced list's elements are made in
// turn, where the operands of + are not, so that a seed's page is the same
// whichever compiler builds the generator.
std::string Cat(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const std::string &part : parts) joined += part;
  return joined;
}

std::string Hex(const std::vector<uint8_t> &bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (const uint8_t b : bytes) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex + ">";
}

// A colour space of the page's resources, by the name the content uses.
struct Space {
  const char *set;  // as cs takes it, or an operator's letter for the device's own
  int comps;
  bool blackWhite, neutral;  // gives black and white, or greys, from the values below
  double low, high;          // a component's range
};

// The device's own spaces are set by g, rg and k as well as by cs.
constexpr Space kSpaces[] = {
    {"/DeviceGray", 1, true, true, 0, 1},   {"/DeviceRGB", 3, true, true, 0, 1},
    {"/DeviceCMYK", 4, true, true, 0, 1},   {"/SepK", 1, true, true, 0, 1},
    {"/IdxG", 1, true, true, 0, 2},         {"/DNK", 1, true, true, 0, 1},
    {"/CalGray", 1, false, true, 0, 1},     {"/Sep", 1, false, false, 0, 1},
    {"/Idx", 1, false, false, 0, 3},        {"/DN", 1, false, false, 0, 1},
    {"/DN2", 2, false, false, 0, 1},        {"/ICC", 3, false, false, 0, 1},
    {"/Lab", 3, false, false, -100, 100},   {"/CalRGB", 3, false, false, 0, 1},
};
// The device's own spaces come first, in the order of g, rg and k.
constexpr int kDeviceCMYK = 2;

bool Named(const Space &s, std::string_view name) { return name == s.set; }

const char *const kBlends[] = {"/Normal", "/Multiply", "/Screen", "/Darken", "/Lighten", "/Difference", "/Luminosity"};
const char *const kIntents[] = {"/Perceptual", "/RelativeColorimetric", "/Saturation", "/AbsoluteColorimetric"};

class Generator {
 public:
  Generator(Choices &c, Palette palette, int marks, ClipEdges edges)
      : c_(c), palette_(palette), marks_(marks), onPixels_(edges == ClipEdges::whole_pixels) {}

  GeneratedPage page();

 private:
  bool bw() const { return palette_ == Palette::black_white; }
  bool colour() const { return palette_ == Palette::colour; }
  // A number that often repeats across spaces: 0, a half or 1.
  double component(double low, double high) {
    const uint32_t kind = c_.below(8);
    if (bw()) return kind < 4 ? low : high;
    if (kind < 2) return low;
    if (kind < 4) return high;
    if (kind < 6) return low + (high - low) / 2;
    return low + (high - low) * std::round(c_.unit() * 100) / 100;
  }
  double x() { return c_.chance(0.1) ? -20 + c_.unit() * 40 : c_.unit() * 595; }
  double y() { return c_.chance(0.1) ? 822 + c_.unit() * 40 : c_.unit() * 842; }
  double length() { return c_.chance(0.3) ? c_.unit() * 4 : c_.unit() * 160; }
  // A clip's box's corner and sides, moved onto whole pixels where the
  // page asks for it (the page's top is 841.89).
  double clip_x(double v) const { return onPixels_ ? std::round(v / 3) * 3 : v; }
  double clip_y(double v) const { return onPixels_ ? 841.89 - std::round((841.89 - v) / 3) * 3 : v; }
  double clip_side(double v) const { return onPixels_ ? std::round(v / 3) * 3 : v; }

  std::string colour_set(bool stroke);
  std::string space_values(const Space &s, int &comps);
  std::string graphics_parameter();
  std::string dash();
  std::string path(bool clip = false);
  std::string spread();
  std::string dashed_curve();
  std::string paint();
  std::string text();
  std::string placement();
  std::string picture();
  std::string profiled_picture();
  std::string shading();
  std::string mark();
  std::string content(int marks, bool inForm);
  std::string ext_gstates();
  std::vector<std::string> objects(const std::string &form);

  Choices &c_;
  Palette palette_;
  int marks_;
  bool onPixels_;
  // Only what a page's list keeps (no pictures, tiling patterns, groups
  // or soft masks), so that the page is handed to its strips as a list.
  bool listed_ = false;
  bool inForm_ = false;
  int depth_ = 0;
  // The components the fill's and stroke's spaces take, as saved.
  struct Colours {
    int fill = 1, stroke = 1;
  };
  std::vector<Colours> colours_{Colours{}};
};

std::string Generator::space_values(const Space &s, int &comps) {
  comps = s.comps;
  std::string values;
  // Black and white from each space: white is every component low but
  // in the subtractive spaces and the separations, where it is high.
  const bool subtractive = Named(s, "/DeviceCMYK") || Named(s, "/SepK") || Named(s, "/DNK");
  if (bw() || (palette_ == Palette::grey && s.comps > 1)) {
    const bool dark = c_.chance(0.6);
    const double level = palette_ == Palette::grey ? std::round(c_.unit() * 4) / 4 : (dark ? 0 : 1);
    for (int i = 0; i < s.comps; ++i) {
      double v = subtractive ? 1 - level : level;
      if (Named(s, "/DeviceCMYK")) v = i == 3 ? 1 - level : 0;
      if (Named(s, "/IdxG")) v = level * 2;
      values += Num(v);
    }
    return values;
  }
  for (int i = 0; i < s.comps; ++i) {
    double v = component(s.low, s.high);
    if (Named(s, "/IdxG") || Named(s, "/Idx")) v = std::floor(v);
    if (Named(s, "/Lab") && i == 0) v = std::clamp(v, 0.0, 100.0);
    values += Num(v);
  }
  return values;
}

std::string Generator::colour_set(bool stroke) {
  Colours &now = colours_.back();
  int &comps = stroke ? now.stroke : now.fill;
  std::vector<int> allowed;
  for (int i = 0; i < int(std::size(kSpaces)); ++i)
    if (colour() || (bw() ? kSpaces[i].blackWhite : kSpaces[i].neutral)) allowed.push_back(i);
  const uint32_t way = c_.below(10);
  // A pattern, coloured, uncoloured over a space, or a shading's.
  if (way == 9 && !bw()) {
    const uint32_t which = listed_ ? 2 + c_.below(2) : c_.below(colour() ? 4 : 1);
    comps = 0;
    const char *cs = stroke ? "CS " : "cs ";
    const char *scn = stroke ? "SCN " : "scn ";
    switch (which) {
      case 0: return std::string("/PatRGB ") + cs + (colour() ? "1 0 0 " : "0.5 0.5 0.5 ") + "/TileU " + scn;
      case 1: return std::string("/Pattern ") + cs + "/Tile " + scn;
      case 2: return std::string("/Pattern ") + cs + "/ShAx " + scn;
      default: return std::string("/Pattern ") + cs + "/ShRad " + scn;
    }
  }
  const int index = allowed[c_.below(uint32_t(allowed.size()))];
  const Space &s = kSpaces[index];
  int taken = 0;
  const std::string values = space_values(s, taken);
  // By the device's own operators.
  if (way < 4 && index <= kDeviceCMYK) {
    comps = taken;
    const char *op[2][3] = {{"g ", "rg ", "k "}, {"G ", "RG ", "K "}};
    return values + op[stroke][index];
  }
  const char *cs = stroke ? "CS " : "cs ";
  // The space alone, which sets its first colour.
  if (way == 4) {
    comps = taken;
    return std::string(s.set) + " " + cs;
  }
  // Numbers in the space in force, where they fit it (a form's space is
  // the one in force where it is drawn).
  if (way == 5 && comps > 0 && !inForm_) {
    std::string numbers;
    for (int i = 0; i < comps; ++i) numbers += Num(component(0, 1));
    if (!bw() && palette_ != Palette::grey) return numbers + (stroke ? "SC " : "sc ");
  }
  comps = taken;
  return std::string(s.set) + " " + cs + values + (c_.chance(0.5) ? (stroke ? "SC " : "sc ") : (stroke ? "SCN " : "scn "));
}

std::string Generator::dash() {
  switch (c_.below(6)) {
    case 0: return "[] 0 d ";
    case 1: return "[3] 0 d ";
    case 2: return Cat({"[", Num(0.5 + c_.unit() * 8), Num(0.5 + c_.unit() * 5), "] ", Num(c_.unit() * 10), "d "});
    case 3: return "[0 4] 0 d ";
    case 4: return "[2 1 0.5 1] " + Num(-c_.unit() * 3) + "d ";
    default: return "[" + Num(c_.unit() * 20) + "] 1 d ";
  }
}

std::string Generator::graphics_parameter() {
  switch (c_.below(9)) {
    case 0: {
      const double widths[] = {-3, 0, 0.1, 0.5, 1, 2.5, 12, 40};
      return Num(widths[c_.below(8)]) + "w ";
    }
    case 1: return std::to_string(c_.below(3)) + " J ";
    case 2: return std::to_string(c_.below(3)) + " j ";
    case 3: return Num(c_.chance(0.5) ? 1 : 1 + c_.unit() * 10) + "M ";
    case 4: return dash();
    case 5: return Num(c_.below(3) * 20) + "i ";
    case 6: return std::string(kIntents[c_.below(4)]) + " ri ";
    default: return "/S" + std::to_string(c_.below(6)) + " gs ";
  }
}

std::string Generator::path(bool clip) {
  std::string p;
  const int pieces = 1 + int(c_.below(3));
  for (int k = 0; k < pieces; ++k) {
    const uint32_t kind = c_.below(5);
    const double x0 = x(), y0 = y();
    if (kind == 0) {
      const double w = c_.chance(0.5) ? -length() : length(), h = c_.chance(0.5) ? -length() : length();
      p += clip ? Num(clip_x(x0)) + Num(clip_y(y0)) + Num(clip_side(w)) + Num(clip_side(h)) + "re "
                : Num(x0) + Num(y0) + Num(w) + Num(h) + "re ";
      continue;
    }
    p += Num(x0) + Num(y0) + "m ";
    const int points = 1 + int(c_.below(kind == 4 ? 12 : 4));
    double px = x0, py = y0;
    for (int i = 0; i < points; ++i) {
      const auto step = [&] {
        const double u = c_.unit();
        return (u - 0.5) * (c_.chance(0.2) ? 4 : 120);
      };
      const double nx = px + step(), ny = py + step();
      switch (c_.below(kind == 2 ? 4 : 6)) {
        case 0: p += Cat({Num(px + step()), Num(py + step()), Num(nx + step()), Num(ny + step()), Num(nx), Num(ny), "c "}); break;
        case 1: p += Cat({Num(nx + step()), Num(ny + step()), Num(nx), Num(ny), "v "}); break;
        case 2: p += Cat({Num(px + step()), Num(py + step()), Num(nx), Num(ny), "y "}); break;
        default: p += Num(nx) + Num(ny) + "l "; break;
      }
      px = nx;
      py = ny;
    }
    if (c_.chance(0.4)) p += "h ";
  }
  return p;
}

// A path of many subpaths spread down the page, stroked (often dashed),
// filled or made a clip: each strip is handed those of its subpaths that
// reach it. Some are all upright and level segments, which stroke
// adjustment moves, some not.
std::string Generator::spread() {
  const uint32_t use = c_.below(3);
  const bool upright = c_.chance(0.3);
  std::string p = "q ";
  if (use == 0) {
    p += Cat({Num(c_.chance(0.2) ? 0 : c_.unit() * 4), "w ", std::to_string(c_.below(3)), " J ",
              std::to_string(c_.below(3)), " j "});
    if (c_.chance(0.6)) p += dash();
  }
  if (c_.chance(0.2)) p += Cat({Num(0.9 + c_.unit() * 0.2), Num(c_.unit() * 0.3), Num(-c_.unit() * 0.3), "1 0 0 cm "});
  const int subpaths = 8 + int(c_.below(40));
  for (int k = 0; k < subpaths; ++k) {
    double px = x(), py = y();
    p += Num(px) + Num(py) + "m ";
    const int points = 1 + int(c_.below(use == 0 ? 3 : 5));
    for (int i = 0; i < points; ++i) {
      const double dx = (c_.unit() - 0.5) * 40, dy = (c_.unit() - 0.5) * 40;
      const bool level = c_.chance(0.5);
      if (upright) {
        px += level ? dx : 0;
        py += level ? 0 : dy;
      } else {
        px += dx;
        py += dy;
      }
      if (!upright && c_.chance(0.15))
        p += Num(px - dy) + Num(py + dx) + Num(px + dx) + Num(py - dy) + Num(px) + Num(py) + "c ";
      else
        p += Num(px) + Num(py) + "l ";
    }
    if (use != 0 || c_.chance(0.3)) p += "h ";
  }
  if (use == 0) p += c_.chance(0.7) ? "S " : "B ";
  if (use == 1) p += c_.chance(0.5) ? "f " : "f* ";
  if (use == 2) p += Cat({c_.chance(0.5) ? "W n " : "W* n ", path(), paint()});
  return p + "Q ";
}

// A long dashed stroke of one or two subpaths wandering across many
// strips, mostly curves (a plot's line): its dashes are made once for the
// page, and each strip is handed those that reach it.
std::string Generator::dashed_curve() {
  std::string p = Cat({"q ", Num(c_.chance(0.2) ? 0 : c_.unit() * 5), "w ", std::to_string(c_.below(3)), " J ",
                       std::to_string(c_.below(3)), " j "});
  p += c_.chance(0.5) ? Cat({"[", Num(0.5 + c_.unit() * 6), Num(0.3 + c_.unit() * 4), "] ", Num(c_.unit() * 20 - 5), "d "})
                      : dash();
  if (c_.chance(0.2)) p += Cat({Num(0.9 + c_.unit() * 0.2), Num(c_.unit() * 0.3), Num(-c_.unit() * 0.3), "1 0 0 cm "});
  for (int k = 1 + int(c_.below(2)); k > 0; --k) {
    double px = x(), py = y();
    p += Num(px) + Num(py) + "m ";
    for (int i = 4 + int(c_.below(12)); i > 0; --i) {
      const auto step = [&] { return (c_.unit() - 0.5) * 300; };
      const double nx = std::clamp(px + step(), 0.0, 595.0), ny = std::clamp(py + step(), 0.0, 842.0);
      if (c_.chance(0.8))
        p += Cat({Num(px + step()), Num(py + step()), Num(nx + step()), Num(ny + step()), Num(nx), Num(ny), "c "});
      else
        p += Num(nx) + Num(ny) + "l ";
      px = nx;
      py = ny;
    }
    if (c_.chance(0.2)) p += "h ";
  }
  return p + "S Q ";
}

std::string Generator::paint() {
  const char *const kPaints[] = {"S ", "s ", "f ", "f* ", "F ", "B ", "B* ", "b ", "b* ", "n "};
  return kPaints[c_.below(10)];
}

std::string Generator::text() {
  const char *const kWords[] = {"(Wave MW) ", "(a b  c) ", "(Hamburg ii) ", "(W) ", "() ", "(\\(x\\) y) "};
  std::string t = Cat({"BT /F", std::to_string(1 + c_.below(3)), " ",
                       Num(c_.chance(0.2) ? 1 + c_.unit() * 3 : 6 + c_.unit() * 40), "Tf ", Num(x()), Num(y()), "Td "});
  const int shows = 1 + int(c_.below(4));
  for (int i = 0; i < shows; ++i) {
    switch (c_.below(8)) {
      case 0: t += std::to_string(bw() ? 0 : c_.below(8)) + " Tr "; break;
      case 1: t += Num((c_.unit() - 0.3) * 6) + "Tc "; break;
      case 2: t += Num((c_.unit() - 0.3) * 20) + "Tw "; break;
      case 3: t += Num(c_.chance(0.2) ? -60 : 30 + c_.unit() * 150) + "Tz "; break;
      case 4: t += Num(c_.unit() * 30) + "TL T* "; break;
      case 5: t += Num((c_.unit() - 0.5) * 20) + "Ts "; break;
      case 6: {
        const double a = c_.chance(0.5) ? 1 : std::cos(c_.unit() * 6.3), b = std::sqrt(std::max(0.0, 1 - a * a));
        t += Cat({Num(a), Num(b), Num(-b), Num(a), Num(x()), Num(y()), "Tm "});
        break;
      }
      default: t += Cat({Num((c_.unit() - 0.5) * 100), Num((c_.unit() - 0.5) * 100), c_.chance(0.5) ? "Td " : "TD "}); break;
    }
    const std::string word = kWords[c_.below(6)];
    switch (c_.below(4)) {
      case 0: t += word + "Tj "; break;
      case 1: t += word + "' "; break;
      case 2: t += Cat({Num(c_.unit() * 4), Num(c_.unit() * 4), word, "\" "}); break;
      default: t += "[" + word + Num((c_.unit() - 0.5) * 800) + "(AV)] TJ "; break;
    }
  }
  return t + "ET ";
}

// A picture's matrix: any size, either way up or across, turned now and
// then.
std::string Generator::placement() {
  const double wSign = c_.chance(0.2) ? -1 : 1, w = wSign * (2 + c_.unit() * 150);
  const double hSign = c_.chance(0.2) ? -1 : 1, h = hSign * (2 + c_.unit() * 150);
  const double turn = c_.chance(0.7) ? 0 : c_.unit() * 6.3;
  return Cat({Num(w * std::cos(turn)), Num(w * std::sin(turn)), Num(-h * std::sin(turn)), Num(h * std::cos(turn)), Num(x()),
              Num(y()), "cm "});
}

std::string Generator::picture() {
  const char *const kColourImages[] = {"/ImG", "/ImRGB", "/ImDec", "/ImIdx", "/Im16", "/Im1", "/Im2",
                                       "/ImMask", "/ImMaskD", "/ImSM", "/ImKey", "/ImMasked"};
  const char *const kGreyImages[] = {"/ImG", "/ImDec", "/Im1", "/Im2", "/ImMask", "/ImMaskD", "/ImKey"};
  const char *const kBlackWhiteImages[] = {"/Im1", "/ImMask", "/ImMaskD"};
  const char *name = colour() ? kColourImages[c_.below(12)]
                     : bw()   ? kBlackWhiteImages[c_.below(3)]
                              : kGreyImages[c_.below(7)];
  const std::string m = placement();
  if (c_.chance(0.15)) {
    // An inline image.
    if (bw()) return "q " + m + "BI /W 4 /H 3 /IM true /F /AHx ID " + Hex({0x50, 0xA0, 0x90}) + " EI Q ";
    return "q " + m + "BI /W 4 /H 3 /CS /G /BPC 8 /F /AHx ID " +
           Hex({0, 80, 160, 255, 255, 160, 80, 0, 40, 120, 200, 240}) + " EI Q ";
  }
  return "q " + m + name + " Do Q ";
}

// A picture whose colours go through a profile: sRGB at 8 and 16 bits,
// inverted by /Decode, a wide-gamut one large enough to be reduced, and
// grey ones (the only kind a grey page takes).
std::string Generator::profiled_picture() {
  const char *const kColour[] = {"/ImICC", "/ImICC16", "/ImICCDec", "/ImICCWide", "/ImICCG", "/ImICCG16"};
  const char *const kGrey[] = {"/ImICCG", "/ImICCG16"};
  const std::string name = colour() ? kColour[c_.below(6)] : kGrey[c_.below(2)];
  return Cat({"q ", placement(), name, " Do Q "});
}

std::string Generator::shading() {
  const char *const kColour[] = {"/Ax", "/Rad", "/Fn", "/AxG", "/RadG", "/AxSep"};
  const char *const kGrey[] = {"/AxG", "/RadG", "/AxSep"};
  const std::string name = colour() ? kColour[c_.below(6)] : kGrey[c_.below(3)];
  // In a clip of its own, a box or the page.
  std::string clip;
  if (c_.chance(0.7)) {
    const double x0 = x(), y0 = y(), w = c_.unit() * 200, h = c_.unit() * 200;
    clip = Num(clip_x(x0)) + Num(clip_y(y0)) + Num(clip_side(w)) + Num(clip_side(h)) + "re W n ";
  }
  return "q " + clip + name + " sh Q ";
}

std::string Generator::mark() {
  const uint32_t kind = c_.below(100);
  if (kind < 22) return colour_set(c_.chance(0.5));
  if (kind < 34) return graphics_parameter();
  if (kind < 40 && depth_ < 6) {
    ++depth_;
    colours_.push_back(colours_.back());
    return "q ";
  }
  if (kind < 46 && depth_ > 0) {
    --depth_;
    colours_.pop_back();
    return "Q ";
  }
  if (kind < 50) {
    const uint32_t how = c_.below(4);
    if (how == 0) return Cat({"1 0 0 1 ", Num((c_.unit() - 0.5) * 100), Num((c_.unit() - 0.5) * 100), "cm "});
    if (how == 1)
      return Cat({Num(0.5 + c_.unit()), "0 0 ", Num(c_.chance(0.2) ? -1 : 0.5 + c_.unit()), "0 ", Num(c_.unit() * 200), "cm "});
    const double a = c_.unit() * 0.8;
    return Num(std::cos(a)) + Num(std::sin(a)) + Num(-std::sin(a) + (how == 3 ? 0.3 : 0)) + Num(std::cos(a)) + "0 0 cm ";
  }
  if (kind < 56) return Cat({path(true), c_.chance(0.5) ? "W n " : "W* n "});
  if (kind < 76) return Cat({path(), paint()});
  if (kind < 84) return text();
  if (kind < 90) return listed_ ? Cat({path(), paint()}) : picture();
  if (kind < 93) return c_.chance(0.8) || listed_ ? "/Fm Do " : "/FmG Do ";
  return shading();
}

std::string Generator::content(int marks, bool inForm) {
  std::string s;
  inForm_ = inForm;
  depth_ = 0;
  colours_.assign(1, Colours{});
  for (int i = 0; i < marks && !c_.spent(); ++i) {
    std::string m = mark();
    // Forms draw no forms, so that none draws itself.
    if (inForm && (m == "/Fm Do " || m == "/FmG Do ")) continue;
    // A mark a line, so that a page found wrong is cut down a line at a time.
    s += m + "\n";
  }
  for (; depth_ > 0; --depth_) s += "Q ";
  return s;
}

std::string Generator::ext_gstates() {
  std::string all = "/ExtGState << ";
  for (int i = 0; i < 6; ++i) {
    all += "/S" + std::to_string(i) + " << ";
    const int entries = 1 + int(c_.below(3));
    for (int k = 0; k < entries; ++k) {
      switch (c_.below(bw() ? 9 : 14)) {
        case 0: all += "/LW " + Num(c_.chance(0.3) ? 0 : c_.unit() * 20); break;
        case 1: all += "/LC " + std::to_string(c_.below(3)) + " "; break;
        case 2: all += "/LJ " + std::to_string(c_.below(3)) + " "; break;
        case 3: all += "/ML " + Num(1 + c_.unit() * 9); break;
        case 4: all += Cat({"/D [[", Num(1 + c_.unit() * 6), Num(1 + c_.unit() * 3), "] ", Num(c_.unit() * 4), "] "}); break;
        case 5: {
          const char *const kTransfers[] = {"/Identity", "6 0 R", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2.2 >>",
                                            "[6 0 R /Identity 6 0 R /Identity]", "/Default"};
          all += std::string("/TR ") + kTransfers[c_.below(5)] + " ";
          break;
        }
        case 6: all += std::string("/SA ") + (c_.chance(0.5) ? "true " : "false "); break;
        case 7: all += std::string("/AIS ") + (c_.chance(0.5) ? "true " : "false "); break;
        case 8: all += std::string("/TK ") + (c_.chance(0.5) ? "true " : "false "); break;
        case 9: all += "/CA " + Num(c_.unit()); break;
        case 10: all += "/ca " + Num(c_.unit()); break;
        case 11: all += std::string("/BM ") + kBlends[c_.below(7)] + " "; break;
        case 12:
          all += c_.chance(0.3) || listed_ ? "/SMask /None " : "/SMask << /Type /Mask /S /Luminosity /G 8 0 R >> ";
          break;
        default: all += "/OP true /op true /OPM 1 "; break;
      }
    }
    all += ">> ";
  }
  return all + ">> ";
}

std::string ImageObject(const std::string &entries, const std::vector<uint8_t> &samples) {
  return StreamObject("/Type /XObject /Subtype /Image " + entries + " /Filter /ASCIIHexDecode", Hex(samples));
}

// Samples of a repeatable pattern.
std::vector<uint8_t> Samples(size_t count, unsigned salt) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t((i * 73 + salt * 31 + (i * i) % 29 * 7) & 0xFF);
  return bytes;
}

std::vector<std::string> Generator::objects(const std::string &form) {
  const std::string tile = colour() ? "0.9 0.1 0.1 rg 0 0 4 4 re f 0.1 0.2 0.9 rg 4 4 3 3 re f"
                                    : "0.2 g 0 0 4 4 re f 0.7 g 4 4 3 3 re f";
  return {
      // 5: a profile of sRGB.
      StreamObject("/N 3 /Alternate /DeviceRGB", builtin_srgb_profile()),
      // 6: a transfer function that inverts.
      StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{1 exch sub}"),
      // 7: two inks onto cyan and magenta.
      StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{0 0}"),
      // 8: a soft mask's group: a grey ramp of boxes.
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Group << /S /Transparency /CS /DeviceGray >>",
                   "0.3 g 0 0 595 842 re f 1 g 100 100 300 500 re f 0.6 g 250 300 300 300 re f"),
      // 9 and 10: tiling patterns, coloured and uncoloured.
      StreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8 /Resources << >>", tile),
      StreamObject("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 6 6] /XStep 9 /YStep 7 /Resources << >>",
                   "0 0 4 3 re f 1 1 m 5 5 l S"),
      // 11: the form drawn twice, 12: a transparency group.
      StreamObject(Cat({"/Type /XObject /Subtype /Form /BBox [-50 -50 645 892] /Matrix [1 0 0 1 ", Num(c_.unit() * 30),
                        Num(c_.unit() * 30), "]"}),
                   form),
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Group << /S /Transparency >>",
                   colour() ? "0.2 0.6 0.3 rg 150 150 200 200 re f 0.9 0.9 0.1 rg 200 200 200 200 re f"
                            : "0.4 g 150 150 200 200 re f 0.8 g 200 200 200 200 re f"),
      // 13-: images: grey, colour, grey inverted by /Decode, indexed at 4
      // bits, 16-bit colour, 1 and 2 bits, stencil masks either way, a
      // soft-masked, colour-key-masked and stencil-masked one.
      ImageObject("/Width 6 /Height 5 /ColorSpace /DeviceGray /BitsPerComponent 8", Samples(30, 1)),
      ImageObject("/Width 5 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8", Samples(60, 2)),
      ImageObject("/Width 6 /Height 5 /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", Samples(30, 1)),
      ImageObject("/Width 7 /Height 3 /ColorSpace [/Indexed /DeviceRGB 3 <00FF00FF000000 00FFFFFFFF>] "
                  "/BitsPerComponent 4",
                  {0x01, 0x23, 0x10, 0x32, 0x00, 0x11, 0x22, 0x33, 0x12, 0x30, 0x21, 0x03}),
      ImageObject("/Width 3 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 16", Samples(54, 3)),
      ImageObject("/Width 9 /Height 7 /ColorSpace /DeviceGray /BitsPerComponent 1", Samples(14, 4)),
      ImageObject("/Width 5 /Height 6 /ColorSpace /DeviceGray /BitsPerComponent 2", Samples(12, 5)),
      ImageObject("/Width 8 /Height 8 /ImageMask true /BitsPerComponent 1", Samples(8, 6)),
      ImageObject("/Width 8 /Height 8 /ImageMask true /BitsPerComponent 1 /Decode [1 0]", Samples(8, 6)),
      ImageObject("/Width 5 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 25 0 R", Samples(60, 7)),
      ImageObject("/Width 6 /Height 5 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [0 120]", Samples(30, 8)),
      ImageObject("/Width 6 /Height 5 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask 20 0 R", Samples(90, 9)),
      // 25: the soft mask.
      ImageObject("/Width 3 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", {0, 90, 255, 255, 160, 30}),
      // 26: a function shading's function of two inputs.
      StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{2 copy add 2 div}"),
      // 27-29: profiles of a wide-gamut RGB and of grey, sRGB's space;
      // 30-35: pictures through profiles: sRGB at 8 and 16 bits and with
      // red and blue inverted by /Decode, the wide gamut's larger, grey at
      // 8 bits and at 16 inverted.
      StreamObject("/N 3 /Alternate /DeviceRGB", rgb_printer_profile()),
      StreamObject("/N 1 /Alternate /DeviceGray", grey_profile()),
      "[/ICCBased 5 0 R]",
      ImageObject("/Width 7 /Height 5 /ColorSpace 29 0 R /BitsPerComponent 8", Samples(105, 10)),
      ImageObject("/Width 3 /Height 4 /ColorSpace 29 0 R /BitsPerComponent 16", Samples(72, 11)),
      ImageObject("/Width 5 /Height 3 /ColorSpace 29 0 R /BitsPerComponent 8 /Decode [1 0 0 1 1 0]", Samples(45, 12)),
      ImageObject("/Width 40 /Height 31 /ColorSpace [/ICCBased 27 0 R] /BitsPerComponent 8", Samples(3720, 13)),
      ImageObject("/Width 6 /Height 7 /ColorSpace [/ICCBased 28 0 R] /BitsPerComponent 8", Samples(42, 14)),
      ImageObject("/Width 5 /Height 4 /ColorSpace [/ICCBased 28 0 R] /BitsPerComponent 16 /Decode [1 0]", Samples(40, 15)),
  };
}

GeneratedPage Generator::page() {
  listed_ = c_.chance(0.5);
  const std::string states = ext_gstates();
  const std::string form = content(8 + int(c_.below(8)), true);
  GeneratedPage out;
  out.content = content(marks_, false);
  const std::string rgbRamp = colour() ? "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.9 0.2 0.1] /C1 [0.1 0.3 0.8] /N 1 >>"
                                       : "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1 0.1 0.1] /C1 [0.9 0.9 0.9] /N 1 >>";
  const std::string greyRamp = "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1] /C1 [0.9] /N 1 >>";
  const std::string axial = Cat({"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [", Num(x()), Num(y()), Num(x()), Num(y()),
                                 "] /Extend [true true] ", rgbRamp, " >>"});
  const std::string radial =
      Cat({"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [", Num(x()), Num(y()), Num(c_.unit() * 20), Num(x()), Num(y()),
           Num(50 + c_.unit() * 300), "] /Extend [", c_.chance(0.5) ? "true true" : "false true", "] ", rgbRamp, " >>"});
  const std::string patternShift = Num(c_.unit() * 50), radius = Num(100 + c_.unit() * 400);
  const std::string resources =
      "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >> "
      "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> "
      "/ColorSpace << "
      "/Sep [/Separation /Red /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>] "
      "/SepK [/Separation /Black /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] "
      "/Idx [/Indexed /DeviceRGB 3 <00FF00FF000000 00FFFFFFFF>] "
      "/IdxG [/Indexed /DeviceGray 2 <0080FF>] "
      "/DN [/DeviceN [/Spot] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0.4 0.8] /N 1 >>] "
      "/DNK [/DeviceN [/Black] /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] "
      "/DN2 [/DeviceN [/Cyan /Magenta] /DeviceCMYK 7 0 R] "
      "/ICC [/ICCBased 5 0 R] "
      "/Lab [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] "
      "/CalRGB [/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [1.8 1.8 1.8] >>] "
      "/CalGray [/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>] "
      "/PatRGB [/Pattern /DeviceRGB] >> "
      "/Pattern << /Tile 9 0 R /TileU 10 0 R /ShAx << /PatternType 2 /Shading " + axial + " >> "
      "/ShRad << /PatternType 2 /Shading " + radial + " /Matrix [1 0 0 1 " + patternShift + "0] >> >> "
      "/Shading << /Ax " + axial + " /Rad " + radial +
      " /Fn << /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [500 0 0 700 50 60] /Function 26 0 R >> "
      "/AxG << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 595 842] " + greyRamp + " >> "
      "/RadG << /ShadingType 3 /ColorSpace /DeviceGray /Coords [300 400 0 300 400 " + radius + "] " +
      greyRamp + " >> "
      "/AxSep << /ShadingType 2 /ColorSpace [/Separation /Black /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] "
      "/C1 [0] /N 1 >>] /Coords [0 842 595 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> "
      "/XObject << /Fm 11 0 R /FmG 12 0 R /ImG 13 0 R /ImRGB 14 0 R /ImDec 15 0 R /ImIdx 16 0 R /Im16 17 0 R "
      "/Im1 18 0 R /Im2 19 0 R /ImMask 20 0 R /ImMaskD 21 0 R /ImSM 22 0 R /ImKey 23 0 R /ImMasked 24 0 R "
      "/ImICC 30 0 R /ImICC16 31 0 R /ImICCDec 32 0 R /ImICCWide 33 0 R /ImICCG 34 0 R /ImICCG16 35 0 R >> " +
      states;
  std::vector<std::string> objectsOfPage = objects(form);
  // Drawn over the rest, chosen after it, so that a seed's page is the
  // same but for them.
  if (c_.chance(0.5))
    for (int i = 1 + int(c_.below(3)); i > 0 && !c_.spent(); --i) out.content += (c_.chance(0.3) ? dashed_curve() : spread()) + "\n";
  // Pictures through profiles likewise, on pages not taken as a list.
  if (!bw() && !listed_ && c_.chance(0.4))
    for (int i = 1 + int(c_.below(3)); i > 0 && !c_.spent(); --i) out.content += profiled_picture() + "\n";
  out.pdf = MiniPdf(out.content, resources, objectsOfPage);
  return out;
}

}  // namespace

GeneratedPage GeneratePage(Choices &choices, Palette palette, int marks, ClipEdges edges) {
  return Generator(choices, palette, marks, edges).page();
}

}  // namespace melv::test

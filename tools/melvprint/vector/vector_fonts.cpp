// The fonts of the vector route (see vector_fonts.hpp).
#include "vector_fonts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <poppler/GfxFont.h>
#include <poppler/fofi/FoFiTrueType.h>

#include <cstdlib>

#include "out_of_memory.hpp"

namespace melv::print {

namespace {

// Takes a map poppler allocated with gmalloc.
std::vector<int> TakeMap(int *map, int length) {
  std::vector<int> out;
  // A null map or a non-positive length gives an empty vector, which load() takes to mean the font
  // has no usable map; the map is freed in every case.
  if (map != nullptr && length > 0) out.assign(map, map + length);
  std::free(map);
  return out;
}

// These kinds are mapped by looking up the encoding's glyph names with FreeType rather than by a
// TrueType cmap.
bool IsType1Kind(GfxFontType type) { return type == fontType1 || type == fontType1C || type == fontType1COT; }

// Embedded bytes win over a path; `face` picks the font within a collection file.
std::unique_ptr<FoFiTrueType> OpenTrueType(const FontFile &file) {
  if (!file.bytes.empty())
    return FoFiTrueType::make(file.bytes.data(), int(file.bytes.size()), int(file.face));
  return FoFiTrueType::load(file.path.c_str(), int(file.face));
}

}  // namespace

// Unmapped, the code itself is the glyph index, but only up to 16 bits: code 70000 is refused.
bool FontFile::glyph(unsigned code, unsigned &gid) const {
  if (!mapped) {
    gid = code;
    return code <= 0xFFFF;
  }
  // Codes past the map are refused, as are entries of 0 or below (FreeType's "no such name" and
  // the .notdef glyph): with a 256-entry map, code 300 gives false.
  if (code >= codeToGid.size() || codeToGid[code] <= 0 || codeToGid[code] > 0xFFFF) return false;
  gid = unsigned(codeToGid[code]);
  return true;
}

struct FontFiles::FreeType {
  FT_Library library = nullptr;
  FreeType() {
    // On failure the library stays null, so every later open() fails and no font gets an outline
    // or a name map.
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~FreeType() {
    if (library != nullptr) FT_Done_FreeType(library);
  }
  FT_Face open(const FontFile &file) {
    FT_Face face = nullptr;
    if (library == nullptr) return nullptr;
    // FreeType reads a memory face in place, so `file.bytes` must stay unchanged until
    // FT_Done_Face; both callers close the face before returning.
    const FT_Error error =
        !file.bytes.empty()
            ? FT_New_Memory_Face(library, file.bytes.data(), FT_Long(file.bytes.size()), FT_Long(file.face), &face)
            : FT_New_Face(library, file.path.c_str(), FT_Long(file.face), &face);
    // A font memory could not hold is no font that cannot be had.
    if (error == FT_Err_Out_Of_Memory) NoteMemoryRanOut();
    // Any error, out-of-memory included, gives null.
    return error == 0 ? face : nullptr;
  }
  // The glyph indices of the encoding's names in the file; empty when
  // FreeType cannot open it.
  std::vector<int> names_to_glyphs(const FontFile &file, char **encoding) {
    std::vector<int> map;
    FT_Face face = open(file);
    if (face == nullptr) return map;
    // One entry per 8-bit code; a code without a name, or a name the file lacks, keeps or gets 0,
    // which glyph() rejects.
    map.assign(256, 0);
    for (int code = 0; code < 256 && encoding != nullptr; ++code)
      if (encoding[code] != nullptr) map[size_t(code)] = int(FT_Get_Name_Index(face, encoding[code]));
    FT_Done_Face(face);
    return map;
  }
};

FontFiles::FontFiles() : freetype_(std::make_unique<FreeType>()) {}

namespace {

// FreeType's walk of an outline into a GlyphOutline, in font units.
struct OutlineWalk {
  GlyphOutline &out;
  // The current point, needed to convert a conic whose start FreeType does not pass.
  std::pair<double, double> last{0, 0};
  void add(GlyphOutline::Step step, const FT_Vector *to) {
    out.steps.push_back(step);
    last = {double(to->x), double(to->y)};
    out.points.push_back(last);
  }
  static OutlineWalk &of(void *user) { return *static_cast<OutlineWalk *>(user); }
  // Returning 0 lets FT_Outline_Decompose go on.
  static int MoveTo(const FT_Vector *to, void *user) { return of(user).add(GlyphOutline::move, to), 0; }
  static int LineTo(const FT_Vector *to, void *user) { return of(user).add(GlyphOutline::line, to), 0; }
  static int ConicTo(const FT_Vector *control, const FT_Vector *to, void *user) {
    // The quadratic curve as the cubic of the same shape.
    OutlineWalk &w = of(user);
    const std::pair<double, double> c{double(control->x), double(control->y)}, end{double(to->x), double(to->y)};
    w.out.steps.push_back(GlyphOutline::curve);
    // Each cubic control lies two thirds of the way from an end towards the conic control: from
    // (0,0) via (3,3) to (6,0) gives controls (2,2) and (4,2).
    const auto towards = [&c](const std::pair<double, double> &from) {
      return std::pair<double, double>{from.first + 2.0 / 3 * (c.first - from.first),
                                       from.second + 2.0 / 3 * (c.second - from.second)};
    };
    w.out.points.push_back(towards(w.last));
    w.out.points.push_back(towards(end));
    w.out.points.push_back(end);
    w.last = end;
    return 0;
  }
  static int CubicTo(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
    OutlineWalk &w = of(user);
    w.out.steps.push_back(GlyphOutline::curve);
    w.out.points.push_back({double(c1->x), double(c1->y)});
    w.out.points.push_back({double(c2->x), double(c2->y)});
    w.last = {double(to->x), double(to->y)};
    w.out.points.push_back(w.last);
    return 0;
  }
};

}  // namespace

bool FontFiles::outline(const FontFile &file, unsigned gid, GlyphOutline &out) {
  // Cleared first, so a failure leaves an empty outline.
  out = GlyphOutline{};
  FT_Face face = freetype_->open(file);
  if (face == nullptr) return false;
  // A face reporting 0 units per em is taken as 1000; with 2048 units, a point at 1024 becomes 0.5
  // em.
  const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  // NO_SCALE keeps font units; a glyph that is only a bitmap fails the format check.
  bool made = FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
              face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
  if (made) {
    OutlineWalk walk{out};
    const FT_Outline_Funcs funcs{&OutlineWalk::MoveTo, &OutlineWalk::LineTo, &OutlineWalk::ConicTo,
                                 &OutlineWalk::CubicTo, 0, 0};
    made = FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) == 0;
    for (auto &[x, y] : out.points) x /= unitsPerEm, y /= unitsPerEm;
  }
  FT_Done_Face(face);
  return made;
}
FontFiles::~FontFiles() = default;

const FontFile &FontFiles::get(GfxFont &font, XRef *xref) {
  const Ref *id = font.getID();
  const auto key = std::make_pair(id->num, id->gen);
  // Fast path for the font of the previous call; `last_` points into a std::map, whose elements
  // stay put when others are inserted.
  if (last_ != nullptr && key == lastKey_) return *last_;
  const auto found = fonts_.find(key);
  // fonts_[key] inserts a default, unusable entry before load() fills it, so a font that fails is
  // kept and never tried again.
  last_ = found != fonts_.end() ? &found->second : &load(font, xref, fonts_[key]);
  lastKey_ = key;
  return *last_;
}

// Fills the entry of a font met for the first time.
const FontFile &FontFiles::load(GfxFont &font, XRef *xref, FontFile &file) {
  // Type 3 glyphs are content streams, not font files: left unusable.
  if (font.getType() == fontType3) return file;
  std::optional<GfxFontLoc> where = font.locateFont(xref, nullptr);
  if (!where) return file;
  if (where->locType == gfxFontLocEmbedded) {
    std::optional<std::vector<unsigned char>> bytes = font.readEmbFontFile(xref);
    if (!bytes || bytes->empty()) return file;
    file.bytes.assign(bytes->begin(), bytes->end());
  } else if (where->locType == gfxFontLocExternal) {
    file.path = where->path;
    // A negative face number falls back to face 0.
    file.face = where->fontNum > 0 ? unsigned(where->fontNum) : 0;
  } else {
    return file;  // a printer-resident font of a PostScript printer
  }
  const GfxFontType type = where->fontType;
  // Every 8-bit font is mapped, by glyph names for Type 1 kinds and otherwise by the TrueType map
  // of 256 codes.
  if (!font.isCIDFont()) {
    auto &simple = static_cast<Gfx8BitFont &>(font);
    file.mapped = true;
    if (IsType1Kind(type)) {
      file.codeToGid = freetype_->names_to_glyphs(file, simple.getEncoding());
    } else if (std::unique_ptr<FoFiTrueType> tt = OpenTrueType(file)) {
      file.codeToGid = TakeMap(simple.getCodeToGIDMap(tt.get()), 256);
    }
    file.usable = !file.codeToGid.empty();
    return file;
  }
  auto &cid = static_cast<GfxCIDFont &>(font);
  // A CIDToGIDMap the document gives takes precedence over the file's own tables.
  if (cid.getCIDToGID() != nullptr && cid.getCIDToGIDLen() > 0) {
    file.mapped = true;
    file.codeToGid.assign(cid.getCIDToGID(), cid.getCIDToGID() + cid.getCIDToGIDLen());
  } else if (type == fontCIDType0COT || ((type == fontCIDType2 || type == fontCIDType2OT) &&
                                         where->locType == gfxFontLocExternal)) {
    if (std::unique_ptr<FoFiTrueType> tt = OpenTrueType(file)) {
      int length = 0;
      int *map = type == fontCIDType0COT ? (tt->isOpenTypeCFF() ? tt->getCIDToGIDMap(&length) : nullptr)
                                         : cid.getCodeToGIDMap(tt.get(), &length);
      // When no map comes back, the font stays unmapped and its CIDs are used as glyph indices.
      file.mapped = map != nullptr;
      file.codeToGid = TakeMap(map, length);
    }
  }
  // Unmapped CID fonts count as usable; mapped ones need a non-empty map.
  file.usable = !file.mapped || !file.codeToGid.empty();
  return file;
}

}  // namespace melv::print

// Font objects on FreeType: a face is opened once for all the font objects
// of its file or bytes, each scaling it by a size of its own; its metrics
// and names are read from the face's own tables, and each glyph's advance,
// bits and outline made once on first use.
#include "font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_SIZES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace eng {

namespace {

// The italic simulation slants by this much of the height.
constexpr double kItalicSlant = 0.2;
// The bold simulation widens strokes by this much of an em on each side.
constexpr double kBoldStrength = 1.0 / 48;
// Sizes FreeType is asked to scale to; larger transforms scale further
// through the glyph transform.
constexpr double kMaxPixelSize = 16384;
// Names of the face kept at most, in UTF-16 units.
constexpr size_t kMaxNameUnits = 1023;

// Coordinates of a 28.4 point.
constexpr int64_t kFixLimit = INT32_MAX;

bool refuse(DWORD error) {
  SetLastError(error);
  return false;
}

GlyphEntry *memory_failure() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

// A UTF-16 name of the face.
struct Name {
  WCHAR units[kMaxNameUnits + 1];
  size_t length;
};

// A face opened once for every font object of the same file, or of the
// same bytes, and face index: parsing a face costs far more than scaling
// it, and a page may show one font at thousands of sizes.
struct OpenFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  Vec<char> file;  // with its terminating 0; empty for bytes
  Vec<BYTE> bytes;
  ULONG face_index = 0;
  bool symbol_map = false;
  size_t users = 0;
  std::mutex lock;  // held while any of its font objects uses the face

  ~OpenFace() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  // Whether it is the face of this file or these bytes.
  bool is(LPCSTR name, const BYTE *data, ULONG size, ULONG index) const {
    if (index != face_index) return false;
    if (name != nullptr) return !file.empty() && std::strcmp(file.data(), name) == 0;
    return file.empty() && bytes.size() == size && std::memcmp(bytes.data(), data, size) == 0;
  }

  bool open(LPCSTR name, const BYTE *data, ULONG size, ULONG index) {
    face_index = index;
    if (FT_Init_FreeType(&library) != 0) return refuse(ERROR_NOT_ENOUGH_MEMORY);
    FT_Error error;
    if (name != nullptr) {
      if (!file.append(name, std::strlen(name) + 1)) return false;
      error = FT_New_Face(library, name, static_cast<FT_Long>(index), &face);
    } else {
      // FreeType reads the bytes for as long as the face lives.
      if (!bytes.append(data, size)) return false;
      error = FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(size), static_cast<FT_Long>(index), &face);
    }
    if (error != 0) {
      face = nullptr;
      return refuse(error == FT_Err_Out_Of_Memory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    }
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || face->num_glyphs <= 0)
      return refuse(ERROR_INVALID_PARAMETER);
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) symbol_map = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
    return true;
  }
};

// The faces open, each with the number of font objects using it.
std::mutex open_faces_lock;
Vec<OpenFace *> open_faces;

// The open face of this file or these bytes, opened when none is; null
// with the last error set.
OpenFace *use_face(LPCSTR file, const BYTE *data, ULONG size, ULONG face_index) {
  if (file == nullptr && (data == nullptr || size == 0)) {
    refuse(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (face_index > 0xFFFF) {
    refuse(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::lock_guard<std::mutex> hold(open_faces_lock);
  for (size_t i = 0; i < open_faces.size(); ++i)
    if (open_faces[i]->is(file, data, size, face_index)) {
      ++open_faces[i]->users;
      return open_faces[i];
    }
  OpenFace *opened = create<OpenFace>();
  if (opened == nullptr || !opened->open(file, data, size, face_index) || !open_faces.push(opened)) {
    const DWORD error = GetLastError();
    destroy(opened);
    SetLastError(error);
    return nullptr;
  }
  opened->users = 1;
  return opened;
}

// Gives back a face use_face gave; the last user closes it.
void leave_face(OpenFace *face) {
  if (face == nullptr) return;
  const std::lock_guard<std::mutex> hold(open_faces_lock);
  if (--face->users != 0) return;
  for (size_t i = 0; i < open_faces.size(); ++i)
    if (open_faces[i] == face) {
      open_faces[i] = open_faces[open_faces.size() - 1];
      open_faces.pop();
      break;
    }
  destroy(face);
}

}  // namespace

// A font object's view of its open face: a size and transform of its own,
// made current while it loads a glyph.
class FontFace {
 public:
  ~FontFace() {
    if (size_ != nullptr) {
      const std::lock_guard<std::mutex> hold(open_->lock);
      FT_Done_Size(size_);
    }
    leave_face(open_);
  }

  bool open(LPCSTR file, const BYTE *data, ULONG size, ULONG face_index) {
    open_ = use_face(file, data, size, face_index);
    return open_ != nullptr;
  }

  // Holds the face for this object's use: its glyphs are loaded, its
  // slot, tables and names read, while this lives.
  std::unique_lock<std::mutex> hold() const { return std::unique_lock<std::mutex>(open_->lock); }

  // Scales a size of its own for the em-to-device transform (y down), with
  // the simulations. The face must be held.
  bool realise(const double em[4], FLONG simulations) {
    double m11 = em[0], m12 = em[1], m21 = em[2], m22 = em[3];
    if ((simulations & FO_SIM_ITALIC) != 0) {
      m21 -= kItalicSlant * m11;
      m22 -= kItalicSlant * m12;
    }
    const double size = std::max(std::hypot(m11, m12), std::hypot(m21, m22));
    const double pixels = std::clamp(std::round(size), 1.0, kMaxPixelSize);
    const FT_Error made = FT_New_Size(face(), &size_);
    if (made != 0) {
      size_ = nullptr;
      return refuse(made == FT_Err_Out_Of_Memory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    }
    if (FT_Activate_Size(size_) != 0 ||
        FT_Set_Pixel_Sizes(face(), static_cast<FT_UInt>(pixels), static_cast<FT_UInt>(pixels)) != 0)
      return refuse(ERROR_INVALID_PARAMETER);
    // FreeType's outlines run y up: flip in, transform, flip out.
    matrix_.xx = static_cast<FT_Fixed>(std::lround(m11 / pixels * 65536));
    matrix_.xy = static_cast<FT_Fixed>(std::lround(-m21 / pixels * 65536));
    matrix_.yx = static_cast<FT_Fixed>(std::lround(-m12 / pixels * 65536));
    matrix_.yy = static_cast<FT_Fixed>(std::lround(m22 / pixels * 65536));
    if ((simulations & FO_SIM_BOLD) != 0) embolden_ = static_cast<FT_Pos>(std::lround(size * kBoldStrength * 64));
    return true;
  }

  FT_Face face() const { return open_->face; }

  // The face's glyph for a character. The face must be held.
  HGLYPH glyph_of(WCHAR wc) const {
    FT_UInt index = FT_Get_Char_Index(face(), wc);
    if (index == 0 && open_->symbol_map && wc < 0x100) index = FT_Get_Char_Index(face(), 0xF000u + wc);
    return index;
  }

  // Loads the glyph's outline at this object's size and transform into the
  // face's slot; false with ERROR_INVALID_PARAMETER when the face cannot
  // make it. The face must be held.
  bool load(HGLYPH hg) {
    FT_Face f = face();
    if (hg >= static_cast<HGLYPH>(f->num_glyphs)) return refuse(ERROR_INVALID_PARAMETER);
    if (FT_Activate_Size(size_) != 0) return refuse(ERROR_INVALID_PARAMETER);
    FT_Set_Transform(f, &matrix_, nullptr);
    if (FT_Load_Glyph(f, hg, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 || f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      return refuse(ERROR_INVALID_PARAMETER);
    if (embolden_ != 0 && FT_Outline_Embolden(&f->glyph->outline, embolden_) != 0)
      return refuse(ERROR_INVALID_PARAMETER);
    return true;
  }

 private:
  OpenFace *open_ = nullptr;
  FT_Size size_ = nullptr;
  FT_Matrix matrix_{};
  FT_Pos embolden_ = 0;
};

namespace {

// A 26.6 value of FreeType (y up for y) as 28.4; false beyond its range.
bool to_fix(FT_Pos v, FIX &out) {
  const double fix = std::nearbyint(static_cast<double>(v) / 4);
  if (!(fix >= -static_cast<double>(kFixLimit) && fix <= static_cast<double>(kFixLimit))) return false;
  out = static_cast<FIX>(fix);
  return true;
}

bool to_point(const FT_Vector &v, POINTFIX &out) { return to_fix(v.x, out.x) && to_fix(-v.y, out.y); }

// The glyph's advance and ink from the loaded slot.
bool measure(FT_GlyphSlot slot, GlyphEntry &entry) {
  if (!to_point(slot->advance, entry.advance)) return refuse(ERROR_INVALID_PARAMETER);
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  if (slot->outline.n_points == 0) {
    entry.ink = RECTL{0, 0, 0, 0};
  } else {
    const double limit = 2147483520.0;  // whole pixels a LONG holds, with room
    const double left = std::floor(box.xMin / 64.0), right = std::ceil(box.xMax / 64.0);
    const double top = std::floor(-box.yMax / 64.0), bottom = std::ceil(-box.yMin / 64.0);
    if (!(std::fabs(left) < limit && std::fabs(right) < limit && std::fabs(top) < limit && std::fabs(bottom) < limit))
      return refuse(ERROR_INVALID_PARAMETER);
    entry.ink = RECTL{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                      static_cast<LONG>(bottom)};
  }
  entry.measured = true;
  return true;
}

GLYPHDATA *new_glyph_data(const GlyphEntry &entry, HGLYPH hg, size_t extra) {
  auto *data = static_cast<GLYPHDATA *>(heap_alloc(sizeof(GLYPHDATA) + extra, true));
  if (data == nullptr) return nullptr;
  data->hg = hg;
  data->ptfxD = entry.advance;
  const double length = std::hypot(static_cast<double>(entry.advance.x), static_cast<double>(entry.advance.y));
  data->fxD = static_cast<FIX>(std::min(length, static_cast<double>(kFixLimit)));
  data->rclInk = entry.ink;
  return data;
}

// The glyph's one-bit rendering by FreeType, its rows packed to bytes.
GLYPHDATA *make_bits(FT_GlyphSlot slot, const GlyphEntry &entry, HGLYPH hg, bool &out_of_memory) {
  const RECTL &ink = entry.ink;
  const int64_t width = int64_t{ink.right} - ink.left, height = int64_t{ink.bottom} - ink.top;
  // FreeType's bitmap is at most a pixel larger than the control box.
  if (width + 1 > PLAT_GLYPHBITS_MAX_SIDE || height + 1 > PLAT_GLYPHBITS_MAX_SIDE ||
      (width + 1) * (height + 1) > PLAT_GLYPHBITS_MAX_PIXELS)
    return nullptr;
  const FT_Error error = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
  if (error != 0) {
    out_of_memory = error == FT_Err_Out_Of_Memory;
    return nullptr;
  }
  const FT_Bitmap &bitmap = slot->bitmap;
  const bool blank = bitmap.width == 0 || bitmap.rows == 0;
  const ULONG cx = blank ? 1 : bitmap.width, cy = blank ? 1 : bitmap.rows;
  const size_t row_bytes = (cx + 7) / 8;
  GLYPHDATA *data = new_glyph_data(entry, hg, sizeof(GLYPHBITS) + row_bytes * cy);
  if (data == nullptr) {
    out_of_memory = true;
    return nullptr;
  }
  auto *bits = reinterpret_cast<GLYPHBITS *>(data + 1);
  bits->sizlBitmap = SIZEL{static_cast<LONG>(cx), static_cast<LONG>(cy)};
  if (!blank) {
    bits->ptlOrigin = POINTL{slot->bitmap_left, -slot->bitmap_top};
    for (ULONG y = 0; y < cy; ++y) {
      const unsigned char *row =
          bitmap.pitch >= 0 ? bitmap.buffer + static_cast<size_t>(y) * static_cast<size_t>(bitmap.pitch)
                            : bitmap.buffer + static_cast<size_t>(cy - 1 - y) * static_cast<size_t>(-bitmap.pitch);
      std::memcpy(bits->aj + y * row_bytes, row, row_bytes);
    }
  }
  data->gdf.pgb = bits;
  return data;
}

// Walks FreeType's outline into an engine path: quadratic curves become
// the cubic curves that trace them exactly.
struct PathBuilder {
  PATHOBJ *path;
  bool open = false;
  FT_Vector last{0, 0};

  static PathBuilder &of(void *user) { return *static_cast<PathBuilder *>(user); }

  static int move_to(const FT_Vector *to, void *user) {
    PathBuilder &b = of(user);
    POINTFIX p;
    if (b.open && !PATHOBJ_bCloseFigure(b.path)) return 1;
    if (!to_point(*to, p) || !PATHOBJ_bMoveTo(b.path, p)) return 1;
    b.open = true;
    b.last = *to;
    return 0;
  }
  static int line_to(const FT_Vector *to, void *user) {
    PathBuilder &b = of(user);
    POINTFIX p;
    if (!to_point(*to, p) || !PATHOBJ_bPolyLineTo(b.path, &p, 1)) return 1;
    b.last = *to;
    return 0;
  }
  static int conic_to(const FT_Vector *control, const FT_Vector *to, void *user) {
    PathBuilder &b = of(user);
    // Cubic controls two thirds of the way from each end to the quadratic
    // control, in FreeType's units so that only the ends are rounded once.
    const auto third = [](FT_Pos end, FT_Pos ctl) { return end + (2 * (ctl - end)) / 3; };
    const FT_Vector c1{third(b.last.x, control->x), third(b.last.y, control->y)};
    const FT_Vector c2{third(to->x, control->x), third(to->y, control->y)};
    POINTFIX p[3];
    if (!to_point(c1, p[0]) || !to_point(c2, p[1]) || !to_point(*to, p[2]) || !PATHOBJ_bPolyBezierTo(b.path, p, 3))
      return 1;
    b.last = *to;
    return 0;
  }
  static int cubic_to(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
    PathBuilder &b = of(user);
    POINTFIX p[3];
    if (!to_point(*c1, p[0]) || !to_point(*c2, p[1]) || !to_point(*to, p[2]) || !PATHOBJ_bPolyBezierTo(b.path, p, 3))
      return 1;
    b.last = *to;
    return 0;
  }
};

GLYPHDATA *make_path(FT_GlyphSlot slot, const GlyphEntry &entry, HGLYPH hg, bool &out_of_memory) {
  PATHOBJ *path = EngCreatePath();
  if (path == nullptr) {
    out_of_memory = true;
    return nullptr;
  }
  PathBuilder builder{path};
  FT_Outline_Funcs funcs{};
  funcs.move_to = &PathBuilder::move_to;
  funcs.line_to = &PathBuilder::line_to;
  funcs.conic_to = &PathBuilder::conic_to;
  funcs.cubic_to = &PathBuilder::cubic_to;
  if (FT_Outline_Decompose(&slot->outline, &funcs, &builder) != 0 ||
      (builder.open && !PATHOBJ_bCloseFigure(path))) {
    // A point out of range, or a path that could not grow.
    out_of_memory = GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
    EngDeletePath(path);
    return nullptr;
  }
  GLYPHDATA *data = new_glyph_data(entry, hg, 0);
  if (data == nullptr) {
    out_of_memory = true;
    EngDeletePath(path);
    return nullptr;
  }
  data->gdf.ppo = path;
  return data;
}

// Appends a UTF-16 name to the metrics block being built.
void put_name(Vec<BYTE> &block, PTRDIFF &offset, const Name &name) {
  offset = static_cast<PTRDIFF>(block.size());
  const WCHAR nul = 0;
  block.append(reinterpret_cast<const BYTE *>(name.units), name.length * sizeof(WCHAR));
  block.append(reinterpret_cast<const BYTE *>(&nul), sizeof nul);
}

// Name id of the face in UTF-16: a Windows Unicode record in US English
// first, then any Windows Unicode one, then a Unicode-platform one, else
// FreeType's Latin-1 fallback.
Name face_name(FT_Face face, FT_UShort id, const char *fallback) {
  Name out{};
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  int best = -1;
  FT_SfntName chosen{};
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id) continue;
    int rank = -1;
    if (name.platform_id == TT_PLATFORM_MICROSOFT &&
        (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_SYMBOL_CS))
      rank = name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 3 : 2;
    else if (name.platform_id == TT_PLATFORM_APPLE_UNICODE)
      rank = 1;
    if (rank > best) {
      best = rank;
      chosen = name;
    }
  }
  if (best >= 0) {
    for (FT_UInt i = 0; i + 1 < chosen.string_len && out.length < kMaxNameUnits; i += 2)
      out.units[out.length++] = static_cast<WCHAR>((chosen.string[i] << 8) | chosen.string[i + 1]);
  } else if (fallback != nullptr) {
    for (const char *c = fallback; *c != 0 && out.length < kMaxNameUnits; ++c)
      out.units[out.length++] = static_cast<WCHAR>(static_cast<unsigned char>(*c));
  }
  return out;
}

BYTE char_set_of(FT_Face face, const TT_OS2 *os2) {
  for (int i = 0; i < face->num_charmaps; ++i)
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) return SYMBOL_CHARSET;
  if (os2 == nullptr || os2->version == 0xFFFF || os2->version < 1) return ANSI_CHARSET;
  const FT_ULong pages = os2->ulCodePageRange1;
  if ((pages & 1u) != 0) return ANSI_CHARSET;
  if ((pages & (1u << 17)) != 0) return SHIFTJIS_CHARSET;
  if ((pages & (1u << 18)) != 0) return GB2312_CHARSET;
  if ((pages & (1u << 19)) != 0) return HANGEUL_CHARSET;
  if ((pages & (1u << 20)) != 0) return CHINESEBIG5_CHARSET;
  if ((pages & (1u << 31)) != 0) return SYMBOL_CHARSET;
  return DEFAULT_CHARSET;
}

// Pitch from FreeType, family from the face's PANOSE class.
BYTE pitch_and_family_of(FT_Face face, const TT_OS2 *os2) {
  const bool fixed = FT_IS_FIXED_WIDTH(face);
  BYTE family = FF_DONTCARE;
  if (fixed) {
    family = FF_MODERN;
  } else if (os2 != nullptr && os2->version != 0xFFFF) {
    const FT_Byte kind = os2->panose[0], serif = os2->panose[1];
    if (kind == 3)
      family = FF_SCRIPT;
    else if (kind == 4)
      family = FF_DECORATIVE;
    else if (kind == 2)
      family = serif >= 11 && serif <= 13 ? FF_SWISS : FF_ROMAN;
  }
  return static_cast<BYTE>((fixed ? FIXED_PITCH : VARIABLE_PITCH) | family);
}

FWORD fword(long v) { return static_cast<FWORD>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }

// The face's metrics with its names after them, in one heap block.
IFIMETRICS *build_metrics(FT_Face face) {
  const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto *post = static_cast<const TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  if (os2 != nullptr && os2->version == 0xFFFF) os2 = nullptr;
  IFIMETRICS ifi{};
  ifi.jWinCharSet = char_set_of(face, os2);
  ifi.jWinPitchAndFamily = pitch_and_family_of(face, os2);
  ifi.usWinWeight = os2 != nullptr ? os2->usWeightClass : ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400);
  ifi.fsSelection = os2 != nullptr ? os2->fsSelection : 0;
  ifi.fsType = os2 != nullptr ? os2->fsType : 0;
  ifi.fwdUnitsPerEm = fword(face->units_per_EM);
  ifi.fwdWinAscender = os2 != nullptr ? fword(os2->usWinAscent) : fword(face->ascender);
  ifi.fwdWinDescender = os2 != nullptr ? fword(os2->usWinDescent) : fword(-face->descender);
  ifi.fwdMacAscender = fword(face->ascender);
  ifi.fwdMacDescender = fword(face->descender);
  ifi.fwdMacLineGap = fword(face->height - face->ascender + face->descender);
  ifi.fwdAveCharWidth = os2 != nullptr ? fword(os2->xAvgCharWidth) : fword(face->max_advance_width / 2);
  ifi.fwdMaxCharInc = fword(face->max_advance_width);
  ifi.fwdCapHeight = os2 != nullptr && os2->version >= 2 ? fword(os2->sCapHeight) : 0;
  ifi.fwdXHeight = os2 != nullptr && os2->version >= 2 ? fword(os2->sxHeight) : 0;
  ifi.fwdUnderscoreSize = post != nullptr ? fword(post->underlineThickness) : fword(face->underline_thickness);
  ifi.fwdUnderscorePosition = fword(face->underline_position);
  ifi.wcFirstChar = os2 != nullptr ? static_cast<WCHAR>(os2->usFirstCharIndex) : 0x20;
  ifi.wcLastChar = os2 != nullptr ? static_cast<WCHAR>(os2->usLastCharIndex) : 0xFFFF;
  ifi.wcDefaultChar = os2 != nullptr && os2->version >= 2 ? static_cast<WCHAR>(os2->usDefaultChar) : 0;
  ifi.wcBreakChar = os2 != nullptr && os2->version >= 2 ? static_cast<WCHAR>(os2->usBreakChar) : 0x20;
  ifi.cGlyphsSupported = static_cast<ULONG>(face->num_glyphs);

  Vec<BYTE> block;
  if (!block.append(reinterpret_cast<const BYTE *>(&ifi), sizeof ifi)) return nullptr;
  auto *names = static_cast<Name *>(heap_alloc(sizeof(Name), false));
  if (names == nullptr) return nullptr;
  *names = face_name(face, TT_NAME_ID_FONT_FAMILY, face->family_name);
  put_name(block, ifi.dpwszFamilyName, *names);
  *names = face_name(face, TT_NAME_ID_FONT_SUBFAMILY, face->style_name);
  put_name(block, ifi.dpwszStyleName, *names);
  *names = face_name(face, TT_NAME_ID_FULL_NAME, face->family_name);
  put_name(block, ifi.dpwszFaceName, *names);
  *names = face_name(face, TT_NAME_ID_UNIQUE_ID, face->family_name);
  put_name(block, ifi.dpwszUniqueName, *names);
  heap_free(names);
  ifi.cjThis = static_cast<ULONG>(block.size());
  auto *out = static_cast<IFIMETRICS *>(heap_alloc(block.size(), false));
  if (out == nullptr || block.size() != ifi.cjThis || ifi.dpwszUniqueName == 0) {
    heap_free(out);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(out, block.data(), block.size());
  std::memcpy(out, &ifi, sizeof ifi);
  return out;
}

// Ids of the same font file and face; the file's name or bytes hashed
// with FNV-1a.
ULONG_PTR file_id(LPCSTR file, const BYTE *data, ULONG size, ULONG face_index) {
  uint64_t h = 14695981039346656037ull;
  const auto mix = [&h](BYTE b) { h = (h ^ b) * 1099511628211ull; };
  if (file != nullptr)
    for (const char *c = file; *c != 0; ++c) mix(static_cast<BYTE>(*c));
  else
    for (ULONG i = 0; i < size; ++i) mix(data[i]);
  for (int i = 0; i < 4; ++i) mix(static_cast<BYTE>(face_index >> (8 * i)));
  return static_cast<ULONG_PTR>(h);
}

}  // namespace

EngineFont *font_record(const FONTOBJ *pfo) { return find_live<EngineFont>(pfo); }

bool open_font(EngineFont &font, LPCSTR file, const BYTE *data, ULONG size, ULONG face_index, const XFORML &em,
               FLONG simulations) {
  const double entries[4] = {em.eM11, em.eM12, em.eM21, em.eM22};
  for (double e : entries)
    if (!std::isfinite(e) || std::fabs(e) > PLAT_FONT_MAX_PIXELS_PER_EM) return refuse(ERROR_INVALID_PARAMETER);
  if ((simulations & ~static_cast<FLONG>(FO_SIM_BOLD | FO_SIM_ITALIC)) != 0) return refuse(ERROR_INVALID_PARAMETER);
  std::copy(entries, entries + 4, font.em);
  font.face = create<FontFace>();
  if (font.face == nullptr || !font.face->open(file, data, size, face_index)) return false;
  const std::unique_lock<std::mutex> held = font.face->hold();
  if (!font.face->realise(font.em, simulations)) return false;
  FT_Face face = font.face->face();
  font.metrics = build_metrics(face);
  if (font.metrics == nullptr) return false;
  const double units = face->units_per_EM;
  const XFORML notional{static_cast<FLOATL>(em.eM11 / units), static_cast<FLOATL>(em.eM12 / units),
                        static_cast<FLOATL>(em.eM21 / units), static_cast<FLOATL>(em.eM22 / units), 0, 0};
  font.notional = PlatEngCreateXform(&notional);
  if (font.notional == nullptr || !font.glyphs.assign_zero(static_cast<size_t>(face->num_glyphs))) return false;
  FONTOBJ &obj = font.obj;
  obj.iFace = face_index;
  obj.flFontType = simulations | (FT_IS_SFNT(face) ? FO_TYPE_TRUETYPE : 0u);
  if (FT_IS_SFNT(face) && FT_Get_Sfnt_Table(face, FT_SFNT_MAXP) != nullptr &&
      static_cast<const TT_MaxProfile *>(FT_Get_Sfnt_Table(face, FT_SFNT_MAXP))->version == 0x5000)
    obj.flFontType = simulations | FO_TYPE_OPENTYPE;
  obj.cxMax = static_cast<ULONG>(
      std::min(std::ceil(std::hypot(em.eM11, em.eM12) * face->max_advance_width / units), 2147483647.0));
  obj.iTTUniq = file_id(file, data, size, face_index);
  obj.iFile = obj.iTTUniq;
  return true;
}

void close_font(EngineFont &font) {
  for (size_t i = 0; i < font.glyphs.size(); ++i) {
    GlyphEntry *entry = font.glyphs[i];
    if (entry == nullptr) continue;
    heap_free(entry->bits);
    if (entry->path != nullptr) EngDeletePath(entry->path->gdf.ppo);
    heap_free(entry->path);
    heap_free(entry);
  }
  font.glyphs.clear();
  PlatEngDeleteXform(font.notional);
  heap_free(font.metrics);
  destroy(font.face);
  font.face = nullptr;
}

GlyphEntry *glyph_entry(EngineFont &font, HGLYPH hg, ULONG mode) {
  if (hg >= font.glyphs.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GlyphEntry *&entry = font.glyphs[hg];
  if (entry == nullptr) {
    entry = static_cast<GlyphEntry *>(heap_alloc(sizeof(GlyphEntry), true));
    if (entry == nullptr) return nullptr;
  }
  const bool want_bits = mode == FO_GLYPHBITS && !entry->bits_tried;
  const bool want_path = mode == FO_PATHOBJ && !entry->path_tried;
  if (entry->measured && !want_bits && !want_path) return entry;
  FontFace &face = *font.face;
  const std::unique_lock<std::mutex> held = face.hold();
  if (!face.load(hg)) return nullptr;
  FT_GlyphSlot slot = face.face()->glyph;
  if (!entry->measured && !measure(slot, *entry)) return nullptr;
  // A part that cannot be made for want of memory is tried again later.
  bool out_of_memory = false;
  if (want_path) {
    entry->path = make_path(slot, *entry, hg, out_of_memory);
    if (out_of_memory) return memory_failure();
    entry->path_tried = true;
  }
  if (want_bits) {
    entry->bits = make_bits(slot, *entry, hg, out_of_memory);
    if (out_of_memory) return memory_failure();
    entry->bits_tried = true;
  }
  return entry;
}

HGLYPH glyph_of_char(EngineFont &font, WCHAR wc) {
  const std::unique_lock<std::mutex> held = font.face->hold();
  return font.face->glyph_of(wc);
}

}  // namespace eng

// Fonts: faces found through fontconfig and opened with FreeType, cairo's
// scaled fonts, metrics and widths, and the font-family enumeration.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "gdi.hpp"

namespace melvwin {

namespace {

// The dialog faces are drawn in one file of fonts-dejavu-core, so that
// pictures of dialogs are the same on every machine.
constexpr const char *kDialogFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// When the weight reaches kBoldWeight, find_face takes this file for the dialog names, so no bold
// is made up for them.
constexpr const char *kDialogBoldFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The size for a logical font whose height is 0.
constexpr double kDefaultEm = 11;   // 8 points at 96 dots per inch
// em_for_height keeps every size from 1 to this.
constexpr double kLargestEm = 144;  // 108 points
// Weights from 600 up count as bold, both in choosing the dialog file and in the match key.
constexpr int kBoldWeight = 600;

// Compared after upper_text; these names are drawn with the dialog files and never sent to
// fontconfig.
const char16_t *const kDialogFaces[] = {u"", u"MS SHELL DLG", u"MS SHELL DLG 2", u"MS SANS SERIF", u"TAHOMA",
                                        u"SEGOE UI", u"SYSTEM"};

// One opened face file, shared by every match and scaled font that points to it; nothing in this
// file frees it, so those raw pointers stay valid.
struct Face {
  FT_Face ft = nullptr;
  cairo_font_face_t *cairo = nullptr;
  // Kept when the file cannot be opened; em_for_height divides a positive height by it, so 14
  // gives an em of 12.
  double cell_per_em = 1.164;  // (ascender - descender) / em
  // Reported as vector and TrueType in the text metrics and the family enumeration.
  bool outline = true;
  std::u16string family;
};

// The face chosen for a logical font, with the bold and slant that cairo must add because the file
// lacks them.
struct Match {
  Face *face = nullptr;
  bool bold = false, oblique = false;  // made up by cairo
};

// Every field is guarded by `lock`; the maps are caches that only grow, apart from `matches`,
// which a new font configuration clears.
struct FontEngine {
  std::mutex lock;
  FT_Library library = nullptr;
  FcConfig *config = nullptr;
  std::map<std::pair<std::string, int>, Face *> faces;
  std::map<std::u16string, Match> matches;
  // The key holds the face, the synthesis bits (1 bold, 2 oblique) and em * 64 rounded: em 11
  // gives 704, so ems closer than about 1/128 share one scaled font.
  std::map<std::tuple<Face *, int, long>, cairo_scaled_font_t *> sizes;
  std::map<std::tuple<Face *, int>, cairo_font_face_t *> synthesised;
  // Measured once per scaled font: the average width measures a whole
  // alphabet, and every text extent asks for the height.
  std::map<cairo_scaled_font_t *, FontMetrics> metrics;
};

FontEngine &engine() {
  // Made once on first use, as a static local is, and never destroyed, so fonts stay usable while
  // the program exits. If FreeType fails to start, the library stays null and open_face falls
  // back.
  static FontEngine *instance = [] {
    auto *e = new FontEngine;
    FT_Init_FreeType(&e->library);
    return e;
  }();
  return *instance;
}

// Decodes fontconfig and FreeType names: lead byte 0xC3 means one continuation byte, c = 0xC3 &
// 0x1F = 0x03, and with 0xA9 it becomes (0x03 << 6) | 0x29 = 0xE9. Code points from 0x10000 up
// become a pair: 0x1F600 gives 0xD83D, 0xDE00.
std::u16string utf16_of(const char *utf8) {
  std::u16string out;
  if (utf8 == nullptr) return out;
  const auto *s = reinterpret_cast<const unsigned char *>(utf8);
  while (*s != 0) {
    uint32_t c = *s++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more > 0) c &= 0x3F >> more;
    for (; more > 0 && (*s & 0xC0) == 0x80; --more) c = (c << 6) | (*s++ & 0x3F);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Opens a face file once; the lock is held.
Face *open_face(FontEngine &e, const std::string &file, int index) {
  // operator[] adds a null slot on first sight; the slot is filled whether or not the file opens,
  // so a bad file is tried only once.
  auto &slot = e.faces[{file, index}];
  if (slot != nullptr) return slot;
  auto *face = new Face;
  if (e.library != nullptr && FT_New_Face(e.library, file.c_str(), index, &face->ft) == 0) {
    face->cairo = cairo_ft_font_face_create_for_ft_face(face->ft, 0);
    if (face->ft->units_per_EM > 0)
      face->cell_per_em = static_cast<double>(face->ft->ascender - face->ft->descender) / face->ft->units_per_EM;
    face->outline = FT_IS_SCALABLE(face->ft);
    face->family = utf16_of(face->ft->family_name);
  } else {
    face->ft = nullptr;
    face->cairo = cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    face->family = u"DejaVu Sans";
  }
  slot = face;
  return face;
}

FcConfig *config(FontEngine &e) {
  // Loaded on first need, under the lock the callers hold; PlatUseFontConfiguration may swap it.
  if (e.config == nullptr) e.config = FcInitLoadConfigAndFonts();
  return e.config;
}

// The face fontconfig gives for a name, weight and slant; the lock is held.
Match find_face(FontEngine &e, const std::u16string &name, LONG weight, bool italic) {
  std::u16string upper = upper_text(name);
  const bool bold = weight >= kBoldWeight;
  // Only the slant is made up here: the dialog file of the right weight is opened, and oblique
  // follows italic.
  if (std::find(std::begin(kDialogFaces), std::end(kDialogFaces), upper) != std::end(kDialogFaces))
    return Match{open_face(e, bold ? kDialogBoldFace : kDialogFace, 0), false, italic};
  FcPattern *pattern = FcPatternCreate();
  const std::string family = utf8_of(name);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  // A weight of 0 is taken as FW_NORMAL, then moved from the 1 to 1000 scale to fontconfig's.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : FW_NORMAL));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions fill in the pattern before FcFontMatch, as fontconfig expects.
  FcConfigSubstitute(config(e), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *found = FcFontMatch(config(e), pattern, &result);
  // The regular dialog file, with made-up bold and slant, stands when fontconfig gives no match or
  // no file.
  Match m{open_face(e, kDialogFace, 0), bold, italic};
  FcChar8 *file = nullptr;
  int index = 0, found_weight = FC_WEIGHT_REGULAR, found_slant = FC_SLANT_ROMAN;
  if (found != nullptr && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &found_weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &found_slant);
    m.face = open_face(e, reinterpret_cast<const char *>(file), index);
    // Bold is made up only over a file lighter than bold, and slant only over an upright file, so
    // a real italic is never slanted twice.
    m.bold = bold && found_weight < FcWeightFromOpenType(kBoldWeight);
    m.oblique = italic && found_slant == FC_SLANT_ROMAN;
  }
  if (found != nullptr) FcPatternDestroy(found);
  FcPatternDestroy(pattern);
  return m;
}

Match match_of(const LOGFONTW &lf) {
  FontEngine &e = engine();
  const std::u16string name(lf.lfFaceName, std::char_traits<char16_t>::length(lf.lfFaceName));
  // The key is the upper-cased name, '|', then characters 0 or 1 for bold and italic; weights 700
  // and 800 of one name share a match.
  const std::u16string key = upper_text(name) + u'|' + static_cast<char16_t>(lf.lfWeight >= kBoldWeight) +
                             static_cast<char16_t>(lf.lfItalic != 0);
  std::lock_guard<std::mutex> guard(e.lock);
  auto it = e.matches.find(key);
  // find_face runs under the lock, which keeps open_face and the config loader from racing.
  if (it == e.matches.end()) it = e.matches.emplace(key, find_face(e, name, lf.lfWeight, lf.lfItalic != 0)).first;
  // Returned by value for use after the lock is released; the Face it points to is never freed.
  return it->second;
}

// The cairo face of a match, with cairo's made-up bold and slant.
cairo_font_face_t *cairo_face(FontEngine &e, const Match &m) {
  // cairo cannot add bold or slant to a face without FreeType, so such a face is used as it is.
  const int synthesis = (m.bold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (m.oblique ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
  if (synthesis == 0 || m.face->ft == nullptr) return m.face->cairo;
  // A separate cairo face per face and synthesis keeps the plain face free of the synthesis
  // settings.
  auto &slot = e.synthesised[{m.face, synthesis}];
  if (slot == nullptr) {
    slot = cairo_ft_font_face_create_for_ft_face(m.face->ft, 0);
    cairo_ft_font_face_set_synthesize(slot, static_cast<unsigned int>(synthesis));
  }
  return slot;
}

// A handle that is not a live font falls back to the default font's object.
const GdiObject *font_object(HGDIOBJ font) {
  const GdiObject *o = gdi_object(font);
  if (o == nullptr || o->kind != GdiObject::kFont) o = gdi_object(default_font());
  return o;
}

// The match is taken before locking, because match_of takes the same non-recursive mutex.
cairo_scaled_font_t *scaled(const GdiObject &font) {
  const Match m = match_of(font.logfont);
  FontEngine &e = engine();
  // These bits serve only as part of the cache key, next to the face.
  const int synthesis = (m.bold ? 1 : 0) | (m.oblique ? 2 : 0);
  std::lock_guard<std::mutex> guard(e.lock);
  auto &slot = e.sizes[{m.face, synthesis, std::lround(font.em * 64)}];
  if (slot == nullptr) {
    cairo_matrix_t size, identity;
    // The font matrix scales by the em in pixels, and the device matrix is identity, so one unit
    // is one pixel.
    cairo_matrix_init_scale(&size, font.em, font.em);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t *options = cairo_font_options_create();
    // The options are fixed for every font, so hinting and the metrics it rounds do not depend on
    // desktop settings.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    // Kept in the cache for the engine's life; nothing here destroys it.
    slot = cairo_scaled_font_create(cairo_face(e, m), &size, &identity, options);
    cairo_font_options_destroy(options);
  }
  return slot;
}

// The glyph of one character (0 when the face has none).
unsigned long glyph_of(cairo_scaled_font_t *font, char16_t c) {
  // A lone surrogate becomes U+FFFD through utf8_of, so it gets that character's glyph or 0.
  const std::string utf8 = utf8_of(std::u16string_view(&c, 1));
  cairo_glyph_t *glyphs = nullptr;
  int count = 0;
  unsigned long index = 0;
  if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.c_str(), static_cast<int>(utf8.size()), &glyphs, &count,
                                       nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
      count > 0)
    index = glyphs[0].index;
  // cairo_glyph_free accepts null, so a failed conversion frees nothing.
  cairo_glyph_free(glyphs);
  return index;
}

// What the family enumeration hands the callback for one style.
struct FamilyStyle {
  std::u16string family;
  std::u16string style;
  std::string file;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  bool monospace = false;
  bool outline = false;
};

// Reads every installed style from fontconfig under the lock, then sorts, so equal families lie
// side by side for EnumFontFamiliesW.
std::vector<FamilyStyle> installed_styles() {
  FontEngine &e = engine();
  std::vector<FamilyStyle> styles;
  std::lock_guard<std::mutex> guard(e.lock);
  FcPattern *all = FcPatternCreate();
  FcObjectSet *fields = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_SPACING,
                                         FC_FONTFORMAT, nullptr);
  FcFontSet *set = FcFontList(config(e), all, fields);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcPattern *p = set->fonts[i];
    FcChar8 *family = nullptr, *style = nullptr, *file = nullptr, *format = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch) continue;
    FamilyStyle s;
    // Cut to LF_FACESIZE - 1 units, so describe_style's copy leaves the closing NUL in place.
    s.family = utf16_of(reinterpret_cast<const char *>(family)).substr(0, LF_FACESIZE - 1);
    if (FcPatternGetString(p, FC_STYLE, 0, &style) == FcResultMatch) s.style = utf16_of(reinterpret_cast<const char *>(style));
    if (FcPatternGetString(p, FC_FILE, 0, &file) == FcResultMatch) s.file = reinterpret_cast<const char *>(file);
    FcPatternGetInteger(p, FC_INDEX, 0, &s.index);
    FcPatternGetInteger(p, FC_WEIGHT, 0, &s.weight);
    FcPatternGetInteger(p, FC_SLANT, 0, &s.slant);
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
    // FC_MONO and FC_CHARCELL count as monospace; FC_DUAL, being below FC_MONO, stays
    // proportional.
    s.monospace = spacing >= FC_MONO;
    // TrueType and OpenType outlines count as TrueType, as the platform counts them.
    if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
      const std::string f = reinterpret_cast<const char *>(format);
      // Any other format, or none, leaves outline false.
      s.outline = f == "TrueType" || f == "CFF";
    }
    styles.push_back(std::move(s));
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(all);
  // The same order on every run: family, then weight, slant and file.
  std::sort(styles.begin(), styles.end(), [](const FamilyStyle &a, const FamilyStyle &b) {
    return std::make_tuple(upper_text(a.family), a.weight, a.slant, a.file, a.index) <
           std::make_tuple(upper_text(b.family), b.weight, b.slant, b.file, b.index);
  });
  return styles;
}

// The enumeration's records for one style, at the face's em size.
void describe_style(const FamilyStyle &s, ENUMLOGFONTW &elf, NEWTEXTMETRICW &ntm) {
  // Both records are zeroed first, so each copied name keeps a NUL after it.
  elf = ENUMLOGFONTW{};
  ntm = NEWTEXTMETRICW{};
  FontEngine &e = engine();
  Face *face = nullptr;
  {
    std::lock_guard<std::mutex> guard(e.lock);
    face = open_face(e, s.file, s.index);
  }
  // Sizes are in the face's own units, which ntmSizeEM reports; an unopened face takes 2048, with
  // ascent 1843 (9/10) and descent 512 (1/4).
  const LONG em = face->ft != nullptr && face->ft->units_per_EM > 0 ? face->ft->units_per_EM : 2048;
  const LONG ascent = face->ft != nullptr ? face->ft->ascender : em * 9 / 10;
  const LONG descent = face->ft != nullptr ? -face->ft->descender : em / 4;
  LOGFONTW &lf = elf.elfLogFont;
  // A positive height means cell height, as em_for_height reads it.
  lf.lfHeight = ascent + descent;
  lf.lfWeight = FcWeightToOpenType(s.weight);
  lf.lfItalic = s.slant != FC_SLANT_ROMAN ? 1 : 0;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = 3;  // OUT_STROKE_PRECIS
  lf.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
  lf.lfQuality = 1;        // DRAFT_QUALITY
  lf.lfPitchAndFamily = static_cast<BYTE>(s.monospace ? FIXED_PITCH : VARIABLE_PITCH);
  std::memcpy(lf.lfFaceName, s.family.c_str(), s.family.size() * sizeof(WCHAR));
  const std::u16string full = (s.family + u" " + s.style).substr(0, LF_FULLFACESIZE - 1);
  std::memcpy(elf.elfFullName, full.c_str(), full.size() * sizeof(WCHAR));
  const std::u16string style = s.style.substr(0, LF_FACESIZE - 1);
  std::memcpy(elf.elfStyle, style.c_str(), style.size() * sizeof(WCHAR));
  ntm.tmHeight = ascent + descent;
  ntm.tmAscent = ascent;
  ntm.tmDescent = descent;
  // Cell minus em: 1901 + 483 - 2048 = 336.
  ntm.tmInternalLeading = ascent + descent - em;
  // Half the widest advance stands for the average; it is not measured here.
  ntm.tmAveCharWidth = face->ft != nullptr ? static_cast<LONG>(face->ft->max_advance_width) / 2 : em / 2;
  ntm.tmMaxCharWidth = face->ft != nullptr ? static_cast<LONG>(face->ft->max_advance_width) : em;
  ntm.tmWeight = lf.lfWeight;
  ntm.tmDigitizedAspectX = ntm.tmDigitizedAspectY = 96;
  ntm.tmFirstChar = 0x20;
  ntm.tmLastChar = 0xFFFC;
  ntm.tmDefaultChar = 0x1F;
  ntm.tmBreakChar = 0x20;
  ntm.tmItalic = lf.lfItalic;
  ntm.tmCharSet = ANSI_CHARSET;
  // Set TMPF_FIXED_PITCH means a variable pitch.
  ntm.tmPitchAndFamily = static_cast<BYTE>((s.monospace ? 0 : TMPF_FIXED_PITCH) | (s.outline ? TMPF_VECTOR | TMPF_TRUETYPE : 0));
  ntm.ntmSizeEM = static_cast<UINT>(em);
  ntm.ntmCellHeight = static_cast<UINT>(ascent + descent);
  ntm.ntmAvgWidth = static_cast<UINT>(ntm.tmAveCharWidth);
}

}  // namespace

// A valid pair is joined first: 0xD83D, 0xDE00 give 0x1F600, written as F0 9F 98 80. A lone
// surrogate becomes U+FFFD, written as EF BF BD.
std::string utf8_of(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Negative heights are ems in pixels and 0 keeps the default of 11.
double em_for_height(const LOGFONTW &logfont) {
  double em = kDefaultEm;
  if (logfont.lfHeight < 0) {
    em = -static_cast<double>(logfont.lfHeight);
  } else if (logfont.lfHeight > 0) {
    // A positive height is the cell height, divided by cell_per_em: 14 / 1.164 = 12.03 gives 12,
    // never below 1.
    em = std::max(1.0, std::round(logfont.lfHeight / match_of(logfont).face->cell_per_em));
  }
  // Sizes come from templates on disk too: a bounded set keeps the cache of
  // scaled fonts (and FreeType's work) small.
  return std::clamp(em, 1.0, kLargestEm);
}

cairo_scaled_font_t *scaled_font(HGDIOBJ font) { return scaled(*font_object(font)); }

const LOGFONTW &font_record(HGDIOBJ font) { return font_object(font)->logfont; }

// Metrics are cached per scaled font, so ems that share one scaled font share these numbers.
FontMetrics font_metrics(HGDIOBJ font) {
  cairo_scaled_font_t *scaled = scaled_font(font);
  FontEngine &e = engine();
  FontMetrics m;
  bool known = false;
  {
    std::lock_guard<std::mutex> guard(e.lock);
    auto it = e.metrics.find(scaled);
    if (it != e.metrics.end()) m = it->second, known = true;
  }
  // The lock is released while measuring, because text_width goes through match_of and scaled,
  // which take it. Two threads may measure at once; emplace keeps the first.
  if (!known) {
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(scaled, &fe);
    m.ascent = static_cast<int>(std::ceil(fe.ascent));
    // Each part is rounded up on its own: ascent 8.6 and descent 2.2 give 9 + 3 = 12.
    m.height = m.ascent + static_cast<int>(std::ceil(fe.descent));
    m.maximum = static_cast<int>(std::ceil(fe.max_x_advance));
    const int alphabet = text_width(font, u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Half the width of the 52 letters, rounded: 312 pixels give 312 / 26 = 12, then (12 + 1) / 2
    // = 6.
    m.average = (alphabet / 26 + 1) / 2;
    std::lock_guard<std::mutex> guard(e.lock);
    e.metrics.emplace(scaled, m);
  }
  // Two ems may share a scaled font yet round apart.
  m.em = static_cast<int>(std::lround(font_object(font)->em));
  return m;
}

int text_width(HGDIOBJ font, std::u16string_view text) {
  if (text.empty()) return 0;
  cairo_text_extents_t te;
  cairo_scaled_font_text_extents(scaled_font(font), utf8_of(text).c_str(), &te);
  // The whole string's advance is rounded once, so it can differ from the sum of rounded
  // per-character widths.
  return static_cast<int>(std::lround(te.x_advance));
}

// Average width and cell height from font_metrics, as a pair.
SIZE base_units(HFONT font) {
  const FontMetrics m = font_metrics(font);
  return SIZE{m.average, m.height};
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  DeviceContext *dc = dc_of(hdc);
  // A null string is allowed only with count 0, which gives width 0 and the font's height.
  if (dc == nullptr || psizl == nullptr || (lpString == nullptr && c > 0) || c < 0) {
    SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  psizl->cx = text_width(dc->state.font, std::u16string_view(lpString == nullptr ? u"" : lpString, static_cast<size_t>(c)));
  psizl->cy = font_metrics(dc->state.font).height;
  return TRUE;
}

PLATAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr || lptm == nullptr) {
    SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const GdiObject &font = *font_object(dc->state.font);
  const FontMetrics m = font_metrics(dc->state.font);
  const Match match = match_of(font.logfont);
  std::memset(lptm, 0, sizeof *lptm);
  lptm->tmHeight = m.height;
  lptm->tmAscent = m.ascent;
  lptm->tmDescent = m.height - m.ascent;
  // Height minus the rounded em, never below zero: height 13 at em 11 gives 2.
  lptm->tmInternalLeading = std::max(0, m.height - m.em);
  lptm->tmAveCharWidth = m.average;
  lptm->tmMaxCharWidth = m.maximum;
  lptm->tmWeight = font.logfont.lfWeight != 0 ? font.logfont.lfWeight : FW_NORMAL;
  lptm->tmDigitizedAspectX = lptm->tmDigitizedAspectY = 96;
  lptm->tmFirstChar = 0x20;
  lptm->tmLastChar = 0xFFFC;
  lptm->tmDefaultChar = 0x1F;
  lptm->tmBreakChar = 0x20;
  lptm->tmItalic = font.logfont.lfItalic != 0 ? 1 : 0;
  lptm->tmUnderlined = font.logfont.lfUnderline != 0 ? 1 : 0;
  lptm->tmStruckOut = font.logfont.lfStrikeOut != 0 ? 1 : 0;
  // DEFAULT_CHARSET is reported as ANSI_CHARSET; any other set is kept.
  lptm->tmCharSet = font.logfont.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : font.logfont.lfCharSet;
  const bool fixed = match.face->ft != nullptr && FT_IS_FIXED_WIDTH(match.face->ft);
  lptm->tmPitchAndFamily =
      static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | (match.face->outline ? TMPF_VECTOR | TMPF_TRUETYPE : 0));
  return TRUE;
}

PLATAPI BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
  DeviceContext *dc = dc_of(hdc);
  // Each code goes to glyph_of as one UTF-16 unit, hence the 0xFFFF limit; lpABC must hold wLast -
  // wFirst + 1 entries.
  if (dc == nullptr || lpABC == nullptr || wLast < wFirst || wLast > 0xFFFF) {
    SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  cairo_scaled_font_t *font = scaled_font(dc->state.font);
  for (UINT c = wFirst; c <= wLast; ++c) {
    cairo_glyph_t glyph{glyph_of(font, static_cast<char16_t>(c)), 0, 0};
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(font, &glyph, 1, &te);
    const int advance = static_cast<int>(std::lround(te.x_advance));
    ABC &abc = lpABC[c - wFirst];
    // A character without a glyph gets glyph 0, and its ink and advance are those of glyph 0.
    if (te.width <= 0) {  // no ink: all of it is space after
      abc = ABC{0, 0, advance};
      continue;
    }
    // A is the bearing rounded down, B the ink rounded outward, C the rest of the advance: bearing
    // 0.4, width 5.2 and advance 7 give 0, 6 and 1.
    abc.abcA = static_cast<int>(std::floor(te.x_bearing));
    abc.abcB = static_cast<UINT>(std::ceil(te.x_bearing + te.width) - abc.abcA);
    abc.abcC = advance - abc.abcA - static_cast<int>(abc.abcB);
  }
  return TRUE;
}

PLATAPI int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  DeviceContext *dc = dc_of(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::u16string &family = match_of(font_object(dc->state.font)->logfont).face->family;
  // With no buffer, the family's length plus its NUL is returned.
  if (lpName == nullptr) return static_cast<int>(family.size() + 1);
  return copy_text(family, lpName, c);
}

PLATAPI int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
  if (dc_of(hdc) == nullptr || lpProc == nullptr) {
    SetLastError(dc_of(hdc) == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::vector<FamilyStyle> styles = installed_styles();
  // With a name, every style of the family equal to it (ignoring case) is reported; without one,
  // one style per family.
  const std::u16string wanted = lpLogfont == nullptr ? u"" : upper_text(text_of(lpLogfont));
  const auto call = [&](const FamilyStyle &s) {
    ENUMLOGFONTW elf;
    NEWTEXTMETRICW ntm;
    describe_style(s, elf, ntm);
    return lpProc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW *>(&ntm), s.outline ? TRUETYPE_FONTTYPE : 0,
                  lParam);
  };
  // The style nearest the regular weight, upright, stands for its family.
  const auto distance = [](const FamilyStyle &x) {
    // A slant adds 1000, so any upright style wins. On a tie the first in sorted order, the
    // lighter one, is kept: upright weights 50, 80 and 200 give 80.
    return std::abs(x.weight - FC_WEIGHT_REGULAR) + (x.slant != FC_SLANT_ROMAN ? 1000 : 0);
  };
  // The callback's last answer is returned, or 1 if nothing was reported; a 0 stops the
  // enumeration at once and is returned.
  int answer = 1;
  for (size_t first = 0; first < styles.size();) {
    const std::u16string family = upper_text(styles[first].family);
    size_t end = first;
    while (end < styles.size() && upper_text(styles[end].family) == family) ++end;
    if (lpLogfont == nullptr) {
      size_t best = first;
      for (size_t j = first; j < end; ++j)
        if (distance(styles[j]) < distance(styles[best])) best = j;
      answer = call(styles[best]);
      if (answer == 0) return 0;
    } else if (family == wanted) {
      for (size_t j = first; j < end; ++j) {
        answer = call(styles[j]);
        if (answer == 0) return 0;
      }
    }
    first = end;
  }
  return answer;
}

// A null path loads the default configuration again. Otherwise the file must open, parse and
// build; on any failure FALSE is returned with ERROR_INVALID_PARAMETER and the current
// configuration stays.
PLATAPI BOOL PlatUseFontConfiguration(const char *fonts_conf) {
  FcConfig *loaded = nullptr;
  if (fonts_conf == nullptr) {
    loaded = FcInitLoadConfigAndFonts();
  } else if (std::FILE *file = std::fopen(fonts_conf, "rb")) {
    // fontconfig takes a missing file quietly for an empty one.
    std::fclose(file);
    loaded = FcConfigCreate();
    if (loaded != nullptr && (!FcConfigParseAndLoad(loaded, reinterpret_cast<const FcChar8 *>(fonts_conf), FcFalse) ||
                              !FcConfigBuildFonts(loaded))) {
      FcConfigDestroy(loaded);
      loaded = nullptr;
    }
  }
  if (loaded == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FontEngine &e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  // The old configuration is destroyed under the lock, so no find_face or installed_styles call is
  // using it.
  if (e.config != nullptr) FcConfigDestroy(e.config);
  e.config = loaded;
  // Names are matched again against the new fonts; opened faces stay, as
  // cairo's fonts made from them may still be in use.
  e.matches.clear();
  return TRUE;
}

}  // extern "C"

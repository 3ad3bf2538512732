// The font of a text call: its sizes from the font transform, the
// description the device-font and download routes fill, the rules that
// send a font as outlines or name a printer font, and the page's font
// cache that keeps a font from being described twice.
#include <cmath>
#include <cstring>

#include "gr64/device_codes.hpp"
#include "gr64/drawing_setters.hpp"
#include "gr64/text/text_output.hpp"
#include "gr64/writer/trigonometry.hpp"
#include "plat/errors.h"

namespace {

// Transform entries are scaled by 5000 and truncated to integers: an eM11 of 0.7071 becomes 3535.
constexpr float kAngleScale = 5000.0f;    // the transform's direction as integers for OutArcTan
constexpr int16_t kArcTanLimit = 32767;
constexpr uint32_t kOsVersionNamesTmp = 6;  // from this major version on, more names mean a temporary font

// Byte codes of names the printer treats apart.
constexpr uint8_t kEudcName[] = {'E', 'U', 'D', 'C'};
constexpr uint8_t kFullWidthDfg[] = {0x82, 0x63, 0x82, 0x65, 0x82, 0x66};  // full-width D, F, G
constexpr uint8_t kMincho[] = {0x96, 0xBE, 0x92, 0xA9};
constexpr uint8_t kGothic[] = {0xBA, 0xDE, 0xBC, 0xAF, 0xB8};  // half-width katakana
constexpr uint8_t kVerticalMark = 0x40;                        // '@' before a vertical face
constexpr char16_t kEndUserFirst = 0xE000;
constexpr char16_t kEndUserLast = 0xF8FF;
constexpr char16_t kGaiji[] = {0x5916, 0x5B57};  // "external character"

// Offsets count bytes from the start of the metrics. An offset of zero or below gives an empty
// name.
const char16_t *NameAt(const IFIMETRICS *metrics, PTRDIFF offset) {
  if (offset <= 0) return u"";
  return reinterpret_cast<const char16_t *>(reinterpret_cast<const uint8_t *>(metrics) + offset);
}

// At most 128 units of `name` as printer byte codes, terminated.
void ConvertName(const char16_t *name, uint8_t *out) {
  // The unit count is capped at kFontNameUnits and passed to the converter as a byte count, two
  // per unit. out must hold the converted bytes plus the terminator written after them.
  uint32_t units = GrWideStrLen(name);
  if (units > kFontNameUnits) units = kFontNameUnits;
  const uint32_t bytes = GrUnicodeToDeviceCodes(out, name, units * 2, kDeviceCodesMode);
  out[bytes] = 0;
}

// NameEquals needs the whole zero-terminated name to equal the given bytes. NameBegins needs only
// a prefix, and strncmp stops early at a zero byte in either.
template <size_t N>
bool NameEquals(const uint8_t *name, const uint8_t (&bytes)[N]) {
  return std::strlen(reinterpret_cast<const char *>(name)) == N && std::memcmp(name, bytes, N) == 0;
}
template <size_t N>
bool NameBegins(const uint8_t *name, const uint8_t (&bytes)[N]) {
  return std::strncmp(reinterpret_cast<const char *>(name), reinterpret_cast<const char *>(bytes), N) == 0;
}

// Tries each start position of name. An empty name never matches, and a match cannot run past
// name's terminator unless part holds a zero.
bool WideContains(const char16_t *name, const char16_t *part, size_t partLength) {
  for (; *name != 0; ++name) {
    size_t i = 0;
    while (i < partLength && name[i] == part[i]) ++i;
    if (i == partLength) return true;
  }
  return false;
}
// Only the all-lower and all-upper spellings count; ".Tmp" is not matched.
bool HasTmp(const char16_t *name) { return WideContains(name, u".tmp", 4) || WideContains(name, u".TMP", 4); }
// An empty name is not taken as all digits.
bool AllDigits(const char16_t *name) {
  if (*name == 0) return false;
  for (; *name != 0; ++name)
    if (*name < u'0' || *name > u'9') return false;
  return true;
}

// The rules of both names: "EUDC", the full-width D F G prefix and the
// "external character" word.
void EndUserNameRules(const DriverPdev *device, const uint8_t *converted, const char16_t *wide, uint8_t *kind) {
  // Order matters. A name that is exactly EUDC turns the kind to outlines when end-user characters
  // are on, and otherwise turns outlines chosen earlier back into resident. The two later rules
  // can only set outlines again. This runs for the family and then the face, so a face named EUDC
  // can undo outlines set earlier.
  const bool endUser = GrEndUserCharactersOn(device);
  if (NameEquals(converted, kEudcName)) {
    if (endUser) *kind = kFontKindOutlines;
    else if (*kind == kFontKindOutlines) *kind = kFontKindResident;
  }
  if (*kind != kFontKindOutlines && NameBegins(converted, kFullWidthDfg)) *kind = kFontKindOutlines;
  if (endUser && WideContains(wide, kGaiji, 2)) *kind = kFontKindOutlines;
}

// Scans the first cGlyphs UTF-16 units of the original text for any unit in the Unicode Private
// Use Area (U+E000 to U+F8FF). A string without its original text counts as having none.
bool HasEndUserCharacter(const STROBJ *string) {
  if (string->pwszOrg == nullptr) return false;
  for (ULONG k = 0; k < string->cGlyphs; ++k)
    if (string->pwszOrg[k] >= kEndUserFirst && string->pwszOrg[k] <= kEndUserLast) return true;
  return false;
}

// The UTF-16 name the record carries, cut so that `suffix` fits whole.
void CopyWideName(const char16_t *name, const char16_t *suffix, char16_t (&out)[kFaceNameChars]) {
  // The name is cut to leave room for the whole suffix, and the array is zero-filled to its end.
  // With the 3-unit suffix "_1a", at most kFaceNameChars - 3 name units are kept.
  const uint32_t suffixLength = GrWideStrLen(suffix);
  uint32_t n = 0;
  for (; n + suffixLength < kFaceNameChars && name[n] != 0; ++n) out[n] = name[n];
  for (uint32_t i = 0; i < suffixLength && n < kFaceNameChars; ++i) out[n++] = suffix[i];
  while (n < kFaceNameChars) out[n++] = 0;
}

// "_" and the font id in lower-case hexadecimal.
void FontIdSuffix(uint32_t id, char16_t (&out)[10]) {
  // Digits are produced lowest first and written out reversed: id 0x1A2B gives "_1a2b" and id 0
  // gives "_0". Eight digits, the underscore and the terminator fill the ten units.
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  char16_t digits[8];
  int n = 0;
  do {
    digits[n++] = kDigits[id & 0xF];
    id >>= 4;
  } while (id != 0);
  int at = 0;
  out[at++] = u'_';
  while (n > 0) out[at++] = digits[--n];
  out[at] = 0;
}

void AppendSuffix(uint8_t *name, const char16_t *suffix) {
  size_t at = std::strlen(reinterpret_cast<const char *>(name));
  // Each unit is narrowed to one byte, which leaves the ASCII suffix from FontIdSuffix unchanged.
  // Copying stops while one byte of kFontNameBytes remains for the terminator.
  for (; *suffix != 0 && at + 1 < kFontNameBytes; ++suffix) name[at++] = static_cast<uint8_t>(*suffix);
  name[at] = 0;
}

int16_t Escapement(const XFORML &xform) {
  int64_t x = GrTruncate(double{xform.eM11} * kAngleScale);
  int64_t y = GrTruncate(double{xform.eM12} * kAngleScale);
  // A large font's direction keeps its angle when halved into 16 bits.
  while (x > kArcTanLimit || x < -kArcTanLimit || y > kArcTanLimit || y < -kArcTanLimit) {
    // Both parts are halved together, which keeps their ratio, and so the angle, roughly the same:
    // eM11 of 10 and eM12 of 0 give 50000 and 0, halved once to 25000 and 0.
    x /= 2;
    y /= 2;
  }
  const int16_t angle = OutArcTan(static_cast<int16_t>(x), static_cast<int16_t>(y));
  // The arctangent is remapped so that 0 stays 0, a negative angle changes sign (-30 gives 30) and
  // a positive one is taken from 360 (90 gives 270).
  return static_cast<int16_t>(angle <= 0 ? -angle : 360 - angle);
}

// Saturates instead of wrapping: 70000 gives 65535.
uint16_t Clamp16(uint32_t v) { return static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v); }

// Writes the description unless the page's font cache holds it.
BOOL DescribeOnce(DriverPdev *device, FONTOBJ *font, const FontDescription &description, bool download) {
  // GrFontCacheHolds records the font before the write. A failed write therefore clears fontValid,
  // so the next call describes the font again instead of taking it as sent.
  if (GrFontCacheHolds(device, font->iUniq, description)) return TRUE;
  const FontSelection selection = GrFontSelection(description);
  const uint8_t *record = download ? OutWriteDownloadFont(&device->state.writer, selection)
                                   : OutWriteFont(&device->state.writer, selection);
  if (record != nullptr) return TRUE;
  device->state.drawing.fontValid = 0;
  return FALSE;
}

}  // namespace

uint32_t GrVectorMagnitude(int32_t a, int32_t b) {
  // Magnitudes are taken in unsigned 64 bits, so INT32_MIN negates without overflow.
  const uint64_t x = a < 0 ? uint64_t{0} - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
  const uint64_t y = b < 0 ? uint64_t{0} - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
  if (x == 0) return static_cast<uint32_t>(y);
  if (y == 0) return static_cast<uint32_t>(x);
  // Each square is below 2^62, so their sum fits. Rounded from the square
  // root, then stepped to the exact answer (the smallest m with m * m at
  // least the sum).
  const uint64_t square = x * x + y * y;
  // The answer is the ceiling of the length. (3, 4) gives 25 and then 5. (1, 1) gives 2, whose
  // root 1.41 truncates to 1 and is stepped up to 2. The largest answer, about 1.42 times 2^31,
  // still fits 32 bits.
  auto m = static_cast<uint64_t>(std::sqrt(static_cast<long double>(square)));
  while (m > 0 && (m - 1) * (m - 1) >= square) --m;
  while (m * m < square) ++m;
  return static_cast<uint32_t>(m);
}

int32_t GrRoundTenths(float v, int32_t n) {
  // Adding 5 before dividing by ten rounds halves up for non-negative values: 1234 gives 123 and
  // 1235 gives 124.
  return static_cast<int32_t>((int64_t{OutFloatToFixed10(v, n)} + 5) / 10);
}

// Fails only when the font has no transform or it cannot be read. Metrics are passed ten times
// larger. The em width uses the transform's first row; the em height, ascent and descent use its
// second row, each made a length by GrVectorMagnitude.
bool GrTextSizes(FONTOBJ *font, const IFIMETRICS *metrics, TextSizes *sizes) {
  XFORMOBJ *xform = FONTOBJ_pxoGetXform(font);
  if (xform == nullptr || XFORMOBJ_iGetXform(xform, &sizes->xform) == DDI_ERROR) return false;
  const XFORML &m = sizes->xform;
  const int32_t em = 10 * int32_t{metrics->fwdUnitsPerEm};
  const int32_t ascender = 10 * int32_t{metrics->fwdWinAscender};
  const int32_t descender = 10 * int32_t{metrics->fwdWinDescender};
  sizes->emWidth = GrVectorMagnitude(GrRoundTenths(m.eM11, em), GrRoundTenths(m.eM12, em));
  sizes->emHeight = GrVectorMagnitude(GrRoundTenths(m.eM21, em), GrRoundTenths(m.eM22, em));
  sizes->ascent = GrVectorMagnitude(GrRoundTenths(m.eM21, ascender), GrRoundTenths(m.eM22, ascender));
  sizes->descent = GrVectorMagnitude(GrRoundTenths(m.eM21, descender), GrRoundTenths(m.eM22, descender));
  return true;
}

// End-user characters are on whenever altFontMode is nonzero.
bool GrEndUserCharactersOn(const DriverPdev *device) { return device->altFontMode != 0; }

bool GrMirroredFont(const XFORML &xform) {
  // A font is mirrored when the scaled, truncated eM11 and eM22 have opposite signs. An entry
  // whose magnitude times 5000 is below 1 counts as zero, so an eM11 of -0.0001 never makes a font
  // mirrored.
  const int32_t across = GrTruncate(double{xform.eM11} * kAngleScale);
  const int32_t down = GrTruncate(double{xform.eM22} * kAngleScale);
  return (across < 0 && down > 0) || (across > 0 && down < 0);
}

// Starts from an empty description so nothing from an earlier call survives. Fills the fields both
// routes share and leaves the kind and the byte-code names to GrTextOutDeviceFont or
// GrTextOutDownloadFont.
void GrDescribeCommon(DriverPdev *, STROBJ *string, FONTOBJ *font, const IFIMETRICS *metrics,
                      const TextSizes &sizes, FontDescription *out) {
  *out = FontDescription{};
  out->italic = (font->flFontType & kSimulatedItalic) != 0 ? 1 : 0;
  out->bold = (font->flFontType & kSimulatedBold) != 0 ? 1 : 0;
  out->boldCopy = out->bold;
  out->vertical = (string->flAccel & SO_VERTICAL) != 0 ? 1 : 0;
  out->weight = metrics->usWinWeight;
  out->escapement = Escapement(sizes.xform);
  out->emWidth = Clamp16(sizes.emWidth);
  out->emHeight = Clamp16(sizes.emHeight);
  const int32_t average = 10 * int32_t{metrics->fwdAveCharWidth};
  out->averageWidth = Clamp16(GrVectorMagnitude(GrRoundTenths(sizes.xform.eM11, average),
                                                GrRoundTenths(sizes.xform.eM12, average)));
  // Internal leading is ascent plus descent minus the unclamped em height, held between 0 and
  // INT16_MAX: 900 + 200 - 1000 gives 100.
  const int64_t leading = int64_t{sizes.ascent} + sizes.descent - sizes.emHeight;
  out->internalLeading = static_cast<int16_t>(leading < 0 ? 0 : (leading > INT16_MAX ? INT16_MAX : leading));
  out->charSet = metrics->jWinCharSet;
  out->pitchAndFamily = metrics->jWinPitchAndFamily;
  out->defaultChar = metrics->wcDefaultChar;
  out->indexFlag = (string->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0 ? kTextGlyphIndexes : kTextCharacters;
  CopyWideName(NameAt(metrics, metrics->dpwszFamilyName), u"", out->familyWide);
  CopyWideName(NameAt(metrics, metrics->dpwszFaceName), u"", out->faceWide);
}

// A one-entry cache keyed only by font id and index flag; no other field is compared. A miss
// records the new font at once. A temporary font is recorded as not valid, so it is described on
// every call.
bool GrFontCacheHolds(DriverPdev *device, uint32_t fontId, const FontDescription &font) {
  DrawingStateCache &cache = device->state.drawing;
  if (cache.fontValid != 0 && cache.fontId == fontId && cache.fontIndexFlag == font.indexFlag) return true;
  cache.fontId = fontId;
  cache.fontIndexFlag = font.indexFlag;
  cache.fontValid = font.temporary ? 0 : 1;
  return false;
}

// Copies the description field by field. The escapement and internal leading are cast to unsigned
// 16 bits.
FontSelection GrFontSelection(const FontDescription &font) {
  FontSelection s{};
  s.italic = font.italic;
  s.bold = font.bold;
  s.fontKind = font.kind;
  s.vertical = font.vertical;
  s.style5 = font.reserved;
  s.charSet = font.charSet;
  s.pitchAndFamily = font.pitchAndFamily;
  s.boldCopy = font.boldCopy;
  s.weight = font.weight;
  s.escapement = static_cast<uint16_t>(font.escapement);
  s.s2 = font.emHeight;
  s.s3 = font.emWidth;
  s.s4 = font.averageWidth;
  std::memcpy(s.familyName, font.familyWide, sizeof s.familyName);
  std::memcpy(s.faceName, font.faceWide, sizeof s.faceName);
  s.w1 = static_cast<uint16_t>(font.internalLeading);
  s.w2 = font.defaultChar;
  s.textKind = font.indexFlag;
  return s;
}

BOOL GrTextOutDeviceFont(DriverPdev *device, STROBJ *string, FONTOBJ *font, CLIPOBJ *, const IFIMETRICS *metrics,
                         XFORMOBJ *, const TextSizes &sizes, FontDescription *out) {
  GrDescribeCommon(device, string, font, metrics, sizes, out);
  // From major version kOsVersionNamesTmp on, only the 0x4 bit of fsType forces outlines, and more
  // family names count as temporary. Before that version, either the 0x4 or the 0x8 bit forces
  // outlines.
  const bool laterSystem = device->osVersion.dwMajorVersion >= kOsVersionNamesTmp;
  const uint16_t embedding = metrics->fsType;
  const bool restricted = laterSystem ? (embedding & 0x4) != 0 : (embedding & (0x4 | 0x8)) != 0;
  out->kind = restricted ? kFontKindOutlines : kFontKindResident;
  // A mirrored transform forces outlines whatever the embedding bits say.
  if (GrMirroredFont(sizes.xform)) out->kind = kFontKindOutlines;

  const char16_t *family = NameAt(metrics, metrics->dpwszFamilyName);
  const char16_t *face = NameAt(metrics, metrics->dpwszFaceName);
  ConvertName(family, out->familyName);
  EndUserNameRules(device, out->familyName, family, &out->kind);
  // On later systems, a family holding ".tmp" in either case, "___", or only digits forces
  // outlines. On earlier systems only ".tmp" does.
  if (laterSystem) {
    if (out->kind != kFontKindOutlines && (HasTmp(family) || WideContains(family, u"___", 3) || AllDigits(family)))
      out->kind = kFontKindOutlines;
  } else if (HasTmp(family)) {
    out->kind = kFontKindOutlines;
  }
  ConvertName(face, out->faceName);
  EndUserNameRules(device, out->faceName, face, &out->kind);
  const PdevWriterState &state = device->state;
  // A face with ".tmp" forces outlines only for the single-image print method or a job with apiUse
  // or judgeHook set.
  const bool privateJob = state.printMethod == kPrintMethodSingleImage || state.job.apiUse != 0 || state.job.judgeHook != 0;
  if (privateJob && out->kind != kFontKindOutlines && HasTmp(face)) out->kind = kFontKindOutlines;

  // Glyph-index text always goes as outlines: no rule after this one sets another kind.
  if (out->indexFlag == kTextGlyphIndexes) out->kind = kFontKindOutlines;
  if (GrEndUserCharactersOn(device)) {
    const bool endUserText = HasEndUserCharacter(string) || NameEquals(out->familyName, kEudcName) ||
                             NameEquals(out->faceName, kEudcName);
    if (endUserText) out->kind = kFontKindOutlines;
    // Whenever end-user text is found, both byte-code and wide names get "_" and the font id in
    // hex, so iUniq 0x2F turns family "EUDC" into "EUDC_2f". The temporary mark then keeps the
    // page's font cache from holding the font.
    if (endUserText && out->kind == kFontKindOutlines) {
      char16_t suffix[10];
      FontIdSuffix(font->iUniq, suffix);
      AppendSuffix(out->familyName, suffix);
      AppendSuffix(out->faceName, suffix);
      CopyWideName(family, suffix, out->familyWide);
      CopyWideName(face, suffix, out->faceWide);
      out->temporary = true;
    }
  }
  return DescribeOnce(device, font, *out, false);
}

BOOL GrTextOutDownloadFont(DriverPdev *device, STROBJ *string, FONTOBJ *font, CLIPOBJ *, const IFIMETRICS *metrics,
                           XFORMOBJ *, const TextSizes &sizes, FontDescription *out) {
  GrDescribeCommon(device, string, font, metrics, sizes, out);
  out->kind = kFontKindDownloaded;
  // A name counts as resident when it equals one of the two printer names, either alone or after
  // the vertical mark.
  const auto resident = [](const uint8_t *name) {
    if (NameEquals(name, kMincho) || NameEquals(name, kGothic)) return true;
    return name[0] == kVerticalMark && (NameEquals(name + 1, kMincho) || NameEquals(name + 1, kGothic));
  };
  ConvertName(NameAt(metrics, metrics->dpwszFamilyName), out->familyName);
  if (resident(out->familyName)) out->kind = kFontKindResident;
  ConvertName(NameAt(metrics, metrics->dpwszFaceName), out->faceName);
  // The face is checked only when the family did not already make the font resident. Only the
  // downloaded kind writes the download record; a resident font writes the plain font record.
  if (out->kind == kFontKindDownloaded && resident(out->faceName)) out->kind = kFontKindResident;
  return DescribeOnce(device, font, *out, out->kind == kFontKindDownloaded);
}

POINTL GrCellTop(POINTL position, uint32_t ascent, int escapement) {
  // Moves the position back by the ascent along the escapement's direction. The >> 14 treats
  // OutSin and OutCos as having 14 fraction bits, so a factor of 16384 moves the point by the full
  // ascent.
  const int64_t a = ascent;
  return POINTL{static_cast<LONG>(position.x - ((a * OutSin(escapement)) >> 14)),
                static_cast<LONG>(position.y - ((a * OutCos(escapement)) >> 14))};
}

// Text in vector mode: the font description every route fills, the sizes
// taken from the font transform, the glyphs of a string with their places,
// and the routes that send them (device fonts, glyph runs, text runs,
// outlines, downloaded glyphs).
#pragma once

#include <cstdint>

#include "gr64/driver_pdev.hpp"
#include "gr64/writer/text_records.hpp"
#include "plat/engine/text.h"

inline constexpr uint32_t kFontNameBytes = 260;
inline constexpr uint32_t kFontNameUnits = 128;  // UTF-16 units of a name that are converted

// Kinds of a description.
inline constexpr uint8_t kFontKindResident = 2;  // the printer's font, named
inline constexpr uint8_t kFontKindOutlines = 4;  // the glyphs' outlines
inline constexpr uint8_t kFontKindDownloaded = 5;

inline constexpr FLONG kSimulatedBold = 0x2000;    // FO_SIM_BOLD
inline constexpr FLONG kSimulatedItalic = 0x4000;  // FO_SIM_ITALIC

// The font of one call, built on the stack.
struct FontDescription {
  uint8_t italic;
  uint8_t bold;
  uint8_t kind;          // kFontKind*
  uint8_t vertical;
  uint8_t reserved;
  uint8_t charSet;
  uint8_t pitchAndFamily;
  uint8_t boldCopy;
  uint16_t weight;
  int16_t escapement;    // whole degrees, 0 to 359
  uint16_t emHeight;     // device pixels
  uint16_t emWidth;
  uint16_t averageWidth;
  uint8_t familyName[kFontNameBytes];  // printer byte codes, NUL-terminated
  uint8_t faceName[kFontNameBytes];
  int16_t internalLeading;
  uint16_t defaultChar;
  uint8_t indexFlag;     // kTextGlyphIndexes or kTextCharacters
  // The names the record carries (UTF-16; see the writer's FontSelection),
  // with the "_<id>" suffix of end-user text.
  char16_t familyWide[kFaceNameChars];
  char16_t faceWide[kFaceNameChars];
  bool temporary;        // end-user text: the font cache stays invalid
};

// Sizes of a string's font in device pixels, from its transform and metrics.
struct TextSizes {
  XFORML xform;          // notional to device
  uint32_t emWidth;
  uint32_t emHeight;
  uint32_t ascent;
  uint32_t descent;
};

// One glyph of a string: its handle, its place on the page and its code
// (the string's UTF-16 unit, a glyph index for glyph-index text).
struct TextGlyph {
  HGLYPH handle;
  POINTL position;
  uint16_t code;
};

// The glyphs of a string in enumeration order, taken from the device's
// pool. Default placement with a character increment places glyph k at
// the string's first position plus k increments.
struct TextGlyphs {
  TextGlyph *glyphs;
  uint32_t count;
};

// The length of the vector (a, b) rounded up: the smallest m with m * m at
// least a * a + b * b.
uint32_t GrVectorMagnitude(int32_t a, int32_t b);
// (trunc(v x n) + 5) / 10.
int32_t GrRoundTenths(float v, int32_t n);
// Fills the sizes; false when the font has no transform.
bool GrTextSizes(FONTOBJ *font, const IFIMETRICS *metrics, TextSizes *sizes);

// The string's glyphs (false: the pool failed, ERROR_NOT_ENOUGH_MEMORY);
// free them with GrFreeTextGlyphs.
bool GrCollectGlyphs(DriverPdev *device, STROBJ *string, TextGlyphs *out);
void GrFreeTextGlyphs(DriverPdev *device, TextGlyphs *glyphs);

// A string's glyphs held for the length of one route.
struct GlyphsHeld {
  DriverPdev *device;
  TextGlyphs glyphs{};
  explicit GlyphsHeld(DriverPdev *d) : device(d) {}
  ~GlyphsHeld() { GrFreeTextGlyphs(device, &glyphs); }
  GlyphsHeld(const GlyphsHeld &) = delete;
  GlyphsHeld &operator=(const GlyphsHeld &) = delete;
};

// The font cache of the page: true when the font is the one last
// described, else it takes the font (valid unless the description is
// temporary) and the caller writes the description.
bool GrFontCacheHolds(DriverPdev *device, uint32_t fontId, const FontDescription &font);

// The description as the writer's FontSelection.
FontSelection GrFontSelection(const FontDescription &font);

// The shared fields of both routes (italic to glyph-index flag, without the
// kind and the names).
void GrDescribeCommon(DriverPdev *device, STROBJ *string, FONTOBJ *font, const IFIMETRICS *metrics,
                      const TextSizes &sizes, FontDescription *out);
// The end-user-character setting (item 364, or bit 0x80 of item 348).
bool GrEndUserCharactersOn(const DriverPdev *device);
// True when the transform mirrors the glyphs (eM11 and eM22 of opposite
// signs).
bool GrMirroredFont(const XFORML &xform);

// Routes; each TRUE/FALSE.
BOOL GrTextOutDeviceFont(DriverPdev *device, STROBJ *string, FONTOBJ *font, CLIPOBJ *clip,
                         const IFIMETRICS *metrics, XFORMOBJ *xform, const TextSizes &sizes,
                         FontDescription *out);
BOOL GrTextOutDownloadFont(DriverPdev *device, STROBJ *string, FONTOBJ *font, CLIPOBJ *clip,
                           const IFIMETRICS *metrics, XFORMOBJ *xform, const TextSizes &sizes,
                           FontDescription *out);
BOOL GrTextOutGlyphRun(DriverPdev *device, FONTOBJ *font, STROBJ *string, const TextSizes &sizes, uint32_t ascent,
                       const FontDescription &description);
// Positions: the glyphs already collected, or null to collect them.
BOOL GrTextOutTextRun(DriverPdev *device, STROBJ *string, const TextSizes &sizes, uint32_t ascent,
                      const FontDescription &description, const TextGlyphs *positions);
BOOL GrTextOutAsPaths(DriverPdev *device, FONTOBJ *font, STROBJ *string, const TextSizes &sizes);
// Downloaded glyphs of a kind-5 description: records 87 for glyphs the
// cache may not keep (an "EUDC" font, a mirrored one), records 83 for
// rotated or vertical text, else glyph definitions and a glyph string.
BOOL GrTextOutEudc(DriverPdev *device, STROBJ *string, FONTOBJ *font, const TextSizes &sizes,
                   const FontDescription &description);

// Records 83 (the printer keeps each glyph, sent once a page) or 87.
BOOL GrDownloadGlyphBitmaps(DriverPdev *device, STROBJ *string, FONTOBJ *font, uint32_t ascent,
                            const FontDescription &description, bool keep);
// Records 84 for the glyphs the cache does not hold, each entered once its
// record was written; false when one could not be sent or entered.
bool GrDownloadGlyphData(DriverPdev *device, FONTOBJ *font, const TextGlyphs &glyphs,
                         const FontDescription &description);
// Glyph definitions and one glyph string (record 85); a string record 85
// cannot carry (a step past 16 bits, more than 65535 glyphs) or whose
// definitions could not be sent goes as records 87.
BOOL GrTextOutDownloaded(DriverPdev *device, STROBJ *string, FONTOBJ *font, uint32_t ascent,
                         const FontDescription &description);

// A point moved back from the baseline to the glyph cell's top along the
// escapement: (x - (ascent sin e) >> 14, y - (ascent cos e) >> 14).
POINTL GrCellTop(POINTL position, uint32_t ascent, int escapement);

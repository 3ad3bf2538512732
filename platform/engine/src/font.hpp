// The engine's font objects: a FreeType face realised at one transform,
// with the glyphs made of it, each at most once.
#pragma once

#include <mutex>

#include "memory.hpp"
#include "plat/engine/text.h"

namespace eng {

// What the engine knows of one glyph of a font. Each part is made on first
// use and kept with the font.
struct GlyphEntry {
  bool measured;          // advance and ink made
  bool bits_tried, path_tried;
  POINTFIX advance;       // on the device, 28.4
  RECTL ink;              // from the glyph's position, whole pixels
  GLYPHDATA *bits;        // null when none could be made
  GLYPHDATA *path;
};

class FontFace;

struct EngineFont {
  FONTOBJ obj;  // first: the FONTOBJ handed out is this record
  FontFace *face;
  XFORMOBJ *notional;       // font units to device
  IFIMETRICS *metrics;      // with its names after it
  double em[4];             // em square to device: m11, m12, m21, m22
  std::mutex lock;          // glyphs are made one at a time
  Vec<GlyphEntry *> glyphs; // by glyph index, null until first used
};

// The live font object at this address, or null.
EngineFont *font_record(const FONTOBJ *pfo);

// The glyph's entry with what mode asks for made (FO_HGLYPHS: only its
// advance and ink); null with ERROR_INVALID_PARAMETER for a glyph the face
// does not hold or cannot make, ERROR_NOT_ENOUGH_MEMORY. The entry's bits
// or path may still be null when they cannot be made (too big, out of
// range). The font's lock must be held.
GlyphEntry *glyph_entry(EngineFont &font, HGLYPH hg, ULONG mode);

// The face's glyph for a character.
HGLYPH glyph_of_char(EngineFont &font, WCHAR wc);

// Opens the face and fills the record; false with the last error set.
bool open_font(EngineFont &font, LPCSTR file, const BYTE *data, ULONG size, ULONG face_index, const XFORML &em,
               FLONG simulations);
// Frees what open_font and glyph_entry made.
void close_font(EngineFont &font);

}  // namespace eng

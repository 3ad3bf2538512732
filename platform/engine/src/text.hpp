// The engine's strings: glyphs of one font object with their positions
// and codes.
#pragma once

#include "font.hpp"
#include "memory.hpp"
#include "plat/engine/text.h"

namespace eng {

struct EngineString {
  STROBJ obj;  // first: the STROBJ handed out is this record
  EngineFont *font;
  Vec<GLYPHPOS> glyphs;
  Vec<WCHAR> codes;
  ULONG next;  // the next glyph STROBJ_bEnum hands out
};

// The live string at this address, or null.
EngineString *string_record(const STROBJ *pstro);

}  // namespace eng

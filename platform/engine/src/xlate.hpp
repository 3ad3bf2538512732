// Colour translations: the engine's XLATEOBJ record and the row conversion
// that every copy and transfer applies to source pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour.hpp"
#include "plat/engine/palette.h"

namespace eng {

struct EngineXlate {
  XLATEOBJ obj;             // first: the XLATEOBJ handed out is this record
  bool has_palettes;        // false for a copy of a caller's table only
  PaletteData src;
  PaletteData dst;
  ULONG table[kMaxPaletteColors];
};

// The engine's record of a translation it made, or null.
EngineXlate *xlate_record(const XLATEOBJ *pxlo);
// A copy owned by the caller (freed with free_xlate): every translation of
// the engine, and the table of any other; null with ERROR_NOT_ENOUGH_MEMORY.
EngineXlate *clone_xlate(const XLATEOBJ *pxlo);
void free_xlate(EngineXlate *xlate);

// How pixel values of one format become pixel values of another.
class Conversion {
 public:
  // Without a translation (or a trivial one) values pass unchanged, except
  // between direct-colour formats, whose colours are converted.
  Conversion(ULONG src_format, ULONG dst_format, const XLATEOBJ *pxlo);
  // True when values pass unchanged.
  bool is_identity() const { return kind_ == Kind::kIdentity; }
  void apply(uint32_t *values, size_t count) const;

 private:
  enum class Kind { kIdentity, kTable, kTranslate, kDirect };
  Kind kind_ = Kind::kIdentity;
  ULONG src_format_;
  ULONG dst_format_;
  const XLATEOBJ *xlo_;
};

// Source pixel values as colours: through the translation's source palette
// when the engine knows it, else as the format reads without a palette.
class SourceColours {
 public:
  SourceColours(const XLATEOBJ *pxlo, ULONG format);
  Rgb operator()(ULONG value) const {
    return palette_ != nullptr ? decode_colour(*palette_, value) : default_decode(format_, value);
  }
  // The source palette, or null when values read as the format does.
  const PaletteData *palette() const { return palette_; }
  ULONG format() const { return format_; }

 private:
  const PaletteData *palette_;
  ULONG format_;
};

// Target pixel values of colours: through the translation's destination
// palette when the engine knows it, else as the format reads without one.
class TargetValues {
 public:
  TargetValues(const XLATEOBJ *pxlo, ULONG format);
  ULONG operator()(Rgb colour) const {
    return palette_ != nullptr ? encode_colour(*palette_, colour) : default_encode(format_, colour);
  }

 private:
  const PaletteData *palette_;
  ULONG format_;
};

}  // namespace eng

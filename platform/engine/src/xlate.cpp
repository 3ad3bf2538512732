// Colour translations between palettes, and the conversion of rows of pixel
// values that copies and transfers apply.
#include "xlate.hpp"

#include <cstring>

#include "memory.hpp"
#include "uniq.hpp"
#include "pixels.hpp"

namespace eng {

namespace {

// The only flags taken from the caller's flExtra; the others are set from the palettes.
constexpr FLONG kCallerFlags = XO_TO_MONO | XO_FROM_CMYK | XO_DEVICE_ICM | XO_HOST_ICM;

// The colour masks of a direct palette (red, green, blue).
bool masks_of(const PaletteData &palette, ULONG out[3]) {
  switch (palette.mode) {
    case PAL_BGR:
      // PAL_BGR holds red in the high byte, PAL_RGB in the low byte.
      out[0] = 0xFF0000u, out[1] = 0x00FF00u, out[2] = 0x0000FFu;
      return true;
    case PAL_RGB:
      out[0] = 0x0000FFu, out[1] = 0x00FF00u, out[2] = 0xFF0000u;
      return true;
    case PAL_BITFIELDS:
      std::memcpy(out, palette.masks, sizeof(palette.masks));
      return true;
    default:
      return false;
  }
}

ULONG translate(const EngineXlate &xlate, ULONG value) {
  // Decodes the value through the source palette into a colour, then encodes that colour for the
  // destination palette.
  return encode_colour(xlate.dst, decode_colour(xlate.src, value));
}

}  // namespace

EngineXlate *xlate_record(const XLATEOBJ *pxlo) { return find_live<EngineXlate>(pxlo); }

EngineXlate *clone_xlate(const XLATEOBJ *pxlo) {
  auto *copy = create_live<EngineXlate>();
  if (copy == nullptr) return nullptr;
  if (const EngineXlate *ours = xlate_record(pxlo)) {
    // One of the engine's own is copied whole, palettes and table included.
    std::memcpy(static_cast<void *>(copy), ours, sizeof(EngineXlate));
  } else {
    // A foreign object keeps its fields but no palettes, and its table only up to
    // kMaxPaletteColors entries.
    copy->obj = *pxlo;
    copy->has_palettes = false;
    copy->obj.cEntries = 0;
    if ((pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr) {
      copy->obj.cEntries = pxlo->cEntries < kMaxPaletteColors ? pxlo->cEntries : kMaxPaletteColors;
      std::memcpy(copy->table, pxlo->pulXlate, copy->obj.cEntries * sizeof(ULONG));
    }
  }
  // Reset so the copy points into its own table, not the source's.
  copy->obj.pulXlate = copy->obj.cEntries != 0 ? copy->table : nullptr;
  return copy;
}

void free_xlate(EngineXlate *xlate) { destroy_live(xlate); }

Conversion::Conversion(ULONG src_format, ULONG dst_format, const XLATEOBJ *pxlo)
    : src_format_(src_format), dst_format_(dst_format), xlo_(pxlo) {
  // A non-trivial translation uses its table when it has one, else the engine's palettes when it
  // is an engine record; otherwise kind_ keeps its initial value.
  if (pxlo != nullptr && (pxlo->flXlate & XO_TRIVIAL) == 0) {
    if ((pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr && pxlo->cEntries != 0)
      kind_ = Kind::kTable;
    else if (xlate_record(pxlo) != nullptr && xlate_record(pxlo)->has_palettes)
      kind_ = Kind::kTranslate;
    return;
  }
  // 24 and 32 bits share a layout; writing cuts or widens the value.
  const bool layouts_differ = (src_format == BMF_16BPP) != (dst_format == BMF_16BPP);
  // Between 16 bits and 24 or 32 bits the default layouts differ, so values are decoded and
  // re-encoded; 24 to 32 needs no conversion.
  if (is_direct_format(src_format) && is_direct_format(dst_format) && layouts_differ) kind_ = Kind::kDirect;
}

void Conversion::apply(uint32_t *values, size_t count) const {
  switch (kind_) {
    case Kind::kIdentity:
      return;
    case Kind::kTable: {
      const ULONG *table = xlo_->pulXlate;
      const ULONG entries = xlo_->cEntries;
      // Values beyond the table become 0.
      for (size_t i = 0; i < count; ++i) values[i] = values[i] < entries ? table[values[i]] : 0;
      return;
    }
    case Kind::kTranslate: {
      const EngineXlate &xlate = *xlate_record(xlo_);
      // Neighbouring pixels are mostly equal: remember the last answer.
      uint32_t last_in = 0, last_out = translate(xlate, 0);
      for (size_t i = 0; i < count; ++i) {
        if (values[i] != last_in) {
          last_in = values[i];
          last_out = translate(xlate, last_in);
        }
        values[i] = last_out;
      }
      return;
    }
    case Kind::kDirect:
      for (size_t i = 0; i < count; ++i)
        values[i] = default_encode(dst_format_, default_decode(src_format_, values[i]));
      return;
  }
}

SourceColours::SourceColours(const XLATEOBJ *pxlo, ULONG format) : palette_(nullptr), format_(format) {
  const EngineXlate *xlate = xlate_record(pxlo);
  // Only an engine translation with palettes supplies a source palette; otherwise palette_ stays
  // null.
  if (xlate != nullptr && xlate->has_palettes) palette_ = &xlate->src;
}

TargetValues::TargetValues(const XLATEOBJ *pxlo, ULONG format) : palette_(nullptr), format_(format) {
  const EngineXlate *xlate = xlate_record(pxlo);
  if (xlate != nullptr && xlate->has_palettes) palette_ = &xlate->dst;
}

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI XLATEOBJ *PlatEngCreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst, FLONG flExtra) {
  const PaletteData *src = palette_of(hpalSrc);
  const PaletteData *dst = palette_of(hpalDst);
  if (src == nullptr || dst == nullptr) return nullptr;
  auto *xlate = create_live<EngineXlate>();
  if (xlate == nullptr) return nullptr;
  xlate->has_palettes = true;
  xlate->src = *src;
  xlate->dst = *dst;
  XLATEOBJ &obj = xlate->obj;
  obj.iUniq = new_uniq();
  obj.flXlate = flExtra & kCallerFlags;
  obj.iSrcType = static_cast<USHORT>(src->mode);
  obj.iDstType = static_cast<USHORT>(dst->mode);
  // Equal palettes mark the translation trivial; an indexed source still gets a table, then of
  // identity entries.
  const bool trivial = same_palette(*src, *dst);
  if (trivial) obj.flXlate |= XO_TRIVIAL;
  if (src->mode == PAL_INDEXED) {
    obj.flXlate |= XO_TABLE;
    obj.cEntries = src->count;
    obj.pulXlate = xlate->table;
    // Each index of an indexed source is translated once here, e.g. entry 3 holds translate(3).
    for (ULONG i = 0; i < src->count; ++i) xlate->table[i] = trivial ? i : translate(*xlate, i);
  }
  return &xlate->obj;
}

PLATAPI VOID PlatEngDeleteXlate(XLATEOBJ *pxlo) { free_xlate(xlate_record(pxlo)); }

PLATAPI ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ *pxlo, ULONG iColor) {
  // A null or trivial translation passes the colour through.
  if (pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL) != 0) return iColor;
  if ((pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr)
    return iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
  const EngineXlate *xlate = xlate_record(pxlo);
  // A foreign translation without a table passes the colour through.
  return xlate != nullptr && xlate->has_palettes ? translate(*xlate, iColor) : iColor;
}

PLATAPI ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ *pxlo, ULONG iPal, ULONG cPal, ULONG *pPal) {
  const EngineXlate *xlate = xlate_record(pxlo);
  if (xlate == nullptr || !xlate->has_palettes) return 0;
  const PaletteData *palette = nullptr;
  bool bitfields = false;
  switch (iPal) {
    case XO_SRCPALETTE:
      palette = &xlate->src;
      break;
    case XO_DESTPALETTE:
    case XO_DESTDCPALETTE:
      palette = &xlate->dst;
      break;
    case XO_SRCBITFIELDS:
      palette = &xlate->src, bitfields = true;
      break;
    case XO_DESTBITFIELDS:
      palette = &xlate->dst, bitfields = true;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  ULONG masks[3];
  const ULONG *values = palette->colors;
  // Only indexed palettes have entries to hand out; direct ones give 0 unless bitfields are asked.
  ULONG available = palette->mode == PAL_INDEXED ? palette->count : 0;
  if (bitfields) {
    // Bitfield requests give the three masks for BGR, RGB or bitfield palettes, and 0 for others.
    available = masks_of(*palette, masks) ? 3 : 0;
    values = masks;
  }
  // A null buffer asks for the count alone.
  if (pPal == nullptr) return available;
  // At most cPal values are copied, and that count is returned.
  const ULONG n = cPal < available ? cPal : available;
  std::memcpy(pPal, values, n * sizeof(ULONG));
  return n;
}

}  // extern "C"

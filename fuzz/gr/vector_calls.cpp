// Drawing calls of applications on a vector device: bytes become paths,
// pens, brushes (solid, hatch, pattern), ROP4s, sources, masks, clips and
// strings in the test fonts (any codes, positions, transforms and text
// flags, on either text route), handed to melvgr's entries as the engine
// hands them; the page written must pass the stream checker.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gr64/ddi_entries.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/page_records.hpp"
#include "model.hpp"
#include "plat/engine/draw.h"
#include "standalone_pdev.hpp"

namespace {

// The bytes as a stream of small numbers; zeros once they run out.
struct Reader {
  // Bytes are taken from the front; `at` only grows, so `done()` turns true once every input byte
  // is used, and each later read gives 0.
  const uint8_t *data;
  size_t size, at = 0;
  bool done() const { return at >= size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint16_t word() { return uint16_t(byte() | byte() << 8); }
  uint32_t dword() { return uint32_t(word() | uint32_t{word()} << 16); }
  // Range is -100 to 1099, so shapes can start off the page's top or left edge. For example, word
  // 1250 gives 1250 % 1200 = 50, then 50 - 100 = -50.
  LONG coordinate() { return LONG(word() % 1200) - 100; }
  // Copies the four bytes' bits straight into a float, so NaN, infinities and denormals reach the
  // pen, font and transform matrices.
  float real() {
    uint32_t bits = dword();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
};

// `sink` is the `std::vector` the `Device` hands over. Every byte is appended and reported
// written, so the writer never sees a short write.
BOOL WINAPI Keep(HANDLE sink, LPVOID bytes, DWORD count, LPDWORD written) {
  auto *out = static_cast<std::vector<uint8_t> *>(sink);
  out->insert(out->end(), static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + count);
  *written = count;
  return TRUE;
}

// The device of one input, writing into the stream it checks.
struct Device {
  std::vector<uint8_t> stream;
  melv::test::StandalonePdev standalone{1000, 1000, &stream, Keep};
  DriverPdev *pdev = standalone.pdev;
  SURFOBJ &surface = standalone.surface;
};

// Width and height are 1 to 16. `so` stays null when creation or locking fails, and callers then
// pass that null surface on. The destructor unlocks before deleting.
struct Bitmap {
  HSURF handle = nullptr;
  SURFOBJ *so = nullptr;
  Bitmap(Reader &in, ULONG format) {
    const LONG width = 1 + in.byte() % 16, height = 1 + in.byte() % 16;
    handle = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{width, height}, 0, format, in.byte() % 2 ? BMF_TOPDOWN : 0, nullptr));
    if (handle == nullptr || (so = EngLockSurface(handle)) == nullptr) return;
    auto *bits = static_cast<uint8_t *>(so->pvBits);
    // Fills all `cjBits` bytes, row padding included, from the input.
    for (ULONG i = 0; i < so->cjBits; ++i) bits[i] = in.byte();
  }
  ~Bitmap() {
    if (so != nullptr) EngUnlockSurface(so);
    if (handle != nullptr) EngDeleteSurface(handle);
  }
};

// Six formats, picked by a byte modulo 6 wherever a bitmap is made.
constexpr ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

// One to three figures, each a move followed by 1 to 12 points drawn as Béziers or a polyline.
// Coordinates times 16 are POINTFIX's 28.4 fixed point. A byte % 16 added to x gives fractions:
// coordinate 10 with byte 3 is 163, that is 10 and 3/16.
PATHOBJ *MakePath(Reader &in) {
  PATHOBJ *path = EngCreatePath();
  const int figures = 1 + in.byte() % 3;
  for (int f = 0; f < figures; ++f) {
    PATHOBJ_bMoveTo(path, POINTFIX{in.coordinate() * 16, in.coordinate() * 16});
    const ULONG points = 1 + in.byte() % 12;
    std::vector<POINTFIX> rest(points);
    for (POINTFIX &p : rest) p = POINTFIX{in.coordinate() * 16 + in.byte() % 16, in.coordinate() * 16};
    if (in.byte() % 2) PATHOBJ_bPolyBezierTo(path, rest.data(), points);
    else PATHOBJ_bPolyLineTo(path, rest.data(), points);
    if (in.byte() % 2) PATHOBJ_bCloseFigure(path);
  }
  return path;
}

void MakeClip(Reader &in, CLIPOBJ *clip) {
  // Zero to four rectangles. Width and height are 0 to 255, so empty rectangles occur.
  std::vector<RECTL> rects(in.byte() % 5);
  for (RECTL &r : rects) {
    r.left = in.coordinate();
    r.top = in.coordinate();
    r.right = r.left + in.byte();
    r.bottom = r.top + in.byte();
  }
  PlatEngSetClipRects(clip, ULONG(rects.size()), rects.data());
  // A byte divisible by 4 (one in four values) sets `iUniq` to 0.
  if (in.byte() % 4 == 0) clip->iUniq = 0;
}

// `pstyle` points into `style`, which is never resized after being filled, so it stays valid as
// long as the pen does.
struct Pen {
  LINEATTRS attributes{};
  std::vector<FLOAT_LONG> style;
  XFORML matrix{};
  XFORMOBJ *xform = nullptr;
  explicit Pen(Reader &in) {
    // Only the low four bits of `fl` are set. Width and miter limit may be any 32-bit value,
    // negative and NaN included.
    attributes.fl = in.byte() & 0xF;
    attributes.iJoin = in.byte() % 4;
    attributes.iEndCap = in.byte() % 4;
    attributes.elWidth.l = LONG(in.dword());
    attributes.eMiterLimit = in.real();
    style.resize(in.byte() % 40);
    for (FLOAT_LONG &s : style) s.l = LONG(in.dword());
    attributes.cstyle = ULONG(style.size());
    attributes.pstyle = style.empty() ? nullptr : style.data();
    if (in.byte() % 2) {
      matrix = XFORML{in.real(), in.real(), in.real(), in.real(), 0, 0};
      xform = PlatEngCreateXform(&matrix);
    }
  }
  ~Pen() { PlatEngDeleteXform(xform); }
};

// A string in one of the test fonts, drawn on either text route.
void DrawText(Reader &in, Device &device, CLIPOBJ *clip, BRUSHOBJ *brush, POINTL *origin) {
  static const char *const kFonts[] = {"plain", "temporary", "eudc", "mincho", "restricted", "digits"};
  const std::string path = std::string(MELV_TEST_FONTS) + "/" + kFonts[in.byte() % 6] + ".ttf";
  XFORML em{};
  // In one case of four, the em matrix is four raw floats. Otherwise a size of 1 to 256 is turned
  // in quarter steps with optional mirroring. For example, size 10 and quarter 1 give c = 0 and s
  // = 10, so `em` is {0, -10, ±10, ±0}.
  if (in.byte() % 4 == 0) {
    em = XFORML{in.real(), in.real(), in.real(), in.real(), 0, 0};
  } else {
    const float size = float(1 + in.byte());
    const int quarter = in.byte() % 4;
    const float c = quarter == 0 ? size : quarter == 2 ? -size : 0, s = quarter == 1 ? size : quarter == 3 ? -size : 0;
    em = XFORML{c, -s, in.byte() % 2 ? -s : s, in.byte() % 2 ? -c : c, 0, 0};
  }
  // Two input bits go to bits 13 and 14 of the font flags.
  FONTOBJ *font = PlatEngCreateFont(path.c_str(), nullptr, 0, 0, &em, FLONG{in.byte() % 4u} << 13);
  if (font == nullptr) return;
  const ULONG count = in.byte() % 48;
  // Only these four placement flags pass the mask. `increment` is a full word in one case of
  // three, else one byte.
  const FLONG accel = in.word() & (SO_FLAG_DEFAULT_PLACEMENT | SO_VERTICAL | SO_REVERSED | SO_GLYPHINDEX_TEXTOUT);
  const ULONG increment = in.byte() % 3 == 0 ? in.word() : in.byte();
  std::vector<WCHAR> codes(count);
  std::vector<POINTL> positions(count);
  POINTL at{in.coordinate(), in.coordinate()};
  for (ULONG k = 0; k < count; ++k) {
    const uint8_t kind = in.byte();
    // One code in three is any 16-bit value; the rest are printable 0x20 to 0x7F.
    codes[k] = kind % 3 == 0 ? WCHAR(in.word()) : WCHAR(0x20 + kind % 0x60);
    positions[k] = at;
    // With default placement, glyphs step by `increment` down or across, backwards under
    // `SO_REVERSED`. Otherwise x moves by a signed word % 4000, so -3999 to 3999, and y jumps in
    // one case of eight.
    if ((accel & SO_FLAG_DEFAULT_PLACEMENT) != 0) {
      const LONG step = (accel & SO_REVERSED) != 0 ? -LONG(increment) : LONG(increment);
      if ((accel & SO_VERTICAL) != 0) at.y += step; else at.x += step;
    } else {
      at.x += int16_t(in.word()) % 4000;
      at.y += in.byte() % 8 == 0 ? int16_t(in.word()) : 0;
    }
  }
  STROBJ *string = PlatEngCreateString(font, count, codes.data(), positions.data(), accel, increment, nullptr);
  if (string != nullptr) {
    // Both switches stay set on the device for later calls of the same input.
    device.pdev->textAsBitmap = in.byte() % 2;
    device.pdev->altFontMode = in.byte() % 2;
    RECTL opaque{in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()};
    RECTL extra[] = {{in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()}, {0, 0, 0, 0}};
    BRUSHOBJ white{0xFFFFFF, nullptr, 0};
    // Bit 0 of `parts` adds the extra rectangles. Bit 1 adds the opaque rectangle with its white
    // brush.
    const uint8_t parts = in.byte();
    DrvTextOut(&device.surface, string, font, clip, parts & 1 ? extra : nullptr, parts & 2 ? &opaque : nullptr, brush,
               parts & 2 ? &white : nullptr, origin, in.word());
    PlatEngDeleteString(string);
  }
  // The font is deleted even when no string could be made.
  PlatEngDeleteFont(font);
}

}  // namespace

// Each input gets a fresh device and stream. Inputs whose job header or page start fails are
// skipped unjudged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader in{data, size};
  Device device;
  device.pdev->state.pathLimitMode = in.byte() % 2;
  RecordWriter *writer = &device.pdev->state.writer;
  OutResetWriter(writer);
  if (OutWriteJobHeader(writer, nullptr) != 1 || OutBeginPage(&device.pdev->state, nullptr) != 1) return 0;
  SURFOBJ *s = &device.surface;
  // The clip persists across calls and is reshaped only by case 6. A realized pattern brush
  // persists too.
  CLIPOBJ *clip = EngCreateClip();
  BRUSHOBJ *pattern = nullptr;
  std::vector<Bitmap *> patterns;
  // At most 24 calls, ending early once the input runs out.
  for (int call = 0; call < 24 && !in.done(); ++call) {
    // 24-bit colour, with the low two bits of a byte as brush flags.
    BRUSHOBJ solid{in.dword() & 0xFFFFFF, nullptr, FLONG{in.byte()} % 4};
    // The pattern brush is used in one case of three when one exists.
    BRUSHOBJ *brush = in.byte() % 3 == 0 && pattern != nullptr ? pattern : &solid;
    CLIPOBJ *useClip = in.byte() % 2 ? clip : nullptr;
    POINTL origin{in.coordinate(), in.coordinate()};
    // Width and height of the target are 1 to 64.
    RECTL target{in.coordinate(), in.coordinate(), 0, 0};
    target.right = target.left + 1 + in.byte() % 64;
    target.bottom = target.top + 1 + in.byte() % 64;
    // Value 7 falls to `default` together with the pattern-brush case.
    switch (in.byte() % 10) {
      case 0: {
        PATHOBJ *path = MakePath(in);
        DrvFillPath(s, path, useClip, brush, &origin, in.word(), in.byte() % 3);
        EngDeletePath(path);
        break;
      }
      case 1:
      case 2: {
        PATHOBJ *path = MakePath(in);
        Pen pen(in);
        if (in.byte() % 2) DrvStrokePath(s, path, useClip, pen.xform, brush, &origin, &pen.attributes, in.word());
        else DrvStrokeAndFillPath(s, path, useClip, pen.xform, brush, &pen.attributes, &solid, &origin, in.word(), 2);
        EngDeletePath(path);
        break;
      }
      case 3: {
        const uint8_t what = in.byte();
        Bitmap source(in, kFormats[what % 6]);
        Bitmap mask(in, BMF_1BPP);
        POINTL from{in.byte() % 20, in.byte() % 20}, maskFrom{in.byte() % 20, in.byte() % 20};
        // `what` picks the format with % 6. Bits 0x10, 0x20 and 0x40 decide whether source, mask
        // and brush are passed or null. The last word is the ROP4.
        DrvBitBlt(s, what & 0x10 ? source.so : nullptr, what & 0x20 ? mask.so : nullptr, useClip, nullptr, &target,
                  &from, &maskFrom, what & 0x40 ? brush : nullptr, &origin, in.word());
        break;
      }
      case 4: {
        const uint8_t what = in.byte();
        Bitmap source(in, kFormats[what % 6]);
        RECTL from{0, 0, 1 + in.byte() % 20, 1 + in.byte() % 20};
        // Bit 0x10 picks the ROP variant, which takes a brush and a ROP4.
        if (what & 0x10)
          DrvStretchBltROP(s, source.so, nullptr, useClip, nullptr, nullptr, &origin, &target, &from, nullptr,
                           COLORONCOLOR, brush, in.word());
        else
          DrvStretchBlt(s, source.so, nullptr, useClip, nullptr, nullptr, &origin, &target, &from, nullptr,
                        COLORONCOLOR);
        break;
      }
      case 5: {
        Bitmap source(in, kFormats[in.byte() % 6]);
        POINTL from{in.byte() % 20, in.byte() % 20};
        DrvCopyBits(s, source.so, useClip, nullptr, &target, &from);
        break;
      }
      case 6:
        MakeClip(in, clip);
        break;
      case 8:
      case 9:
        DrawText(in, device, useClip, brush, &origin);
        break;
      default: {
        // The bitmap is kept until the input ends, because the realized brush was built from its
        // surface.
        auto *bitmap = new Bitmap(in, kFormats[in.byte() % 6]);
        patterns.push_back(bitmap);
        BRUSHOBJ *made = PlatEngCreateBrush(BRUSHOBJ_PATTERN, bitmap->so, nullptr, 0);
        // A new brush replaces the current pattern only when realizing it succeeds. Otherwise the
        // old pattern stays.
        if (made != nullptr && DrvRealizeBrush(made, s, bitmap->so, nullptr, nullptr, in.byte() % 8)) {
          PlatEngDeleteBrush(pattern);
          pattern = made;
        } else {
          PlatEngDeleteBrush(made);
        }
        break;
      }
    }
  }
  // The brush goes first and the bitmaps it used after it.
  PlatEngDeleteBrush(pattern);
  for (Bitmap *bitmap : patterns) delete bitmap;
  EngDeleteClip(clip);
  // A call that failed the output leaves an aborted job; anything written
  // before must still read as whole records.
  if (OutEndPage(&device.pdev->state, nullptr) != 1) return 0;
  melv::dump::Sink ignore;
  // Any decode error in the written page aborts, which marks the input as a finding.
  if (melv::dump::decode_stream(device.stream, melv::dump::Options{}, ignore).exit_code() != 0) std::abort();
  return 0;
}

// The image record and its three writers.
#include "gr64/writer/image_records.hpp"

#include <algorithm>
#include <cstring>

#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/record_writer.hpp"
#include "gr64/writer/wire.hpp"
#include "plat/engine/surface.h"

namespace {

// A 1-bit image with a palette starts its rows 6 bytes after the header,
// so the rows run 2 bytes ahead of the 4-byte grid.
constexpr uint32_t kOneBitShift = 2;

// How one image is laid out in its record.
struct ImageLayout {
  uint32_t format;        // the format word as sent
  uint32_t bitsPerPixel;  // of the rows sent
  uint32_t sourceRowBytes;
  uint32_t rowBytes;      // of the rows sent
  uint32_t usedBytes;     // of a source row that hold its pixels
  uint32_t paletteEntries;
  uint32_t headerBytes;   // header and palette, rounded up to 4
  uint32_t shift;         // kOneBitShift or 0
  uint32_t length;        // the whole record
  bool grey;              // 24-bit rows sent as 8-bit grey
};

bool SinglePieceDevice(const PdevWriterState *state) {
  return state->printMethod == kPrintMethodSingleImage || state->job.apiUse != 0 || state->job.judgeHook != 0 ||
         state->holdMethod != 0;
}

// Grey applies to plain 24-bit images on a device that prints no colour.
bool GreyDevice(const PdevWriterState *state, uint32_t format) {
  return format == kImage24Bits && (state->machineTypeColor == 0 || state->color == 1);
}

// False when the image cannot be described: no row size, no rows to read,
// or a record longer than a u32 can say.
bool LayOut(const PdevWriterState *state, const ImageArgs &image, bool greyAllowed, bool rasterBit,
            ImageLayout &out, bool bitsNeeded = true) {
  out = ImageLayout{};
  out.format = image.format;
  out.bitsPerPixel = OutImageBitsPerPixel(image.format);
  out.sourceRowBytes = OutImageRowBytes(image.pixels, out.bitsPerPixel);
  if (out.sourceRowBytes == 0 || (bitsNeeded && image.rows > 0 && image.bits == nullptr)) return false;
  if (image.width <= 0 || image.height <= 0) return false;
  out.grey = greyAllowed && GreyDevice(state, image.format);
  if (out.grey) {
    out.format = (out.format & ~kImagePixelFormatMask) | kImage8Bits | kImageGrey | kImageNoPalette;
    out.bitsPerPixel = 8;
  } else if (out.bitsPerPixel != 24 && image.palette != nullptr) {
    out.paletteEntries = 1u << out.bitsPerPixel;
  } else {
    out.format |= kImageNoPalette;
  }
  if (rasterBit && state->rasterMode != 0) out.format |= kImageRasterPage;
  out.rowBytes = OutImageRowBytes(image.pixels, out.bitsPerPixel);
  if (out.rowBytes == 0) return false;
  out.usedBytes = static_cast<uint32_t>((uint64_t{image.pixels} * out.bitsPerPixel + 7) / 8);
  out.shift = out.bitsPerPixel == 1 && out.paletteEntries != 0 ? kOneBitShift : 0;
  out.headerBytes = RoundUp4(kImageHeaderBytes + 3 * out.paletteEntries);
  const uint64_t length = uint64_t{kImageHeaderBytes} + 3 * out.paletteEntries + uint64_t{image.rows} * out.rowBytes;
  if (length > UINT32_MAX - 3) return false;
  out.length = RoundUp4(static_cast<uint32_t>(length));
  return true;
}

// Header and palette. A palette shorter than the format needs is filled up
// with black rather than read past its end.
void PutHeader(uint8_t *record, const ImageArgs &image, const ImageLayout &layout) {
  std::memset(record, 0, layout.headerBytes);
  record[0] = kOpImage;
  record[1] = static_cast<uint8_t>(layout.format >> 16);
  record[2] = static_cast<uint8_t>(layout.format);
  record[3] = static_cast<uint8_t>(layout.format >> 8);
  PutU32(record + 4, layout.length);
  PutI32(record + 8, image.x);
  PutI32(record + 12, image.y);
  PutI32(record + 16, image.x + image.width);
  PutI32(record + 20, image.y + image.height);
  PutI32(record + 24, image.sourceX);
  PutI32(record + 28, image.sourceY);
  PutU32(record + 32, image.pixels);
  PutU32(record + 36, image.rows);
  PutI32(record + 40, image.x);
  PutI32(record + 44, image.y);
  PutI32(record + 48, image.width);
  PutI32(record + 52, image.height);
  for (uint32_t i = 0; i < layout.paletteEntries; ++i)
    PutU24(record + kImageHeaderBytes + 3 * i, i < image.paletteEntries ? image.palette[i] : 0);
}

const uint8_t *SourceRow(const ImageArgs &image, const ImageLayout &layout, uint32_t row) {
  ptrdiff_t stride = image.stride;
  if (stride == 0) {
    stride = static_cast<ptrdiff_t>(layout.sourceRowBytes);
    if (image.bottomUp) stride = -stride;
  }
  return image.bits + stride * static_cast<ptrdiff_t>(row);
}

// `n` bytes of the rows as one stream, from stream offset `from`; past the
// last row the stream is zero.
void CopyStream(uint8_t *out, uint64_t n, uint64_t from, const ImageArgs &image, const ImageLayout &layout) {
  while (n > 0) {
    const uint64_t row = from / layout.rowBytes;
    if (row >= image.rows) {
      std::memset(out, 0, n);
      return;
    }
    const uint64_t column = from % layout.rowBytes;
    const uint64_t take = std::min<uint64_t>(n, layout.rowBytes - column);
    const uint64_t pixelBytes = column < layout.usedBytes ? std::min<uint64_t>(take, layout.usedBytes - column) : 0;
    std::memcpy(out, SourceRow(image, layout, static_cast<uint32_t>(row)) + column, pixelBytes);
    std::memset(out + pixelBytes, 0, take - pixelBytes);
    out += take;
    from += take;
    n -= take;
  }
}

// 24-bit rows (blue, green, red) as 8-bit grey, each row padded with zeros.
void CopyGreyRows(uint8_t *out, uint32_t firstRow, uint32_t count, const ImageArgs &image,
                  const ImageLayout &layout) {
  for (uint32_t r = 0; r < count; ++r, out += layout.rowBytes) {
    const uint8_t *pixel = SourceRow(image, layout, firstRow + r);
    for (uint32_t i = 0; i < image.pixels; ++i, pixel += 3)
      out[i] = static_cast<uint8_t>((306u * pixel[2] + 601u * pixel[1] + 117u * pixel[0]) / 1024u);
    std::memset(out + image.pixels, 0, layout.rowBytes - image.pixels);
  }
}

// The rows [first, first + count) into their own reservation.
void FillRows(uint8_t *out, uint32_t first, uint32_t count, const ImageArgs &image, const ImageLayout &layout) {
  if (layout.grey) {
    CopyGreyRows(out, first, count, image, layout);
    return;
  }
  CopyStream(out, uint64_t{count} * layout.rowBytes, uint64_t{first} * layout.rowBytes + layout.shift, image, layout);
}

uint8_t *ReserveHeader(RecordWriter *writer, const ImageArgs &image, const ImageLayout &layout) {
  uint8_t *record = OutReserveRecord(writer, layout.headerBytes);
  if (record == nullptr) return nullptr;
  PutHeader(record, image, layout);
  // The first bytes of the rows close the header of a shifted image.
  CopyStream(record + layout.headerBytes - layout.shift, layout.shift, 0, image, layout);
  return record;
}

// Rows could not follow a header already in the buffer. While the header is
// still the buffer's last reservation it is given back whole. Otherwise a
// torn record would reach the printer and misread every record after it:
// the page's buffered records are dropped and the job is marked aborted.
uint8_t *AbandonImage(RecordWriter *writer, uint8_t *record, const ImageLayout &layout) {
  RecordChunk *chunk = writer->current;
  const uint8_t *space = reinterpret_cast<uint8_t *>(chunk) + sizeof(RecordChunk);
  if (record >= space && record + layout.headerBytes == chunk->position) {
    OutTrimRecord(writer, record);
    return nullptr;
  }
  OutResetWriter(writer);
  writer->device->flags |= kPdevAborted;
  return nullptr;
}

}  // namespace

uint32_t OutImageBitsPerPixel(uint32_t format) {
  switch (format & kImagePixelFormatMask) {
    case kImage1Bit: return 1;
    case kImage4Bits: return 4;
    case kImage8Bits: return 8;
    default: return 24;
  }
}

uint32_t OutImagePixelFormat(ULONG bitmapFormat) {
  switch (bitmapFormat) {
    case BMF_1BPP: return kImage1Bit;
    case BMF_4BPP: return kImage4Bits;
    case BMF_8BPP: return kImage8Bits;
    default: return kImage24Bits;
  }
}

uint32_t OutImageRowBytes(uint32_t pixels, uint32_t bitsPerPixel) {
  const uint64_t bytes = (uint64_t{pixels} * bitsPerPixel + 31) / 32 * 4;
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

const ULONG *OutImagePalette(const XLATEOBJ *xlate, uint32_t bitsPerPixel) {
  if (bitsPerPixel == 24 || xlate == nullptr || (xlate->flXlate & XO_TABLE) == 0 || xlate->pulXlate == nullptr)
    return nullptr;
  const uint32_t entries = 1u << bitsPerPixel;
  if (xlate->cEntries != entries) return xlate->pulXlate;
  for (uint32_t i = 0; i < entries; ++i) {
    const ULONG level = i * 255 / (entries - 1);
    if ((xlate->pulXlate[i] & 0xFFFFFF) != (level | level << 8 | level << 16)) return xlate->pulXlate;
  }
  return nullptr;
}

uint8_t *OutWriteImage(RecordWriter *writer, const ImageArgs &image) {
  if (SinglePieceDevice(writer->device)) return OutWriteImageDirect(writer, image);
  ImageLayout layout;
  if (!LayOut(writer->device, image, true, true, layout)) return nullptr;
  uint8_t *record = ReserveHeader(writer, image, layout);
  if (record == nullptr) return nullptr;
  const uint32_t perRun = std::max<uint32_t>(1, kImageRunBytes / layout.rowBytes);
  for (uint32_t first = 0; first < image.rows; first += perRun) {
    const uint32_t count = std::min(perRun, image.rows - first);
    uint8_t *run = OutReserveRecord(writer, count * layout.rowBytes);
    if (run == nullptr) return AbandonImage(writer, record, layout);
    FillRows(run, first, count, image, layout);
  }
  return record;
}

uint8_t *OutWriteImageDirect(RecordWriter *writer, const ImageArgs &image) {
  ImageLayout layout;
  if (!LayOut(writer->device, image, false, true, layout)) return nullptr;
  uint8_t *record = OutReserveRecord(writer, layout.length);
  if (record == nullptr) return nullptr;
  PutHeader(record, image, layout);
  const uint32_t dataAt = layout.headerBytes - layout.shift;
  CopyStream(record + dataAt, layout.length - dataAt, 0, image, layout);
  return record;
}

uint8_t *OutWriteImageSplit(RecordWriter *writer, const ImageArgs &image) {
  ImageLayout layout;
  if (!LayOut(writer->device, image, false, false, layout)) return nullptr;
  uint8_t *record = ReserveHeader(writer, image, layout);
  if (record == nullptr) return nullptr;
  for (uint32_t row = 0; row < image.rows; ++row) {
    uint8_t *out = OutReserveRecord(writer, layout.rowBytes);
    if (out == nullptr) return AbandonImage(writer, record, layout);
    FillRows(out, row, 1, image, layout);
  }
  return record;
}

uint8_t *OutWriteImageRows(RecordWriter *writer, const ImageArgs &image, ImageRowFill fill, void *context) {
  ImageLayout layout;
  if (fill == nullptr || !LayOut(writer->device, image, false, false, layout, false) || layout.shift != 0)
    return nullptr;
  uint8_t *record = ReserveHeader(writer, image, layout);
  if (record == nullptr) return nullptr;
  for (uint32_t row = 0; row < image.rows; ++row) {
    uint8_t *out = OutReserveRecord(writer, layout.rowBytes);
    if (out == nullptr) return AbandonImage(writer, record, layout);
    if (fill(context, row, out, layout.rowBytes) == 0) {
      OutTrimRecord(writer, out);  // the row goes back first, then the header can
      return AbandonImage(writer, record, layout);
    }
  }
  return record;
}

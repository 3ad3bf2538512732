// Compression of glyph bitmaps for records 83, 84 and 87: tokens of a zero
// skip, then a run or a literal. A token byte holds bit 7 (1 run, 0
// literal), bits 3-6 the zero skip Z (15: 15 or more) and bits 0-2 the
// length code L (7: 7 or more); extension bytes for Z, then for L, give the
// excess as bytes 255 ended by one byte below 255. A run repeats its one
// data byte L + 2 times; a literal carries L + 1 bytes. Zero bytes after the
// last token are not encoded.
#pragma once

#include <cstdint>

struct PdevWriterState;

// The most output OutCompressGlyph can need for n input bytes: the tokens
// and extensions of literals and zero skips never cost more than one byte
// in eight, plus two.
constexpr uint64_t OutGlyphCompressionBound(uint32_t n) { return uint64_t{n} + n / 8 + 2; }

// Compresses n bytes into `out` of `capacity` bytes; the compressed length
// (0 for an all-zero glyph), or -1 when it does not fit. The length is never
// cut to 16 bits: a large glyph's data may exceed 65535 bytes.
int64_t OutCompressGlyph(const uint8_t *in, uint32_t n, uint8_t *out, uint32_t capacity);

// A glyph of rows x bytesPerRow bytes: the compressed length, or 0 when it
// does not fit (or the size does not fit 32 bits); the caller then sends
// the bits uncompressed.
uint32_t OutCompressGlyphBits(PdevWriterState *state, const uint8_t *bits, uint8_t *out, uint32_t capacity,
                              uint32_t rows, uint32_t bytesPerRow);

// Decompression of glyph bitmaps (records 83, 84 and 87): tokens of zero
// skips, runs and literals; zero bytes after the last token are implied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.hpp"

namespace melv::dump {

struct GlyphDecompression {
  bool ok = true;
  std::string error;          // why the data is not sound, when !ok
  std::uint64_t written = 0;  // bytes the tokens gave, before the zero fill
};

// Decodes `data` into a glyph of `size` bytes (rows x ceil(width / 8)).
// A token that would write past `size`, or that runs past the data, stops
// the decoding with an error. When `out` is given it receives `size` bytes
// (the caller bounds `size`).
GlyphDecompression decompress_glyph(Bytes data, std::uint64_t size, std::vector<std::uint8_t> *out);

}  // namespace melv::dump

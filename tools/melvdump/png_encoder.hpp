// PNG files of 8-bit grey or R, G, B pictures, made fast: the rows go
// unfiltered (a mostly white picture compresses about as well as with the
// byte-difference filter, and the pass is saved) into one zlib stream made
// by ISA-L's fastest DEFLATE level, which passes runs of white at memory
// speed where zlib and libdeflate spend a few nanoseconds a byte; the
// file's chunks and their CRCs are written around it here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct isal_zstream;

namespace melv::dump {

class PngEncoder {
 public:
  PngEncoder();
  ~PngEncoder();
  PngEncoder(const PngEncoder &) = delete;
  PngEncoder &operator=(const PngEncoder &) = delete;

  // A new picture of `width` x `height` pixels (each at least 1) of
  // `channels` bytes (1 grey, 3 R, G, B); the buffers of the last one are
  // kept.
  void start(std::uint32_t width, std::uint32_t height, int channels);
  // Where the next row's width x channels bytes go, top down; valid until
  // the next call.
  std::uint8_t *next_row();
  // The file's bytes once every row is in (valid until the next start);
  // empty when rows are missing or the compressor refuses (it does only
  // when misused).
  std::string_view finish();
  // The file of a picture whose rows the caller holds already, each after
  // its filter byte (0), one after another: the same file as were they
  // handed over one by one.
  std::string_view encode(const std::uint8_t *rows, std::uint32_t width, std::uint32_t height, int channels);

 private:
  // Compresses the rows gathered so far; the last call ends the stream.
  bool deflate_rows(bool last);
  // Compresses `size` bytes at `in` into the stream; `last` ends it.
  bool deflate(const std::uint8_t *in, std::size_t size, bool last);
  // The file around the stream compressed.
  std::string_view file();

  std::unique_ptr<isal_zstream> stream_;
  std::vector<std::uint8_t> level_buffer_;  // the compressor's tables for its level
  // Rows gathered before each compression, each after its filter byte:
  // calls into the compressor stay few without holding the whole picture.
  std::vector<std::uint8_t> rows_;
  std::size_t gathered_ = 0, row_bytes_ = 0, gather_bytes_ = 0;
  std::uint32_t width_ = 0, height_ = 0, rows_given_ = 0;
  int channels_ = 1;
  bool failed_ = false;
  std::vector<std::uint8_t> deflated_;  // the zlib stream, its first deflated_used_ bytes
  std::size_t deflated_used_ = 0;
  std::string file_;
};

}  // namespace melv::dump

// PNG files made fast (see png_encoder.hpp).
#include "png_encoder.hpp"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>

namespace melv::dump {

namespace {

// Rows are handed to the compressor about this many bytes at a time.
constexpr std::size_t kGatherBytes = 256 * 1024;
constexpr std::size_t kSlack = 64;  // zeroed bytes after the rows handed to the compressor
// A chunk's length is below 2^31; the stream is cut into IDAT chunks of
// at most this much.
constexpr std::size_t kMostChunkData = std::size_t{1} << 30;
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void PutBig32(std::string &out, std::uint32_t value) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A chunk: its length, type, data and the CRC of type and data.
void PutChunk(std::string &out, const char (&type)[5], std::string_view data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  out.append(type, 4);
  out.append(data);
  std::uint32_t crc = crc32_gzip_refl(0, reinterpret_cast<const unsigned char *>(type), 4);
  crc = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char *>(data.data()), data.size());
  PutBig32(out, crc);
}

}  // namespace

PngEncoder::PngEncoder() : stream_(std::make_unique<isal_zstream>()), level_buffer_(ISAL_DEF_LVL1_DEFAULT) {}
PngEncoder::~PngEncoder() = default;

void PngEncoder::start(std::uint32_t width, std::uint32_t height, int channels) {
  width_ = width;
  height_ = height;
  channels_ = channels;
  row_bytes_ = 1 + std::size_t{width} * static_cast<std::size_t>(channels);
  // The compressor's output depends on where its calls cut the rows: they
  // are cut at the same places however the rows are handed over, so that a
  // picture makes the same file every time.
  gather_bytes_ = std::max<std::size_t>(1, kGatherBytes / row_bytes_) * row_bytes_;
  if (rows_.size() < gather_bytes_ + kSlack) rows_.resize(gather_bytes_ + kSlack);
  gathered_ = 0;
  rows_given_ = 0;
  failed_ = false;
  deflated_used_ = 0;
  isal_deflate_init(stream_.get());
  stream_->level = 1;
  stream_->level_buf = level_buffer_.data();
  stream_->level_buf_size = static_cast<std::uint32_t>(level_buffer_.size());
  stream_->gzip_flag = IGZIP_ZLIB;
  stream_->flush = NO_FLUSH;
}

std::uint8_t *PngEncoder::next_row() {
  if (gathered_ + row_bytes_ > gather_bytes_) {
    failed_ = failed_ || !deflate_rows(false);
    gathered_ = 0;
  }
  std::uint8_t *row = rows_.data() + gathered_;
  row[0] = 0;  // no filter
  gathered_ += row_bytes_;
  ++rows_given_;
  return row + 1;
}

bool PngEncoder::deflate_rows(bool last) {
  // What lies past the rows is the same every time, should the compressor
  // look ahead of its input.
  std::fill_n(rows_.begin() + static_cast<std::ptrdiff_t>(gathered_), kSlack, std::uint8_t{0});
  return deflate(rows_.data(), gathered_, last);
}

bool PngEncoder::deflate(const std::uint8_t *in, std::size_t size, bool last) {
  // A picture is at most some 120 MB (40 million pixels of three bytes),
  // within what the compressor takes in one call.
  isal_zstream &s = *stream_;
  s.next_in = const_cast<std::uint8_t *>(in);
  s.avail_in = static_cast<std::uint32_t>(size);
  s.end_of_stream = last ? 1 : 0;
  for (;;) {
    // Room for a quarter of the rows given (most pictures compress far
    // better), more when the compressor fills it.
    if (deflated_.size() - deflated_used_ < size / 4 + 1024)
      deflated_.resize(std::max(deflated_.size() * 2, deflated_used_ + size / 4 + 1024));
    s.next_out = deflated_.data() + deflated_used_;
    s.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(deflated_.size() - deflated_used_, UINT32_MAX));
    if (isal_deflate(&s) != COMP_OK) return false;
    deflated_used_ = static_cast<std::size_t>(s.next_out - deflated_.data());
    if (s.avail_in == 0 && (!last || s.internal_state.state == ZSTATE_END)) return true;
  }
}

std::string_view PngEncoder::encode(const std::uint8_t *rows, std::uint32_t width, std::uint32_t height,
                                    int channels) {
  start(width, height, channels);
  // Cut where rows handed over one by one are cut. A part with the
  // compressor's look-ahead still inside the caller's rows is compressed
  // where it lies; the last goes through the buffer, zeroed past its end,
  // as rows one by one do.
  const std::size_t size = row_bytes_ * height;
  for (std::size_t at = 0; at < size; at += gather_bytes_) {
    const std::size_t part = std::min(gather_bytes_, size - at);
    const bool last = at + part == size;
    if (at + part + kSlack <= size) {
      if (!deflate(rows + at, part, last)) return {};
      continue;
    }
    gathered_ = part;
    std::copy_n(rows + at, gathered_, rows_.begin());
    if (!deflate_rows(last)) return {};
  }
  return file();
}

std::string_view PngEncoder::finish() {
  if (failed_ || rows_given_ != height_ || !deflate_rows(true)) return {};
  return file();
}

std::string_view PngEncoder::file() {
  file_.assign(reinterpret_cast<const char *>(kSignature), sizeof kSignature);
  std::string header;
  PutBig32(header, width_);
  PutBig32(header, height_);
  // 8 bits a sample, grey or R, G, B; deflate, no filter method beyond
  // the standard one, no interlace.
  for (const int byte : {8, channels_ == 1 ? 0 : 2, 0, 0, 0}) header.push_back(static_cast<char>(byte));
  PutChunk(file_, "IHDR", header);
  const std::string_view stream(reinterpret_cast<const char *>(deflated_.data()), deflated_used_);
  for (std::size_t at = 0; at < stream.size(); at += kMostChunkData)
    PutChunk(file_, "IDAT", stream.substr(at, kMostChunkData));
  PutChunk(file_, "IEND", {});
  return file_;
}

}  // namespace melv::dump

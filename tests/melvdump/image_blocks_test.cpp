// An image record split between many records blocks, its rows across the
// blocks' edges at odd offsets, is checked and drawn as in one block: the
// same fields, bytes and faults, the same picture, whether the stream is in
// memory or read through a file's windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collect.hpp"
#include "fresh_root.hpp"
#include "input_window.hpp"
#include "notation.hpp"
#include "picture_pixels.hpp"
#include "pictures.hpp"

namespace melv::test {
namespace image_blocks_test {
namespace {

namespace fs = std::filesystem;

const std::string kHead = R"(F3 000000 u32:19 "\x1b%-12345X@PJL JOB\r\n" F4 000000 u32:0 F0 000000 u32:0 )";

void put32(std::vector<std::uint8_t> &out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct Image {
  const char *what;
  std::uint8_t format;  // byte 2: pixel format and flags
  int bpp;
  std::uint32_t pixels, rows;
  std::int32_t sx, sy, left, top, width, height;
  std::uint32_t kept_rows;  // rows the record holds (fewer: a record short of them)
  std::uint8_t last_byte;   // the record's last byte (padding where it has some)
};

const Image kImages[] = {
    {"1-bit, a bit-block copy", 0xA0, 1, 37, 20, 0, 0, 3, 5, 37, 20, 20, 0x5A},
    {"1-bit with a palette, enlarged", 0x00, 1, 37, 20, 0, 0, 2, 4, 55, 30, 20, 0},
    {"1-bit with a palette, its padding not 0", 0x00, 1, 37, 20, 0, 0, 2, 4, 55, 30, 20, 1},
    {"8-bit grey, one to one", 0x32, 8, 21, 19, 0, 0, 40, 1, 21, 19, 19, 0x77},
    {"4-bit with a palette, reduced", 0x01, 4, 50, 40, 0, 0, 30, 20, 20, 16, 40, 0x9C},
    {"24-bit, enlarged from a source point", 0x03, 24, 13, 11, 2, 3, 1, 10, 30, 20, 11, 0},
    {"1-bit, short of the rows it claims", 0xA0, 1, 37, 20, 0, 0, 3, 5, 37, 20, 13, 0x3C},
};

// The page's records: its start, the image (pixels of a pattern no row
// repeats) and its end.
std::vector<std::uint8_t> page_records(const Image &image) {
  std::vector<std::uint8_t> out = bytes_of("60 000000 u32:64 u32:48 u16:600 u16:600");
  const bool palette = image.bpp < 24 && !(image.format & 0x20);
  const std::uint32_t entries = palette ? 1u << image.bpp : 0;
  const std::uint32_t row_bytes = (image.pixels * static_cast<std::uint32_t>(image.bpp) + 31) / 32 * 4;
  const std::uint32_t used = 56 + 3 * entries + image.kept_rows * row_bytes;
  const std::uint32_t length = (used + 3) / 4 * 4;
  out.insert(out.end(), {0x20, 0, image.format, 0});
  put32(out, length);
  for (const std::int32_t v : {image.left, image.top, image.left + image.width, image.top + image.height, image.sx, image.sy})
    put32(out, static_cast<std::uint32_t>(v));
  put32(out, image.pixels);
  put32(out, image.rows);
  for (const std::int32_t v : {image.left, image.top, image.width, image.height}) put32(out, static_cast<std::uint32_t>(v));
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16); };
  for (std::uint32_t i = 0; i < 3 * entries + image.kept_rows * row_bytes; ++i) out.push_back(next());
  out.resize(out.size() + (length - used), 0);
  if (image.last_byte != 0) out.back() = image.last_byte;
  const std::vector<std::uint8_t> end = bytes_of("61 000000");
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

// The stream of the page, its records in blocks of `piece` bytes (all in one
// when 0).
std::vector<std::uint8_t> stream_of(const std::vector<std::uint8_t> &records, std::size_t piece) {
  std::vector<std::uint8_t> out = bytes_of(kHead);
  for (std::size_t at = 0; at < records.size();) {
    const std::size_t n = piece == 0 ? records.size() : std::min(piece, records.size() - at);
    out.insert(out.end(), {0xF5, 0, 0, 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0});
    out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(at), records.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  const std::vector<std::uint8_t> end = bytes_of("F1 000000 u32:0");
  out.insert(out.end(), end.begin(), end.end());
  return out;
}


struct Seen {
  std::string transcript;  // offsets told as if the records were in one block
  std::vector<std::uint32_t> picture;
};

// Hands what the decoder finds to the transcript and the pictures.
struct Both : dump::Sink {
  Both(dump::Sink &a, dump::Sink &b) : a_(a), b_(b) {}
  void on_block(const dump::Block &block) override { a_.on_block(block), b_.on_block(block); }
  void on_record(const dump::Record &record) override { a_.on_record(record), b_.on_record(record); }
  void on_problem(const dump::Problem &problem) override { a_.on_problem(problem), b_.on_problem(problem); }
  dump::Sink &a_, &b_;
};

// The check and the picture of the page in blocks of `piece` bytes, in
// memory or (`window` not 0) read from a file through windows of that size.
Seen seen(const std::vector<std::uint8_t> &records, std::size_t piece, std::size_t window) {
  const std::vector<std::uint8_t> stream = stream_of(records, piece);
  const std::size_t first = bytes_of(kHead).size() + 8;
  Transcript transcript;
  transcript.blocks = false;
  transcript.place = [first, piece](std::uint64_t offset) {
    // Each block after the first puts its 8-byte header before the records.
    if (piece == 0 || offset < first) return offset;
    const std::uint64_t headers = (offset - first) / (piece + 8);
    return offset - 8 * headers;
  };
  const fs::path folder = root() / ("pictures-" + std::to_string(piece) + "-" + std::to_string(window));
  dump::PictureWriter writer(folder.string(), 600);
  Both both(transcript, writer);
  dump::Options options;
  dump::InputWindow file(window == 0 ? 1 : window);
  if (window == 0) {
    dump::decode_stream(stream, options, both);
  } else {
    write_file("image.melv", std::string(stream.begin(), stream.end()));
    int error = 0;
    if (!file.open_file((root() / "image.melv").string(), error)) return {"cannot open", {}};
    options.read = [&file](std::uint64_t offset, std::size_t length) { return file.read(offset, length); };
    options.read_aside = [&file](std::uint64_t offset, std::size_t length) { return file.read_aside(offset, length); };
    dump::decode_stream(file.size(), options, both);
  }
  std::vector<dump::PagePicture> pictures;
  std::string why;
  if (writer.finish(pictures, why) != dump::PicturesResult::written || pictures.empty()) return {transcript.text + why, {}};
  return {transcript.text, PicturePixels(pictures[0].path)};
}

TEST(ImageBlocks, AnImageSplitBetweenBlocksIsCheckedAndDrawnAsInOneBlock) {
  for (const Image &image : kImages) {
    SCOPED_TRACE(image.what);
    const std::vector<std::uint8_t> records = page_records(image);
    const Seen whole = seen(records, 0, 0);
    ASSERT_FALSE(whole.picture.empty()) << whole.transcript;
    const bool faulty = image.kept_rows != image.rows || image.last_byte == 1;
    EXPECT_EQ(whole.transcript.find("problem") != std::string::npos, faulty) << whole.transcript;
    // Blocks smaller than a row and larger, their edges at odd offsets of
    // the rows; files read through windows smaller than a block and larger.
    for (const std::size_t piece : {std::size_t{7}, std::size_t{13}, std::size_t{61}, std::size_t{301}}) {
      SCOPED_TRACE("blocks of " + std::to_string(piece) + " bytes");
      const Seen in_memory = seen(records, piece, 0);
      EXPECT_EQ(in_memory.transcript, whole.transcript);
      EXPECT_TRUE(in_memory.picture == whole.picture) << "in memory";
      for (const std::size_t window : {std::size_t{5}, std::size_t{64}, std::size_t{4096}}) {
        const Seen from_file = seen(records, piece, window);
        EXPECT_EQ(from_file.transcript, whole.transcript) << "window of " << window;
        EXPECT_TRUE(from_file.picture == whole.picture) << "window of " << window;
      }
    }
  }
}

}  // namespace
}  // namespace image_blocks_test
}  // namespace melv::test

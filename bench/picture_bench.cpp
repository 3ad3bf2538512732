// The page pictures of a printed job: 150-dpi pictures of ten 600-dpi text
// pages, each some 4,800 device-font characters drawn as the boxes of their
// cells, and the same with each character's outline (as a vector-mode text
// job's pages are), composed, averaged and written as PNG files; beside it
// the decoding alone, which the job's check does anyway (the pictures cost
// the difference); and the PNG encoder alone on such a page's picture. The
// pictures should cost at most a fifth of the job that prints them. Beside
// them, a raster text page's rows summed into its picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model.hpp"
#include "picture_scaler.hpp"
#include "pictures.hpp"
#include "png_encoder.hpp"

namespace {

constexpr int kPages = 10;
constexpr std::uint32_t kPageWidth = 4760, kPageHeight = 6814;  // A4's printable area at 600 dpi

void Put32(std::vector<std::uint8_t> &out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A block header: code, three reserved bytes, the payload's length.
void Block(std::vector<std::uint8_t> &out, std::uint8_t code, std::uint32_t length) {
  out.insert(out.end(), {code, 0, 0, 0});
  Put32(out, length);
}

// A device-font character in the cell (left, top) - (right, bottom).
void Character(std::vector<std::uint8_t> &out, std::int32_t left, std::int32_t top, std::int32_t right,
               std::int32_t bottom) {
  out.insert(out.end(), {81, 0, 0, 0});
  Put32(out, 36);
  for (const std::int32_t v : {left, top, right, bottom, left, top}) Put32(out, static_cast<std::uint32_t>(v));
  out.insert(out.end(), {'e', 0, 0, 0});
}

// A device-font character with its outline in the cell (left, top) -
// (right, bottom): a ring, the square of the cell less a square inside it
// whose side `shape` sets (one of 20), in 1/16 pixel from the cell's top left.
void OutlineCharacter(std::vector<std::uint8_t> &out, std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom, unsigned shape) {
  const std::int32_t w = 16 * (right - left), h = 16 * (bottom - top), inset = 16 * (2 + static_cast<std::int32_t>(shape % 20) / 2);
  const auto square = [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    Put32(out, 3);
    for (const std::int32_t v : {l, t}) Put32(out, static_cast<std::uint32_t>(v));
    for (const auto &[x, y] : {std::pair{r, t}, std::pair{r, b}, std::pair{l, b}}) {
      Put32(out, 0);
      Put32(out, static_cast<std::uint32_t>(x));
      Put32(out, static_cast<std::uint32_t>(y));
    }
  };
  out.insert(out.end(), {81, 0, 1, 0});
  Put32(out, 40 + 2 * 48);
  for (const std::int32_t v : {left, top, right, bottom, left, top}) Put32(out, static_cast<std::uint32_t>(v));
  out.insert(out.end(), {static_cast<std::uint8_t>('a' + shape % 20), 0, 0, 0});
  Put32(out, 25);  // the size hint of two figures of three lines
  square(0, 0, w, h);
  square(inset, inset, w - inset, h - inset);
}

// Pages of 62 lines of words of 1 to 9 characters of 10-point cells, as
// boxes or with their outlines.
std::vector<std::uint8_t> MakeTextJob(bool outlines) {
  std::vector<std::uint8_t> out;
  Block(out, 0xF3, 0);
  for (int page = 0; page < kPages; ++page) {
    std::vector<std::uint8_t> records = {96, 0, 0, 0};
    Put32(records, kPageWidth);
    Put32(records, kPageHeight);
    records.insert(records.end(), {0x58, 0x02, 0x58, 0x02});  // 600 and 600 dpi
    for (int line = 0; line < 62; ++line) {
      const std::int32_t top = 300 + line * 100;
      std::int32_t left = 300;
      for (unsigned word = static_cast<unsigned>(page + line); left < 4400; ++word) {
        for (unsigned c = 0; c < 1 + word * 7 % 9 && left < 4400; ++c, left += 38) {
          if (outlines) OutlineCharacter(records, left, top, left + 38, top + 70, word * 3 + c);
          else Character(records, left, top, left + 38, top + 70);
        }
        left += 38;
      }
    }
    records.insert(records.end(), {97, 0, 0, 0});
    Block(out, 0xF4, 0);
    Block(out, 0xF0, 0);
    Block(out, 0xF5, static_cast<std::uint32_t>(records.size()));
    out.insert(out.end(), records.begin(), records.end());
    Block(out, 0xF1, 0);
  }
  return out;
}

const std::vector<std::uint8_t> &TextJob(bool outlines = false) {
  static const std::vector<std::uint8_t> boxes = MakeTextJob(false), with_outlines = MakeTextJob(true);
  return outlines ? with_outlines : boxes;
}

// The time of each page of the job.
void CountPerPage(benchmark::State &state) {
  state.counters["per_page"] =
      benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The text pages' pictures; with argument 1 the characters carry outlines.
void PicturesOfTextPages(benchmark::State &state) {
  const std::string folder = (std::filesystem::temp_directory_path() / "melv_picture_bench").string();
  for (auto _ : state) {
    std::vector<melv::dump::PagePicture> pictures;
    std::string why;
    if (melv::dump::WritePictures(TextJob(state.range(0) != 0), folder, 150, pictures, why) !=
            melv::dump::PicturesResult::written ||
        pictures.size() != kPages) {
      state.SkipWithError(("no pictures: " + why).c_str());
      break;
    }
  }
  std::filesystem::remove_all(folder);
  CountPerPage(state);
}
BENCHMARK(PicturesOfTextPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The check's decoding of them (no record's elements made).
void DecodeOfTextPages(benchmark::State &state) {
  melv::dump::Options options;
  options.items = false;
  for (auto _ : state) {
    melv::dump::Sink none;
    const melv::dump::Summary summary = melv::dump::decode_stream(TextJob(state.range(0) != 0), options, none);
    if (summary.faults != 0) {
      state.SkipWithError("the job has faults");
      break;
    }
  }
  CountPerPage(state);
}
BENCHMARK(DecodeOfTextPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A raster job's text page: the one-bit rows of 600-dpi bands summed into
// the page's 150-dpi picture, the file left out.
void PictureOfRasterTextPage(benchmark::State &state) {
  constexpr std::size_t kRowBytes = kPageWidth / 8;
  std::vector<std::uint8_t> page(kRowBytes * kPageHeight, 0xFF);
  for (std::uint32_t y = 300; y < 6500; ++y)
    for (std::size_t x = 300 / 8; x < 4400 / 8 && (y - 300) % 100 < 70; ++x)
      page[y * kRowBytes + x] = static_cast<std::uint8_t>(~((x * 37 + y * 11) & 0x5A));
  melv::dump::PictureScaler scaler("", 150);
  for (auto _ : state) {
    scaler.begin(1, kPageWidth, kPageHeight, 600);
    for (std::uint32_t y = 0; y < kPageHeight; ++y) scaler.bits(y, 0, page.data() + y * kRowBytes, 0, kPageWidth);
    scaler.end(1, {}, 0);
    scaler.pictures().clear();
  }
}
BENCHMARK(PictureOfRasterTextPage)->Unit(benchmark::kMillisecond);

// A 150-dpi A4 picture of text: white margins and gaps between lines, rows
// of greys where the lines are.
void PngEncoderTextPicture(benchmark::State &state) {
  constexpr std::uint32_t kWidth = 1190, kHeight = 1703;
  std::vector<std::uint8_t> picture(std::size_t{kWidth} * kHeight, 0xFF);
  for (std::uint32_t y = 75; y < 1625; ++y)
    for (std::uint32_t x = 75; x < 1100 && y % 25 < 18; ++x)
      if ((x * 7 + y * 3) % 11 < 4) picture[std::size_t{y} * kWidth + x] = static_cast<std::uint8_t>(x * 31 + y);
  melv::dump::PngEncoder encoder;
  std::size_t bytes = 0;
  for (auto _ : state) {
    encoder.start(kWidth, kHeight, 1);
    for (std::uint32_t y = 0; y < kHeight; ++y)
      std::copy_n(picture.data() + std::size_t{y} * kWidth, kWidth, encoder.next_row());
    bytes = encoder.finish().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["file_KB"] = static_cast<double>(bytes) / 1000;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(PngEncoderTextPicture)->Unit(benchmark::kMillisecond);

}  // namespace

// A MELV print stream from outside through the whole decoder, the check and
// the dump: once as it is, once with a declared raw range taken from its
// last bytes; then through the picture composer (pictures composed, none
// written, and a rectangle of page 1 at full resolution). The pictures are
// small: the composer's work per image pixel is the same at any size, and
// a full page at print resolution would spend each run clearing memory.
#include <cstdint>
#include <ostream>

#include "cli.hpp"
#include "pictures.hpp"

namespace {

// Resolutions 1 to 8 dpi, at most this many pixels a side.
constexpr int kPictureDpiSpan = 8;
constexpr std::int64_t kPictureSide = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::ostream null(nullptr);
  melv::dump::CliOptions options;
  options.check = true;
  options.print.records = true;
  options.print.pjl = true;
  const melv::dump::Bytes stream(data, size);
  melv::dump::run_on_bytes("fuzz", stream, options, null, null);
  if (size >= 8) {
    const std::uint64_t offset = (data[size - 1] | (data[size - 2] << 8)) % size;
    options.decode.raw = {{offset, std::uint64_t{data[size - 3]} + 1}};
    options.print.show_secrets = true;
    options.print.page = 1 + data[size - 4] % 3;
    melv::dump::run_on_bytes("fuzz", stream, options, null, null);
  }
  std::vector<melv::dump::PagePicture> pictures;
  std::string why;
  melv::dump::WritePictures(stream, "", 1 + static_cast<int>(size % kPictureDpiSpan), pictures, why, kPictureSide);
  melv::dump::PagePixels(stream, 1, static_cast<std::int64_t>(size % 64) - 32, 0, 48, 48);
  return 0;
}

// Colours through a profile after scaling (see profiled_colours.hpp).
#include "profiled_colours.hpp"

#include <poppler/GfxState.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "page_guard.hpp"

namespace melv::print {

bool ConvertsAfterScaling(GfxImageColorMap *map, SplashColorMode mode, const int *maskColors) {
  GfxColorSpace *space = map->getColorSpace();
  // One-component images go through a table of levels instead.
  if (maskColors != nullptr || map->getNumPixelComps() == 1 || space->getMode() != csICCBased || map->getBits() == 1)
    return false;
  // In grey, only a profile whose alternate is grey (of an image of more
  // than one component, which no page drawn in grey holds) would be.
  GfxColorSpace *alt = static_cast<GfxICCBasedColorSpace *>(space)->getAlt();
  return mode == splashModeBGR8 && alt != nullptr && alt->getMode() == csDeviceRGB;
}

namespace {

constexpr int kTableBits = 16;

uint32_t Bytes(const uint8_t *p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

// Neighbouring colours spread over the table.
size_t Slot(uint32_t bytes) { return size_t((bytes * 0x9E3779B1u) >> (32 - kTableBits)); }

}  // namespace

ProfiledColours::ProfiledColours(GfxImageColorMap &map)
    : map_(map), shaper_(ShaperConversion::Make(map)) {
  if (shaper_ == nullptr) table_ = std::make_unique<Answer[]>(size_t(1) << kTableBits);
}

ProfiledColours::~ProfiledColours() = default;

bool ProfiledColours::convert_scaled(uint8_t *pixels, size_t count) {
  // A run of scaled rows is millions of pixels, a good part of a second
  // under a slow build: the page is looked at between pieces of it.
  size_t done = 0;
  do {
    if (stopped_ || (stopped_ = PageStopped())) return false;
    const size_t piece = std::min(kPiecePixels, count - done);
    convert_piece(pixels + 3 * done, piece);
    done += piece;
  } while (done < count);
  return true;
}

void ProfiledColours::convert_piece(uint8_t *pixels, size_t count) {
  if (shaper_ != nullptr) {
    shaper_->convert(pixels, count);
    return;
  }
  // Pixels whose colours are known take their answers; the others are
  // asked of the library together (a run of one colour once).
  missed_.clear();
  asked_.clear();
  uint32_t last = 0;
  bool lastAsked = false;
  for (size_t i = 0; i < count; ++i) {
    uint8_t *p = pixels + 3 * i;
    const uint32_t bytes = Bytes(p);
    if (lastAsked && bytes == last) {
      missed_.push_back({uint32_t(i), uint32_t(asked_.size() / 3 - 1)});
      continue;
    }
    const Answer &known = table_[Slot(bytes)];
    lastAsked = known.asked != (bytes | kKnown);
    last = bytes;
    if (!lastAsked) {
      p[0] = uint8_t(known.answer >> 16), p[1] = uint8_t(known.answer >> 8), p[2] = uint8_t(known.answer);
      continue;
    }
    missed_.push_back({uint32_t(i), uint32_t(asked_.size() / 3)});
    asked_.insert(asked_.end(), p, p + 3);
  }
  if (missed_.empty()) return;
  answered_.resize(asked_.size());
  // The colour map decodes the bytes it is given in place: the pixels
  // keep them as asked.
  map_.getRGBLine(asked_.data(), answered_.data(), int(asked_.size() / 3));
  for (const Missed &m : missed_) {
    uint8_t *p = pixels + 3 * size_t(m.pixel);
    const uint8_t *a = &answered_[3 * size_t(m.asked)];
    table_[Slot(Bytes(p))] = {Bytes(p) | kKnown, Bytes(a)};
    std::memcpy(p, a, 3);
  }
}

bool ProfiledColours::convert_samples(uint8_t *pixels, size_t count) {
  // Laid as the bitmap holds them, and back.
  for (size_t i = 0; i < count; ++i) std::swap(pixels[3 * i], pixels[3 * i + 2]);
  const bool converted = convert_scaled(pixels, count);
  for (size_t i = 0; i < count; ++i) std::swap(pixels[3 * i], pixels[3 * i + 2]);
  return converted;
}

}  // namespace melv::print

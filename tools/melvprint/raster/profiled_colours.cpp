// Colours through a profile after scaling (see profiled_colours.hpp).
#include "profiled_colours.hpp"

#include <poppler/GfxState.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "page_guard.hpp"

namespace melv::print {

namespace {

// The answers' table starts at 64K slots and doubles while a colour in two
// is kept.
constexpr int kFirstBits = 16;
constexpr int kNumbers = 255;

uint32_t KeyOf(int number, const uint8_t *pixel) {
  return uint32_t(number) << 24 | uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
}

}  // namespace

bool ConvertsAfterScaling(GfxImageColorMap *map, SplashColorMode mode, const int *maskColors) {
  GfxColorSpace *space = map->getColorSpace();
  // One-component images go through a table of levels instead.
  if (maskColors != nullptr || map->getNumPixelComps() == 1 || space->getMode() != csICCBased || map->getBits() == 1)
    return false;
  GfxColorSpace *alt = static_cast<GfxICCBasedColorSpace *>(space)->getAlt();
  const bool grey = mode == splashModeMono1 || mode == splashModeMono8;
  return alt != nullptr && alt->getMode() == (grey ? csDeviceGray : csDeviceRGB);
}

int ProfileAnswers::number(const std::string &conversion) {
  if (conversion.empty()) return 0;
  if (const auto found = numbers_.find(conversion); found != numbers_.end()) return found->second;
  if (numbers_.size() >= kNumbers) return 0;
  const int n = int(numbers_.size()) + 1;
  numbers_.emplace(conversion, n);
  return n;
}

void ProfileAnswers::forget() {
  numbers_.clear();
  slots_.clear();
  slots_.shrink_to_fit();
  bits_ = 0;
  kept_ = 0;
}

bool ProfileAnswers::find(uint32_t key, uint8_t *pixel) const {
  const size_t mask = slots_.size() - 1;
  for (size_t at = first_slot(key);; at = (at + 1) & mask) {
    const uint64_t slot = slots_[at];
    if (slot == 0) return false;
    if (uint32_t(slot >> 32) == key) {
      pixel[0] = uint8_t(slot >> 16);
      pixel[1] = uint8_t(slot >> 8);
      pixel[2] = uint8_t(slot);
      return true;
    }
  }
}

void ProfileAnswers::keep(uint32_t key, const uint8_t *answer) {
  if (2 * (kept_ + 1) > slots_.size()) {
    if (slots_.size() >= kMostSlots) return;
    std::vector<uint64_t> old(size_t{2} << bits_, 0);
    old.swap(slots_);
    ++bits_;
    for (const uint64_t slot : old) {
      if (slot == 0) continue;
      size_t at = first_slot(uint32_t(slot >> 32));
      while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = slot;
    }
  }
  size_t at = first_slot(key);
  for (; slots_[at] != 0; at = (at + 1) & (slots_.size() - 1))
    if (uint32_t(slots_[at] >> 32) == key) return;
  slots_[at] = uint64_t(key) << 32 | uint32_t(answer[0]) << 16 | uint32_t(answer[1]) << 8 | answer[2];
  ++kept_;
}

void ProfileAnswers::convert(GfxImageColorMap &map, int number, uint8_t *pixels, int count) {
  if (number > 0 && slots_.empty()) {
    bits_ = kFirstBits;
    slots_.assign(size_t{1} << bits_, 0);
  }
  misses_.clear();
  if (number == 0) {
    for (int i = 0; i < count; ++i) misses_.push_back(i);
  } else {
    // The slots the row's colours start at fetched first, the look-ups
    // after: a large table's slots are far apart in memory.
    keys_.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
      keys_[size_t(i)] = KeyOf(number, pixels + 3 * size_t(i));
      __builtin_prefetch(&slots_[first_slot(keys_[size_t(i)])]);
    }
    for (int i = 0; i < count; ++i)
      if (!find(keys_[size_t(i)], pixels + 3 * size_t(i))) misses_.push_back(i);
  }
  if (misses_.empty()) return;
  // The colours not kept, asked in one go (the conversion may change what
  // it is given).
  const size_t n = misses_.size();
  asked_.resize(3 * n);
  answered_.resize(3 * n);
  for (size_t k = 0; k < n; ++k) std::memcpy(&asked_[3 * k], pixels + 3 * size_t(misses_[k]), 3);
  map.getRGBLine(asked_.data(), answered_.data(), int(n));
  for (size_t k = 0; k < n; ++k) {
    uint8_t *pixel = pixels + 3 * size_t(misses_[k]);
    if (number > 0) keep(KeyOf(number, pixel), &answered_[3 * k]);
    std::memcpy(pixel, &answered_[3 * k], 3);
  }
}

bool ProfiledColours::scaled(uint8_t *pixels, int count) {
  if (stopped_ || (stopped_ = PageStopped())) return false;
  answers_.convert(map_, number_, pixels, count);
  return true;
}

void ProfiledColours::source(uint8_t *row, int from, int to) {
  uint8_t *pixels = row + 3 * ptrdiff_t(from);
  const int count = to - from;
  // Read backwards, as the scaled bitmap holds them, and the answer back.
  for (int i = 0; i < count; ++i) std::swap(pixels[3 * i], pixels[3 * i + 2]);
  scaled(pixels, count);
  for (int i = 0; i < count; ++i) std::swap(pixels[3 * i], pixels[3 * i + 2]);
}

}  // namespace melv::print

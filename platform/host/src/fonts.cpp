// The host's font objects, found by a hash of the description that reads
// only the ends of a font's bytes, then compared whole.
#include "fonts.hpp"

#include <algorithm>
#include <cstring>

#include "plat/errors.h"

namespace plathost {

namespace {

// Fonts kept across pages at most; more are dropped between pages.
constexpr size_t kKeptFonts = 64;
// Bytes of each end of a font's data that the hash reads.
constexpr size_t kHashedEnd = 256;
// Places, and bytes at each, compared in bytes already seen at an address.
constexpr size_t kSamples = 64, kSampleBytes = 64;

bool same_samples(const std::vector<BYTE> &kept, const BYTE *given) {
  const size_t size = kept.size();
  if (size <= kSamples * kSampleBytes) return std::memcmp(kept.data(), given, size) == 0;
  const size_t step = (size - kSampleBytes) / (kSamples - 1);
  for (size_t i = 0; i < kSamples; ++i)
    if (std::memcmp(kept.data() + i * step, given + i * step, kSampleBytes) != 0) return false;
  return true;
}

uint64_t hash_of(const PLATHOSTFONT &font) {
  uint64_t h = 14695981039346656037ull;
  // Eight bytes a step: the hash is taken on every text call of a page.
  const auto mix = [&h](const void *data, size_t size) {
    const auto *b = static_cast<const BYTE *>(data);
    size_t i = 0;
    for (uint64_t word = 0; i + sizeof word <= size; i += sizeof word) {
      std::memcpy(&word, b + i, sizeof word);
      h = (h ^ word) * 1099511628211ull;
    }
    for (; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  if (font.pszFile != nullptr) {
    mix(font.pszFile, std::strlen(font.pszFile));
  } else {
    mix(&font.cbData, sizeof font.cbData);
    const size_t head = std::min<size_t>(font.cbData, kHashedEnd);
    mix(font.pbData, head);
    if (font.cbData > head) {
      const size_t tail = std::min<size_t>(font.cbData - head, kHashedEnd);
      mix(font.pbData + font.cbData - tail, tail);
    }
  }
  mix(&font.iFace, sizeof font.iFace);
  const FLOATL m[4] = {font.xform.eM11, font.xform.eM12, font.xform.eM21, font.xform.eM22};
  mix(m, sizeof m);
  mix(&font.flSim, sizeof font.flSim);
  return h;
}

}  // namespace

HostFonts::~HostFonts() { clear(); }

bool HostFonts::same(Entry &entry, const PLATHOSTFONT &font) {
  const XFORML &a = entry.xform, &b = font.xform;
  if (entry.face != font.iFace || entry.simulations != font.flSim || a.eM11 != b.eM11 || a.eM12 != b.eM12 ||
      a.eM21 != b.eM21 || a.eM22 != b.eM22)
    return false;
  if (font.pszFile != nullptr) return entry.bytes.empty() && entry.file == font.pszFile;
  if (!entry.file.empty() || entry.bytes.size() != font.cbData) return false;
  if (entry.seen_at == font.pbData) return same_samples(entry.bytes, font.pbData);
  if (std::memcmp(entry.bytes.data(), font.pbData, font.cbData) != 0) return false;
  entry.seen_at = font.pbData;
  return true;
}

FONTOBJ *HostFonts::get(const PLATHOSTFONT &font) {
  if (font.pszFile == nullptr && (font.pbData == nullptr || font.cbData == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uint64_t key = hash_of(font);
  auto [first, last] = fonts_.equal_range(key);
  for (auto it = first; it != last; ++it) {
    if (!same(*it->second, font)) continue;
    if (it->second->object == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
    return it->second->object;
  }
  FONTOBJ *object = PlatEngCreateFont(font.pszFile, font.pbData, font.cbData, font.iFace, &font.xform, font.flSim);
  // Only a font that is refused is remembered as such; a want of memory may
  // pass.
  if (object == nullptr && GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
  const DWORD error = GetLastError();
  try {
    auto entry = std::make_unique<Entry>();
    if (font.pszFile != nullptr)
      entry->file = font.pszFile;
    else
      entry->bytes.assign(font.pbData, font.pbData + font.cbData);
    entry->face = font.iFace;
    entry->xform = font.xform;
    entry->simulations = font.flSim;
    entry->object = object;
    entry->seen_at = font.pbData;
    fonts_.emplace(key, std::move(entry));
  } catch (...) {
    PlatEngDeleteFont(object);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (object == nullptr) SetLastError(error);
  return object;
}

void HostFonts::trim() {
  if (fonts_.size() > kKeptFonts) clear();
}

void HostFonts::clear() {
  for (auto &[key, entry] : fonts_) PlatEngDeleteFont(entry->object);
  fonts_.clear();
}

}  // namespace plathost

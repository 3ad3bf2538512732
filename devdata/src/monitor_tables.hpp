// The tables that turn the status monitor's names and bits into the codes
// of a PrnInfoEx.
#pragma once

#include <cstdint>

#include "keywords.hpp"

extern const PatKeyword kPatTrayNames[];
extern const PatKeyword kPatBinNames[];
extern const PatKeyword kPatEmulationNames[];
// Model, font and media names: only their end rows in this build.
extern const PatKeyword kPatModelNames[];
extern const PatKeyword kPatFontNames[];
extern const PatKeyword kPatMediaNames[];

extern const PatCode kPatOptionCodes[];
extern const PatCode kPatMediaBits[];
extern const PatCode kPatExtendedMediaBits[];
extern const PatCode kPatCustomMediaBits[];

// Media bits that say the extended media bits hold the media.
constexpr uint32_t kPatExtendedMedia = 0x800000;
// Media bits of a custom-media item.
constexpr uint32_t kPatCustomMedia = 0x1000000;

// Engine statuses that bits of the status word stand for.
struct PatStatusBit {
  uint32_t bit;
  int32_t status;
  bool alternate_view_too;  // also reported in the alternate view
};
extern const PatStatusBit kPatStatusBits[3];

// The paper size code of a tray's width and length in millimetres (-1 when
// not reported); the first row within 2 mm of both wins, else 2.
int32_t PatPaperSizeOf(uint32_t width, uint32_t length);

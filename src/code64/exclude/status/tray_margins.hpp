// The walk over a tray-margin table that the tray information answers its
// printable-area margins with.
#pragma once

#include <cstdint>

#include "core/lookup_types.hpp"

// The system a row must fit: 1 the Windows 9x family, 2 the NT family (the
// rows of platform 3 fit both).
inline constexpr uint16_t kTrayMarginSystemNt = 2;

// For the tray's rows that fit the system, in table order: the first row
// of group 1 fills first, the first row of another group second (dots);
// the walk stops when both are filled. → bit 0 first filled, bit 1 second.
int ApiWalkTrayMargins(const TrayMarginRow *table, uint32_t tray, uint16_t system, int32_t first[4],
                       int32_t second[4]);

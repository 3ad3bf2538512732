// Integer arctangent, sine and cosine for text: escapement angles from the
// font transform and reference points moved along a rotated baseline.
#pragma once

#include <cstdint>

inline constexpr int kTangentEntries = 450;  // 0.1-degree steps, 0 to 44.9 degrees
inline constexpr int kSineEntries = 91;      // whole degrees, 0 to 90

// The tables' entries (0 outside them).
int16_t OutTangentEntry(int index);
int32_t OutSineEntry(int index);

// The narrowing search of the tangent table between lo and hi for target.
int16_t OutArcTanSearch(int16_t lo, int16_t hi, int16_t target);
// The angle of the vector (x, y) in whole degrees, -180 to 180.
int16_t OutArcTan(int16_t x, int16_t y);
// sin and cos x 16384 of whole degrees (meant for 0 to 360; other angles
// are taken modulo 360).
int32_t OutSin(int degrees);
int32_t OutCos(int degrees);
// The single-precision product x x n truncated towards zero; held at the
// 32-bit limits when it does not fit, 0 when it is not a number.
int32_t OutFloatToFixed10(float x, int32_t n);

// The fixed tables of the integer arctangent, sine and cosine, and the
// operations over them.
#include "gr64/writer/trigonometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// tan(i x 0.1 degree) x 32768, i = 0 to 449: the nearest integer, except the
// entries the printer's own tables fix (448 is 32539 and 449 is 32653).
constexpr int16_t kTangents[kTangentEntries] = {
    0, 57, 114, 172, 229, 286, 343, 400, 458, 515, 572, 629,
    686, 744, 801, 858, 915, 973, 1030, 1087, 1144, 1202, 1259, 1316,
    1373, 1431, 1488, 1545, 1603, 1660, 1717, 1775, 1832, 1889, 1947, 2004,
    2062, 2119, 2176, 2234, 2291, 2349, 2406, 2464, 2521, 2579, 2636, 2694,
    2752, 2809, 2867, 2924, 2982, 3040, 3097, 3155, 3213, 3271, 3328, 3386,
    3444, 3502, 3560, 3618, 3676, 3733, 3791, 3849, 3907, 3965, 4023, 4081,
    4140, 4198, 4256, 4314, 4372, 4430, 4489, 4547, 4605, 4664, 4722, 4780,
    4839, 4897, 4956, 5014, 5073, 5131, 5190, 5249, 5307, 5366, 5425, 5483,
    5542, 5601, 5660, 5719, 5778, 5837, 5896, 5955, 6014, 6073, 6132, 6192,
    6251, 6310, 6369, 6429, 6488, 6548, 6607, 6667, 6726, 6786, 6846, 6905,
    6965, 7025, 7085, 7145, 7205, 7264, 7325, 7385, 7445, 7505, 7565, 7625,
    7686, 7746, 7806, 7867, 7927, 7988, 8049, 8109, 8170, 8231, 8292, 8352,
    8413, 8474, 8535, 8597, 8658, 8719, 8780, 8841, 8903, 8964, 9026, 9087,
    9149, 9211, 9272, 9334, 9396, 9458, 9520, 9582, 9644, 9706, 9769, 9831,
    9893, 9956, 10018, 10081, 10143, 10206, 10269, 10332, 10395, 10458, 10521, 10584,
    10647, 10710, 10774, 10837, 10900, 10964, 11028, 11091, 11155, 11219, 11283, 11347,
    11411, 11475, 11539, 11604, 11668, 11733, 11797, 11862, 11927, 11991, 12056, 12121,
    12186, 12251, 12317, 12382, 12447, 12513, 12578, 12644, 12710, 12776, 12842, 12908,
    12974, 13040, 13106, 13173, 13239, 13306, 13372, 13439, 13506, 13573, 13640, 13707,
    13774, 13842, 13909, 13977, 14044, 14112, 14180, 14248, 14316, 14384, 14452, 14521,
    14589, 14658, 14727, 14795, 14864, 14933, 15002, 15072, 15141, 15210, 15280, 15350,
    15419, 15489, 15559, 15630, 15700, 15770, 15841, 15911, 15982, 16053, 16124, 16195,
    16266, 16338, 16409, 16481, 16552, 16624, 16696, 16768, 16840, 16913, 16985, 17058,
    17131, 17204, 17277, 17350, 17423, 17496, 17570, 17644, 17718, 17792, 17866, 17940,
    18014, 18089, 18164, 18238, 18313, 18389, 18464, 18539, 18615, 18691, 18766, 18842,
    18919, 18995, 19071, 19148, 19225, 19302, 19379, 19456, 19534, 19611, 19689, 19767,
    19845, 19923, 20002, 20080, 20159, 20238, 20317, 20396, 20476, 20555, 20635, 20715,
    20795, 20876, 20956, 21037, 21118, 21199, 21280, 21361, 21443, 21525, 21607, 21689,
    21771, 21854, 21936, 22019, 22102, 22186, 22269, 22353, 22437, 22521, 22605, 22690,
    22774, 22859, 22944, 23030, 23115, 23201, 23287, 23373, 23460, 23546, 23633, 23720,
    23807, 23895, 23983, 24070, 24159, 24247, 24336, 24425, 24514, 24603, 24692, 24782,
    24872, 24963, 25053, 25144, 25235, 25326, 25417, 25509, 25601, 25693, 25786, 25879,
    25972, 26065, 26158, 26252, 26346, 26440, 26535, 26630, 26725, 26820, 26916, 27012,
    27108, 27205, 27301, 27398, 27496, 27593, 27691, 27789, 27888, 27987, 28086, 28185,
    28285, 28385, 28485, 28585, 28686, 28787, 28889, 28991, 29093, 29195, 29298, 29401,
    29504, 29608, 29712, 29817, 29921, 30026, 30132, 30237, 30344, 30450, 30557, 30664,
    30771, 30879, 30987, 31096, 31205, 31314, 31423, 31533, 31644, 31754, 31865, 31977,
    32089, 32201, 32314, 32427, 32539, 32653,
};

// sin(i degrees) x 16384, i = 0 to 90: the nearest integer, except entry
// 21, which the printer's own table fixes at 5871.
constexpr int32_t kSines[kSineEntries] = {
    0, 286, 572, 857, 1143, 1428, 1713, 1997, 2280, 2563, 2845, 3126,
    3406, 3686, 3964, 4240, 4516, 4790, 5063, 5334, 5604, 5871, 6138, 6402,
    6664, 6924, 7182, 7438, 7692, 7943, 8192, 8438, 8682, 8923, 9162, 9397,
    9630, 9860, 10087, 10311, 10531, 10749, 10963, 11174, 11381, 11585, 11786, 11982,
    12176, 12365, 12551, 12733, 12911, 13085, 13255, 13421, 13583, 13741, 13894, 14044,
    14189, 14330, 14466, 14598, 14726, 14849, 14968, 15082, 15191, 15296, 15396, 15491,
    15582, 15668, 15749, 15826, 15897, 15964, 16026, 16083, 16135, 16182, 16225, 16262,
    16294, 16322, 16344, 16362, 16374, 16382, 16384,
};

// y x 0x7FFF / x rounded half away from zero (x > 0, y >= 0).
int32_t ScaledRatio(int32_t y, int32_t x) {
  const int64_t product = static_cast<int64_t>(y) * 0x7FFF;
  // y is at most x here, so the result stays within 0 to 0x7FFF. For example, y=1 and x=3 gives
  // (32767+1)/3 = 10922.
  return static_cast<int32_t>((product + x / 2) / x);
}

// Quarter-wave look-up: quadrant q counted from `quadrant`.
int32_t QuarterWave(int degrees, int quadrant) {
  // Angles outside 0-360 are taken modulo 360, so the index stays in the table.
  int n = degrees % 360;
  // C++ % keeps the sign, so negative angles are lifted: -30 becomes 330.
  if (n < 0) n += 360;
  int q = quadrant;
  // Each whole 90 degrees moves one quadrant on, so n ends in 0-89. An exact 90 becomes n=0 in the
  // next quadrant.
  while (n >= 90) {
    n -= 90;
    ++q;
  }
  // Odd quadrants read the table backwards, and quadrants 2 and 3 negate. For example, OutSin(200)
  // gives n=20, q=2, -kSines[20]; OutCos(0) gives q=1 and kSines[90], which is 16384.
  const int32_t value = kSines[(q & 1) != 0 ? 90 - n : n];
  return (q & 2) != 0 ? -value : value;
}

}  // namespace

// Indexes outside the table give 0 rather than reading past it.
int16_t OutTangentEntry(int index) { return index >= 0 && index < kTangentEntries ? kTangents[index] : 0; }
int32_t OutSineEntry(int index) { return index >= 0 && index < kSineEntries ? kSines[index] : 0; }

int16_t OutArcTanSearch(int16_t lo, int16_t hi, int16_t target) {
  // Each pass tests the 3/4, 1/2 and 1/4 points and keeps the quarter holding the target. lo only
  // moves to an index whose entry is below the target, and the search stops once lo and hi are
  // less than 2 apart.
  for (;;) {
    if (std::abs(lo - hi) < 2) return lo;
    // Every index read is below hi whenever hi − lo ≥ 2, so a starting hi of kTangentEntries is
    // never read.
    const auto q3 = static_cast<int16_t>((lo + 3 * hi) >> 2);
    if (target > kTangents[q3]) {
      lo = q3;
      continue;
    }
    const auto mid = static_cast<int16_t>((lo + hi) >> 1);
    if (target > kTangents[mid]) {
      lo = mid;
      hi = q3;
      continue;
    }
    const auto q1 = static_cast<int16_t>((3 * lo + hi) >> 2);
    if (target > kTangents[q1]) {
      lo = q1;
      hi = mid;
    } else {
      hi = q1;
    }
  }
}

int16_t OutArcTan(int16_t xIn, int16_t yIn) {
  int32_t x = xIn;
  int32_t y = yIn;
  // Axis vectors are answered directly; (0, 0) falls in here and gives 0.
  if (y == 0) return x < 0 ? 180 : 0;
  if (x == 0) return y < 0 ? -90 : 90;
  // Rotates the vector into the first quadrant and records the rotation in base. For example, (-1,
  // 1) becomes (1, 1) with base 90, giving 135; (1, -1) gives -45 and (-1, -1) gives -135.
  int32_t base = 0;
  if (x < 0 && y > 0) {
    base = 90;
    const int32_t t = x;
    x = y;
    y = -t;
  } else if (x > 0 && y < 0) {
    base = -90;
    const int32_t t = x;
    x = -y;
    y = t;
  } else if (x < 0 && y < 0) {
    base = -180;
    x = -x;
    y = -y;
  }
  if (x == y) return static_cast<int16_t>(base + 45);
  // -32768 turned positive is the one length above 0x7FFF: its scale is 1,
  // not 0, so the ratio never divides by zero.
  const int32_t scale = std::max(1, std::min(0x7FFF / x, 0x7FFF / y));
  // Both components are scaled by the same factor to use the full 15 bits of precision. For
  // example, (3, 4) takes min(10922, 8191) = 8191, giving (24573, 32764).
  x *= scale;
  y *= scale;
  // Swapping keeps y ≤ x, so the ratio is at most 0x7FFF and within the table's 0-44.9 degrees.
  // 900 − index then mirrors the result about 45 degrees.
  const bool swapped = y > x;
  if (swapped) std::swap(x, y);
  const int32_t ratio = ScaledRatio(y, x);
  int32_t index = OutArcTanSearch(0, kTangentEntries, static_cast<int16_t>(ratio));
  if (swapped) index = 900 - index;
  // The index is in tenths of a degree, so adding 5 and dividing by 10 rounds it: 532 gives 53 and
  // 535 gives 54.
  return static_cast<int16_t>(base + (index + 5) / 10);
}

int32_t OutSin(int degrees) { return QuarterWave(degrees, 0); }
// Cosine is the same look-up started one quadrant on.
int32_t OutCos(int degrees) { return QuarterWave(degrees, 1); }

int32_t OutFloatToFixed10(float x, int32_t n) {
  const float product = x * static_cast<float>(n);
  // A product outside the 32-bit range (or not a number) has no truncation:
  // it is held at the nearest end (0 for not a number).
  if (std::isnan(product)) return 0;
  // 2^31 is exact in float, so >= catches every product too large for int32. Anything that passes
  // both tests truncates into range.
  if (product >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (product <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(product);
}

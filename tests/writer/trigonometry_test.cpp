// The trigonometry tables against their rule, and the operations' cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gr64/writer/trigonometry.hpp"

namespace melv::test {
namespace {

// Tangent entries are tenths of a degree scaled by 32768, and sine entries are whole degrees
// scaled by 16384. Indexes 0 to 4, 448 and 449, and sine 21 are checked by value; the rest are
// checked against the rounded rule, so a failure names the index that moved.
TEST(Trigonometry, TablesFollowTheRuleExceptTheFixedEntries) {
  // Entries the printer's tables fix, which the rule would round otherwise.
  const std::pair<int, int> fixedTangents[] = {{0, 0}, {1, 57}, {2, 114}, {3, 172}, {4, 229}, {448, 32539}, {449, 32653}};
  for (const auto &[index, value] : fixedTangents) EXPECT_EQ(OutTangentEntry(index), value) << index;
  for (int i = 5; i < 448; ++i)
    EXPECT_EQ(OutTangentEntry(i), std::lround(std::tan(i * 0.1 * M_PI / 180) * 32768)) << "tangent " << i;
  EXPECT_EQ(OutSineEntry(21), 5871);
  for (int i = 0; i < kSineEntries; ++i) {
    if (i == 21) continue;
    EXPECT_EQ(OutSineEntry(i), std::lround(std::sin(i * M_PI / 180) * 16384)) << "sine " << i;
  }
}

// Angles come back in whole degrees from -180 to 180, measured from the first argument's axis
// towards the second: (5, 0) is 0, (0, 7) is 90 and (-1, 0) is 180. They are not always the
// nearest degree, since (2, 1) gives 27 and (1, 2) gives 64.
TEST(Trigonometry, AnglesSinesAndCosines) {
  struct Case {
    const char *what;
    int got;
    int expected;
  };
  // Sines and cosines are scaled by 16384, so sin 30 is 8192. For the conversion, 2.5 x 3 = 7.5
  // truncates to 7, and -7.5 truncates to -7.
  const Case cases[] = {
      {"atan(1, 1)", OutArcTan(1, 1), 45},
      {"atan(-1, 0)", OutArcTan(-1, 0), 180},
      {"atan(0, -5)", OutArcTan(0, -5), -90},
      {"atan(-3, -3)", OutArcTan(-3, -3), -135},
      {"atan(1000, 17)", OutArcTan(1000, 17), 1},
      {"atan(2, 1)", OutArcTan(2, 1), 27},
      {"atan(1, 2)", OutArcTan(1, 2), 64},
      {"atan(-1000, -1)", OutArcTan(-1000, -1), -180},
      {"atan(5, 0)", OutArcTan(5, 0), 0},
      {"atan(0, 7)", OutArcTan(0, 7), 90},
      {"atan(-1, 1)", OutArcTan(-1, 1), 135},
      {"atan(1, -1)", OutArcTan(1, -1), -45},
      {"atan(-32768, 1): the one length above 0x7FFF", OutArcTan(-32768, 1), 180},
      {"atan(-32768, -32767)", OutArcTan(-32768, -32767), -135},
      {"sin 30", OutSin(30), 8192},
      {"cos 90", OutCos(90), 0},
      {"sin 270", OutSin(270), -16384},
      {"sin 0", OutSin(0), 0},
      {"sin 90", OutSin(90), 16384},
      {"sin 150", OutSin(150), 8192},
      {"sin 210", OutSin(210), -8192},
      {"sin 360", OutSin(360), 0},
      {"cos 0", OutCos(0), 16384},
      {"cos 180", OutCos(180), -16384},
      {"cos 360", OutCos(360), 16384},
      {"sin 21", OutSin(21), 5871},
      {"sin -90, taken modulo 360", OutSin(-90), -16384},
      {"2.5 x 3", OutFloatToFixed10(2.5f, 3), 7},
      {"-2.5 x 3 truncates towards zero", OutFloatToFixed10(-2.5f, 3), -7},
      {"too large a product is held at the limit", OutFloatToFixed10(1e30f, 2), std::numeric_limits<int>::max()},
      {"not a number gives 0", OutFloatToFixed10(std::nanf(""), 2), 0},
  };
  // Each value was computed when the array was built, and the label says which one failed.
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

}  // namespace
}  // namespace melv::test

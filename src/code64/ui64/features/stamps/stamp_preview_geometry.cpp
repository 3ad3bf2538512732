// The previews' scale, turning, colour and placement.
#include "ui64/features/stamps/stamp_preview_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/dialog.h"

namespace item = melv::item;

namespace {

// The sine table, then the cosine table, 360 whole degrees each.
const std::array<int16_t, 720> &TurnTable() {
  // The table is built on the first call only. Each entry is a whole number from -100 to 100.
  static const std::array<int16_t, 720> table = [] {
    std::array<int16_t, 720> t{};
    for (int d = 0; d < 360; ++d) {
      const double radians = d * std::numbers::pi / 180.0;
      t[static_cast<size_t>(d)] = static_cast<int16_t>(std::lround(100.0 * std::sin(radians)));
      t[static_cast<size_t>(d + 360)] = static_cast<int16_t>(std::lround(100.0 * std::cos(radians)));
    }
    return t;
  }();
  return table;
}

// Each corner and the origin are moved so that centre is at 0, turned, and moved back.
TurnedBox TurnAbout(const POINT (&corners)[4], POINT origin, POINT centre, uint32_t theta) {
  TurnedBox box{};
  const auto turn = [&](POINT p) {
    const POINT t = PgTurnPoint({p.x - centre.x, p.y - centre.y}, theta);
    return POINT{t.x + centre.x, t.y + centre.y};
  };
  for (int i = 0; i < 4; ++i) box.corners[i] = turn(corners[i]);
  box.origin = turn(origin);
  return box;
}

// The turn that matches a text drawn at angle degrees anticlockwise.
uint32_t ThetaOf(uint32_t angle) { return (360 - angle % 360) % 360; }

}  // namespace

bool PgReadPreviewScale(SettingsContext *context, PreviewScale *scale) {
  // Only the low 32 bits are kept, read as unsigned, so width and length are never negative.
  const auto width = static_cast<int64_t>(CfgGetItemValue(context, item::kdmDstPaperWidthDot) & 0xFFFFFFFFu);
  const auto length = static_cast<int64_t>(CfgGetItemValue(context, item::kdmDstPaperLengthDot) & 0xFFFFFFFFu);
  // The resolution is read as 16 bits signed, and a negative value counts as 0.
  const auto resolution = static_cast<int16_t>(CfgGetItemValue(context, item::kdmDstResolutionW));
  scale->shorterSide = std::min(width, length);
  scale->resolution = std::max<int32_t>(resolution, 0);
  // For example, a shorter side of 4960 dots at 600 dots per inch gives divisor 8. A shorter side
  // of 300 at 600 gives 0, which is clamped to 1.
  const int64_t divisor = scale->resolution > 0 ? scale->shorterSide / scale->resolution : 1;
  scale->divisor = static_cast<int32_t>(std::clamp<int64_t>(divisor, 1, INT32_MAX));
  return scale->shorterSide > 0;
}

int32_t PgPreviewFontHeight(uint32_t points, const PreviewScale &scale, bool turned) {
  // Points are capped at 0xFFFF so the cast to int fits. For example, 36 points gives MulDiv(36,
  // 50, 72) = 25, and with divisor 8 the height is 3.
  int32_t height = MulDiv(static_cast<int>(std::min<uint32_t>(points, 0xFFFF)), kPreviewPageSide, 72) / scale.divisor;
  if (turned && height <= 2) return 3;
  if (height <= 1) return 2;
  return height;
}

int32_t PgPreviewSine(uint32_t degrees) { return TurnTable()[degrees % 360]; }
int32_t PgPreviewCosine(uint32_t degrees) { return TurnTable()[degrees % 360 + 360]; }

POINT PgTurnPoint(POINT point, uint32_t degrees) {
  // The products are 64-bit, and the division by 100 truncates toward zero. For example, (100, 0)
  // turned by 90 degrees has s 100 and c 0, giving (0, 100).
  const int64_t s = PgPreviewSine(degrees), c = PgPreviewCosine(degrees);
  return {static_cast<LONG>((point.x * c - point.y * s) / 100), static_cast<LONG>((point.x * s + point.y * c) / 100)};
}

TurnedBox PgTurnTextBox(int32_t width, int32_t height, uint32_t angle, POINT origin) {
  const POINT corners[4] = {{0, 0}, {0, height}, {width, height}, {width, 0}};
  TurnedBox box = TurnAbout(corners, origin, {0, 0}, ThetaOf(angle));
  // The smallest turned x and y are found and subtracted, so the box starts at 0. Width and height
  // are then the largest shifted coordinates, since the box starts zeroed.
  LONG left = box.corners[0].x, top = box.corners[0].y;
  for (const POINT &p : box.corners) left = std::min(left, p.x), top = std::min(top, p.y);
  for (POINT &p : box.corners) {
    p.x -= left, p.y -= top;
    box.width = std::max<int32_t>(box.width, p.x);
    box.height = std::max<int32_t>(box.height, p.y);
  }
  box.origin.x -= left, box.origin.y -= top;
  return box;
}

TurnedBox PgTurnCircledTextBox(int32_t width, int32_t height, uint32_t angle) {
  // For example, a 40 x 10 text gives a side of 52 with the box at left 6 and top 21, turned about
  // (26, 26).
  const int32_t side = std::max(width, height) + 12;
  const LONG left = (side - width) / 2, top = (side - height) / 2;
  const POINT corners[4] = {{left, top}, {left, top + height}, {left + width, top + height}, {left + width, top}};
  TurnedBox box = TurnAbout(corners, {left + 1, top + 5}, {side / 2, side / 2}, ThetaOf(angle));
  box.width = box.height = side;
  return box;
}

COLORREF PgPreviewColour(uint32_t density, uint32_t full, uint32_t choice) {
  // For example, density 3 of full 4 leaves 1, so grey is MulDiv(255, 1, 4) = 64. Choice 1 then
  // gives RGB(255, 64, 64).
  const int left = static_cast<int>(full - std::min(density, full));
  const auto grey = static_cast<BYTE>(MulDiv(255, left, static_cast<int>(full)));
  BYTE r = grey, g = grey, b = grey;
  switch (choice) {
    case 1: r = 255; break;
    case 2: g = 255; break;
    case 3: b = 255; break;
    case 4: g = b = 255; break;
    case 5: r = b = 255; break;
    case 6: r = g = 255; break;
    default: break;
  }
  return RGB(r, g, b);
}

POINT PgPlaceByPosition(uint32_t code, int32_t pw, int32_t ph, int32_t w, int32_t h) {
  const LONG middle = (pw - w) / 2, right = pw - w, bottom = ph - h;
  switch (code) {
    // The centre case halves each size separately, so it can differ by one from middle. For
    // example, pw 50 and w 11 give x 20 here, but middle is 19.
    case 0: return {pw / 2 - w / 2, ph / 2 - h / 2};
    case 2: return {middle, 0};
    case 4: return {right, 0};
    case 8: return {0, bottom};
    case 16: return {middle, bottom};
    case 32: return {right, bottom};
    default: return {0, 0};
  }
}

// The stamp preview painter: the stamp's items read through the preview
// control's roles, a text stamp written (framed, circled or outlined,
// turned, once by its position or tiled) or an image stamp stretched onto
// the miniature page, then laid into the picture cache.
#include "ui64/features/stamps/stamp_preview.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "core/control_extra.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/features/stamps/stamp_preview_canvas.hpp"
#include "ui64/features/stamps/stamp_preview_geometry.hpp"
#include "ui64/resources/dib_file.hpp"

namespace item = melv::item;

namespace {

// The roles of the preview's item list, in its order.
enum Role {
  kText,
  kFontName,
  kFontStyle,
  kEffect,
  kColour,
  kDensity,
  kAngle,
  kPoints,
  kImageFile,
  kImageScale,
  kPosition,
  kTiling,
  kOpaque,
};

constexpr uint32_t kTextStamp = 1, kImageStamp = 2;
constexpr uint32_t kEffectFrame = 1, kEffectCircle = 2, kEffectOutline = 3;
constexpr size_t kTextChars = 1025;

class StampRoles {
 public:
  StampRoles(SettingsContext *context, const ExtraPreviewItems &roles) : context_(context), roles_(roles) {}
  uint32_t value(Role role) const {
    const uint16_t id = roles_.items[role];
    return id ? static_cast<uint32_t>(CfgGetItemValue(context_, id)) : 0;
  }
  // The role's text, empty when unbound or too long for the buffer.
  const char16_t *text(Role role, std::array<char16_t, kTextChars> &buffer) const {
    buffer[0] = u'\0';
    const uint16_t id = roles_.items[role];
    const ItemDescriptor *descriptor = id ? CfgFindDescriptor(context_, id) : nullptr;
    if (descriptor && SizeOfWord(descriptor->sizeWord) < kTextChars)
      CfgReadItemText(context_, descriptor, buffer.data());
    buffer[kTextChars - 1] = u'\0';
    return buffer.data();
  }

 private:
  SettingsContext *context_;
  const ExtraPreviewItems &roles_;
};

int Length(const char16_t *text) { return static_cast<int>(std::char_traits<char16_t>::length(text)); }

// One text tile at (x, y): its frame and its text.
void DrawTextTile(HDC dc, const TurnedBox &box, uint32_t effect, int x, int y, const char16_t *text, int length) {
  if (effect == kEffectCircle) {
    Ellipse(dc, x, y, x + box.width, y + box.height);
  } else if (effect == kEffectFrame) {
    MoveToEx(dc, x + box.corners[3].x, y + box.corners[3].y, nullptr);
    for (const POINT &corner : box.corners) LineTo(dc, x + corner.x, y + corner.y);
  }
  PgDrawPreviewText(dc, x + box.origin.x, y + box.origin.y, text, length, effect == kEffectOutline);
}

void DrawTextStamp(ControlDescriptor *control, const StampRoles &roles,
                   const PreviewScale &scale, PreviewCanvas *canvas) {
  std::array<char16_t, kTextChars> text{}, face{};
  const int length = Length(roles.text(kText, text));
  if (length == 0) return;
  PgUsePreviewColour(canvas, PgPreviewColour(roles.value(kDensity), 100, roles.value(kColour)));
  const uint32_t angle = roles.value(kAngle);
  const int32_t height = PgPreviewFontHeight(roles.value(kPoints), scale, angle != 0);
  HFONT font = PgCreatePreviewFont(control->window, roles.text(kFontName, face), height, angle * 10,
                                   roles.value(kFontStyle));
  if (!font) return;
  const PreviewInk ink(*canvas);
  HDC dc = ink.dc();
  HGDIOBJ savedFont = SelectObject(dc, font);

  const SIZE measured = PgMeasurePreviewText(dc, text.data(), length);
  const uint32_t effect = roles.value(kEffect);
  const TurnedBox box = effect == kEffectCircle
                            ? PgTurnCircledTextBox(measured.cx, measured.cy + 10, angle)
                            : PgTurnTextBox(measured.cx, measured.cy + 10, angle, {1, 5});
  if (roles.value(kTiling) == 1) {
    for (int y = 0; y < canvas->height; y += box.height + 1)
      for (int x = 0; x < canvas->width; x += box.width + 1) DrawTextTile(dc, box, effect, x, y, text.data(), length);
  } else {
    // The frame's far edges lie on x = width and y = height: placed by the
    // pixels it covers, so that a stamp at the right or bottom keeps them.
    const POINT at =
        PgPlaceByPosition(roles.value(kPosition), canvas->width, canvas->height, box.width + 1, box.height + 1);
    DrawTextTile(dc, box, effect, at.x, at.y, text.data(), length);
  }
  SelectObject(dc, savedFont);
  DeleteObject(font);
}

// A side of the image on the miniature page: side x scale% in dots at the
// destination resolution (the image counted at 100 per inch), mapped as
// the shorter side to the page's pixels; at least 1.
int32_t ImageSide(int32_t side, uint32_t percent, const PreviewScale &scale) {
  const int64_t dots = static_cast<int64_t>(side) * percent / 100 * (scale.resolution / 100);
  return static_cast<int32_t>(std::clamp<int64_t>(dots * kPreviewPageSide / scale.shorterSide, 1, 0x7FFF));
}

void DrawImageStamp(const StampRoles &roles, const PreviewScale &scale, PreviewCanvas *canvas) {
  std::array<char16_t, kTextChars> path{};
  if (!*roles.text(kImageFile, path)) return;
  int32_t imageWidth = 0, imageHeight = 0;
  HBITMAP image = UiLoadDibFile(path.data(), &imageWidth, &imageHeight);
  if (!image) return;
  HDC source = CreateCompatibleDC(canvas->dc);
  if (source) {
    HGDIOBJ saved = SelectObject(source, image);
    const uint32_t percent = roles.value(kImageScale);
    const int32_t w = ImageSide(imageWidth, percent, scale), h = ImageSide(imageHeight, percent, scale);
    if (roles.value(kTiling) == 1) {
      // The first tile stretched, the others copied from it.
      StretchBlt(canvas->dc, 0, 0, w, h, source, 0, 0, imageWidth, imageHeight, SRCCOPY);
      for (int y = 0; y < canvas->height; y += h)
        for (int x = 0; x < canvas->width; x += w)
          if (x || y) BitBlt(canvas->dc, x, y, w, h, canvas->dc, 0, 0, SRCCOPY);
    } else {
      const POINT at = PgPlaceByPosition(roles.value(kPosition), canvas->width, canvas->height, w, h);
      StretchBlt(canvas->dc, at.x, at.y, w, h, source, 0, 0, imageWidth, imageHeight, SRCCOPY);
    }
    SelectObject(source, saved);
    DeleteDC(source);
  }
  DeleteObject(image);
}

}  // namespace

uint32_t PgPaintStampPreview(SettingsContext *context, ControlDescriptor *control, int32_t width, int32_t height, HDC,
                             const RECT *rect) {
  if (!context || !context->work || !control || !rect) return 0;
  const auto *record = UiGetControlExtra<ExtraPreviewItems>(control);
  if (!record || CfgGetItemOption(context, item::kdmFuncSelectWaterMark) == 0) return 0;
  const StampRoles roles(context, *record);
  const bool opaque = roles.value(kOpaque) != 0;
  PreviewCanvas canvas;
  if (!PgOpenPreview(context, PgPreviewPlace(*rect, width, height, {-1, -2}, {0, -3}), opaque, &canvas)) return 0;
  PreviewScale scale{};
  if (PgReadPreviewScale(context, &scale)) {
    const auto kind = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmWmKind));
    if (kind == kTextStamp) DrawTextStamp(control, roles, scale, &canvas);
    if (kind == kImageStamp) DrawImageStamp(roles, scale, &canvas);
  }
  PgClosePreview(&canvas, opaque, opaque ? SRCCOPY : SRCAND);
  return 1;
}

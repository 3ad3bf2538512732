// The anti-copy pattern preview painter: the printed look is the page's
// tint; the copied look shows the tint where the copy-guard function
// greys a copy, then the warning text that emerges, once by its position
// or repeated in rows (every second row half-turned, from the right, when
// the text is reversed).
#include "ui64/features/options/copy_guard_preview.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "core/description/node_queries.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "ui64/features/stamps/stamp_preview_canvas.hpp"
#include "ui64/features/stamps/stamp_preview_geometry.hpp"

namespace item = melv::item;

namespace {

// The number of density steps PgPreviewColour divides the tint into.
constexpr uint32_t kDensitySteps = 5;
// The text box has no margin: the text starts at its top, 1 in.
constexpr POINT kTextOrigin{1, 0};

bool On(SettingsContext *context, uint16_t id) { return CfgGetItemValue(context, id) != 0; }

// One way of writing the warning: its font and turned box.
struct WarningFont {
  HFONT font = nullptr;
  TurnedBox box{};
};

// A failed font creation returns an empty box and a null font. Otherwise the text is measured with
// the font selected, the previous font is restored, and the box is turned by the escapement in
// whole degrees.
WarningFont MakeWarningFont(HDC dc, HWND control, const char16_t *face, int32_t height, uint32_t escapement,
                            uint32_t style, const char16_t *text, int length) {
  WarningFont made;
  made.font = PgCreatePreviewFont(control, face, height, escapement, style);
  if (!made.font) return made;
  HGDIOBJ saved = SelectObject(dc, made.font);
  const SIZE measured = PgMeasurePreviewText(dc, text, length);
  SelectObject(dc, saved);
  made.box = PgTurnTextBox(measured.cx, measured.cy, escapement / 10, kTextOrigin);
  return made;
}

// The box origin shifts the write so that turned text lands inside its box placed at x, y.
void Write(HDC dc, const WarningFont &way, int x, int y, const char16_t *text, int length, bool outline) {
  SelectObject(dc, way.font);
  PgDrawPreviewText(dc, x + way.box.origin.x, y + way.box.origin.y, text, length, outline);
}

void DrawWarning(SettingsContext *context, ControlDescriptor *control, const PreviewScale &scale,
                 PreviewCanvas *canvas) {
  std::array<char16_t, 1025> text{}, face{};
  CfgReadItemText(context, CfgFindDescriptor(context, item::kdmCopyProtectChar), text.data());
  CfgReadItemText(context, CfgFindDescriptor(context, item::kdmCopyProtectFontName), face.data());
  const int length = static_cast<int>(std::char_traits<char16_t>::length(text.data()));
  // An empty warning text draws nothing and creates no font.
  if (length == 0) return;
  const auto angle = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmCopyProtectAngle));
  const auto style = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmCopyProtectFontStyle));
  const int32_t height =
      PgPreviewFontHeight(static_cast<uint32_t>(CfgGetItemValue(context, item::kdmCopyProtectFontPoint)), scale,
                          angle != 0);
  const bool outline = On(context, item::kdmCopyProtectFuncSelectOutline);
  // Reverse needs the value exactly 1, while outline takes any non-zero value.
  const bool reverse = CfgGetItemValue(context, item::kdmCopyProtectFuncSelectReverse) == 1;

  const PreviewInk ink(*canvas);
  HDC dc = ink.dc();
  // The DC's font is saved so it can be selected back before the warning fonts are deleted, since
  // a font still selected in a DC should not be deleted.
  HGDIOBJ savedFont = GetCurrentObject(dc, OBJ_FONT);

  const uint32_t escapement = angle * 10;
  const WarningFont first =
      MakeWarningFont(dc, control->window, face.data(), height, escapement, style, text.data(), length);
  WarningFont turned;
  if (reverse && first.font) {
    // Turns the text half way round, kept within 0 to 3599. Example: angle 30 gives 300, which
    // becomes 2100; 2700 becomes 900.
    const uint32_t half = escapement < 1800 ? escapement + 3600 - 1800 : escapement - 1800;
    turned = MakeWarningFont(dc, control->window, face.data(), height, half, style, text.data(), length);
  }
  // In reverse mode both fonts must exist; if either fails, nothing is drawn but the cleanup still
  // runs.
  if (first.font && (!reverse || turned.font)) {
    if (CfgGetItemValue(context, item::kdmCopyProtectFuncSelectRepeat) == 1) {
      const int pitch = static_cast<int>(CfgGetItemValue(context, item::kdmCopyProtectLinePitch) / 70);
      int row = 1;
      for (int y = 0; y < canvas->height; ++row) {
        if (reverse && row % 2 == 0) {
          // Even rows run right to left from the right edge. Example: canvas 100 wide, box 30: x
          // is 70, 39, 8, -23, and stops at -54.
          for (int x = canvas->width - turned.box.width; x + turned.box.width > 0; x -= turned.box.width + 1)
            Write(dc, turned, x, y, text.data(), length, outline);
        } else {
          for (int x = 0; x < canvas->width; x += first.box.width + 1)
            Write(dc, first, x, y, text.data(), length, outline);
        }
        // Rows advance by the first box's height plus the pitch, never by less than 1, so the loop
        // ends even with a negative pitch.
        y += std::max(1, first.box.height + pitch);
      }
    } else {
      // Without repetition, the warning is written once at the place the position option gives for
      // its box.
      const POINT at = PgPlaceByPosition(static_cast<uint32_t>(CfgGetItemValue(context, item::kdmCopyProtectPosi)),
                                         canvas->width, canvas->height, first.box.width, first.box.height);
      Write(dc, first, at.x, at.y, text.data(), length, outline);
    }
  }
  SelectObject(dc, savedFont);
  if (first.font) DeleteObject(first.font);
  if (turned.font) DeleteObject(turned.font);
}

}  // namespace

void PgPaintCopyGuardPreview(SettingsContext *context, ControlDescriptor *control, int32_t width, int32_t height, HDC,
                             const RECT *rect) {
  // Null inputs, other controls and an option of 0 draw nothing.
  if (!context || !context->work || !control || !rect) return;
  if (control->id != kCopyGuardPrintedPreview && control->id != kCopyGuardCopiedPreview) return;
  if (CfgGetItemOption(context, item::kdmFuncSelectCopyProtect) == 0) return;
  PreviewCanvas canvas;
  // When the preview cannot be opened there is nothing to close.
  if (!PgOpenPreview(context, PgPreviewPlace(*rect, width, height, {-2, -2}, {0, -1}), true, &canvas)) return;
  const bool copied = control->id == kCopyGuardCopiedPreview;
  const bool guard = On(context, item::kdmCopyProtectFuncSelectCopyGuard);
  // Under the copy-guard function a copy shows the density its node holds
  // now; without a node there is no such value, and the option stands.
  const bool fromNode = copied && guard && RulGetItemNode(item::kdmCopyProtectDensity, context);
  const uint32_t density = fromNode ? RulGetNodeCurrentValue(item::kdmCopyProtectDensity, context)
                                    : CfgGetItemOption(context, item::kdmCopyProtectDensity);
  const auto colour = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmCopyProtectColor));
  PgUsePreviewColour(&canvas, PgPreviewColour(density, kDensitySteps, colour));
  // The printed look is always tinted; the copied look is tinted only under the copy-guard
  // function.
  if (!copied || guard) {
    const PreviewInk ink(canvas);
    HBRUSH brush = CreateSolidBrush(ink.colour());
    const RECT all{0, 0, canvas.width, canvas.height};
    FillRect(ink.dc(), &all, brush);
    DeleteObject(brush);
  }
  PreviewScale scale{};
  // Only the copied look gets the warning, and only when a preview scale can be read.
  if (copied && PgReadPreviewScale(context, &scale)) DrawWarning(context, control, scale, &canvas);
  PgClosePreview(&canvas, true, SRCCOPY);
}

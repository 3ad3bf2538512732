// Measuring texts as the dialogs draw them (text_measure.hpp).
#include "text_measure.hpp"

#include <algorithm>
#include <cstring>

#include "plat/dialog.h"
#include "plat/gdi.h"
#include "plat/text.h"

namespace pagegen {

namespace {

// Must match the font statement that melv-pagegen's main writes into every template.
constexpr int kTemplatePoints = 8;  // the point size melv-pagegen writes into every template
constexpr char16_t kTemplateFace[] = u"MS Shell Dlg";
constexpr int kScreenDpi = 96;

}  // namespace

TextMeasure::TextMeasure() {
  LOGFONTW lf{};
  // A negative height asks for the character height: MulDiv(8, 96, 72) rounds 10.67 to 11, so -11.
  lf.lfHeight = -MulDiv(kTemplatePoints, kScreenDpi, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Copies the face with its terminating zero.
  std::memcpy(lf.lfFaceName, kTemplateFace, sizeof kTemplateFace);
  font_ = CreateFontIndirectW(&lf);
  dc_ = CreateCompatibleDC(nullptr);
  // The previous object is kept so the destructor can put it back; without a font or DC the
  // defaults of base_x_ and base_y_ remain.
  if (dc_ != nullptr && font_ != nullptr) before_ = SelectObject(dc_, font_);
  // The dialog's base units: the font's average character width and its
  // height.
  TEXTMETRICW metrics{};
  // If the metrics cannot be had, base_x_ 4 and base_y_ 8 stay, which makes one dialog unit equal
  // one pixel.
  if (dc_ != nullptr && GetTextMetricsW(dc_, &metrics) && metrics.tmAveCharWidth > 0 && metrics.tmHeight > 0) {
    base_x_ = static_cast<int>(metrics.tmAveCharWidth);
    base_y_ = static_cast<int>(metrics.tmHeight);
  }
}

TextMeasure::~TextMeasure() {
  // The original object is selected back before the font is deleted, since a font still selected
  // in a DC should not be deleted.
  if (dc_ != nullptr && before_ != nullptr) SelectObject(dc_, before_);
  if (dc_ != nullptr) DeleteDC(dc_);
  if (font_ != nullptr) DeleteObject(font_);
}

std::u16string TextMeasure::text_of(const std::string &written) const {
  std::string plain;
  for (size_t i = 0; i < written.size(); ++i) {
    // A backslash takes the next character as is, except that "n" becomes a line break; a lone
    // trailing backslash is kept. Every unescaped '&' is dropped: Sa&ve\nOK gives "Save", a break,
    // "OK".
    if (written[i] == '\\' && i + 1 < written.size()) {
      ++i;
      plain += written[i] == 'n' ? '\n' : written[i];
    } else if (written[i] != '&') {  // a mnemonic's mark shows nothing
      plain += written[i];
    }
  }
  // A failed conversion gives an empty text, which measures as 0 pixels and 1 line.
  const int n = MultiByteToWideChar(CP_UTF8, 0, plain.c_str(), static_cast<int>(plain.size()), nullptr, 0);
  std::u16string text(static_cast<size_t>(std::max(n, 0)), u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, plain.c_str(), static_cast<int>(plain.size()), text.data(), n);
  return text;
}

int TextMeasure::pixels(const std::u16string &text) const {
  SIZE size{};
  if (dc_ == nullptr || text.empty() ||
      !GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size))
    return 0;
  return static_cast<int>(size.cx);
}

// Rounds up: with base_x_ 7, 50 pixels give (200 + 6) / 7 = 29 units.
int TextMeasure::units(int pixels) const { return (pixels * 4 + base_x_ - 1) / base_x_; }

// With base_y_ 13, 20 pixels give (160 + 12) / 13 = 13 rows.
int TextMeasure::rows(int pixels) const { return (pixels * 8 + base_y_ - 1) / base_y_; }

int TextMeasure::width(const std::string &written) const {
  int widest = 0;
  const std::u16string text = text_of(written);
  // Using <= measures a final empty line after a trailing break; an empty text is measured once
  // and gives 0.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find(u'\n', at);
    if (end == std::u16string::npos) end = text.size();
    widest = std::max(widest, pixels(text.substr(at, end - at)));
    at = end + 1;
  }
  return units(widest);
}

int TextMeasure::widest_word(const std::string &written) const {
  int widest = 0;
  const std::u16string text = text_of(written);
  for (size_t at = 0; at < text.size();) {
    // Consecutive blanks or breaks give empty words measuring 0, so they never win.
    size_t end = text.find_first_of(u" \n", at);
    if (end == std::u16string::npos) end = text.size();
    widest = std::max(widest, pixels(text.substr(at, end - at)));
    at = end + 1;
  }
  return units(widest);
}

int TextMeasure::lines(const std::string &written, int room) const {
  const std::u16string text = text_of(written);
  if (text.empty() || dc_ == nullptr) return 1;
  // The window layer breaks lines as DrawTextW does for a static.
  RECT r{0, 0, MulDiv(room, base_x_, 4), 0};
  const int height = DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r,
                               DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc_, &metrics);
  // The height is divided by the line height and truncated, with at least one line.
  return metrics.tmHeight > 0 ? std::max(1, static_cast<int>(height / metrics.tmHeight)) : 1;
}

}  // namespace pagegen

// Texts measured as the dialogs will draw them: in the templates' font
// ("MS Shell Dlg", 8 points), through the window layer that draws the
// pages (FreeType with the face fontconfig-core installs), in dialog units
// of that font, so a template can leave every text its room.
#pragma once

#include <string>

#include "plat/window.h"

namespace pagegen {

class TextMeasure {
 public:
  TextMeasure();
  ~TextMeasure();
  TextMeasure(const TextMeasure &) = delete;
  TextMeasure &operator=(const TextMeasure &) = delete;

  // Dialog units across that a text takes on one line, rounded up; the
  // text as written in a string table (its escapes undone).
  int width(const std::string &written) const;
  // The widest word of a text: less room than that cuts a word.
  int widest_word(const std::string &written) const;
  // The lines a text takes broken at blanks within `room` dialog units.
  int lines(const std::string &written, int room) const;
  // Dialog units across for so many pixels, rounded up.
  int units(int pixels) const;
  // Dialog units down for so many pixels, rounded up.
  int rows(int pixels) const;

 private:
  std::u16string text_of(const std::string &written) const;
  int pixels(const std::u16string &text) const;

  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ before_ = nullptr;
  int base_x_ = 4;  // pixels per 4 dialog units across
  int base_y_ = 8;  // pixels per 8 dialog units down
};

// Pixels of the window layer's drawing that the layout keeps room for.
inline constexpr int kCheckBoxPixels = 13 + 4 + 2;   // the box, its gap, the focus rectangle's
inline constexpr int kComboButtonPixels = 17 + 4 + 4;  // the drop button, the borders, the text's inset
inline constexpr int kListScrollPixels = 17 + 2 + 4;   // the scroll bar, the borders, the text's inset
inline constexpr int kPushButtonPixels = 12;           // the frame and the focus rectangle each side
inline constexpr int kListBorderPixels = 2;            // a list's border, above and below its items

}  // namespace pagegen

// What an image's samples are converted by, as a key for the rows kept of
// it (page_image_rows.hpp). One image object may be drawn under more than
// one meaning of its colours: a form's resources may give /DefaultGray,
// /DefaultRGB or /DefaultCMYK, which replace the device space the image
// names (and a space named within it) where that form draws it. The key
// holds the colour space as resolved where the image is drawn, each part
// of it that changes a colour (an ICC profile by its object, a palette's
// bytes, a tint transform's numbers or program), the samples' bits, the
// decode ranges and a soft mask's matte colour, hashed with XXH3-128:
// images whose keys are equal are converted alike.
#pragma once

#include <string>

class GfxImageColorMap;

namespace melv::print {

// The key of a colour map: 16 bytes.
std::string ColourMapKey(GfxImageColorMap &colorMap);

}  // namespace melv::print

// The user state melvpages draws the feature pages over: a few entries of
// each of the user's lists and feature settings, made through the driver's
// own services on a printer of the temporary state root, so that its
// lists, summaries, previews and labels show something.
#pragma once

#include <string>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

namespace melv::pages {

// The printer's lists, once per printer: presets and quality sets into its
// per-printer ini → false with why when one could not be stored.
bool SeedPrinterLists(HANDLE printer, SettingsContext *context, std::string &why);

// The context's own, once per context (stamps and custom sizes are kept per
// language): the first preset in force and the first quality set's name;
// a text, an image and an overlay stamp, the text stamp in force; three
// named custom sizes; a font substitution; chapters behind both covers;
// the administrator's resolution and colour locks → false with why.
bool SeedContextSettings(SettingsContext *context, std::string &why);

}  // namespace melv::pages

// Printer profiles of the project's own, made with LittleCMS for the colour
// tests, the fuzz seeds and the benchmarks.
#pragma once

#include <string>

namespace melv::test {

// An RGB output profile: wide primaries, gamma 1.8, D65 white.
std::string rgb_printer_profile();
// A CMYK output profile (ICC v4, Lab connection): tables sampled from a
// plain CMY model with grey replaced by black.
std::string cmyk_printer_profile();
// LittleCMS's own sRGB profile, saved.
std::string builtin_srgb_profile();
// A grey profile: D50 white, gamma 2.2.
std::string grey_profile();

}  // namespace melv::test

// The display the window layer stands in for, as platform.ini's [display]
// section describes it.
#include "plat/display.h"
#include "stores/platform_ini.hpp"

extern "C" {

PLATAPI void PlatGetDisplaySettings(PlatDisplaySettings *out) {
  if (out == nullptr) return;
  const auto s = plat::settings();
  out->themes = s->themes ? TRUE : FALSE;
  out->palette = s->palette_display ? TRUE : FALSE;
  out->common_controls_major = s->common_controls_major;
  out->common_controls_minor = s->common_controls_minor;
}

}  // extern "C"

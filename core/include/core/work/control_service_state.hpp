// Work-area state of melvui's control services: the caption string id the
// button drawing shows for the button in hand.
#pragma once

#include <cstdint>

struct ControlServiceState {
  uint16_t buttonCaption;  // 0 none, 65535 an empty caption
};

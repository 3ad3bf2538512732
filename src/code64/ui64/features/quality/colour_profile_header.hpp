// The check a colour-profile file must pass before the user's profile list
// takes it: its header must be one of a printer profile made for this
// driver, laid out as an ICC profile header.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The driver's own four-letter signatures in the header: the preferred
// colour-matching module (bytes 4-7) and the device maker (bytes 48-51).
inline constexpr char kProfileCmmSignature[4] = {'M', 'E', 'L', 'V'};
inline constexpr char kProfileMakerSignature[4] = {'K', 'S', 'T', 'R'};
// The longest path in the system code page the check opens: a longer one
// fails, as the file could not be opened by that name.
inline constexpr int kProfilePathBytes = MAX_PATH;

// → 1 when the file passes: the preferred module, class "prtr", connection
// space field "RGB ", file signature "acsp" and maker equal the header's
// bytes, compared in that order. 0 for a null or too long path, a file
// that cannot be opened, or one too short to hold the header.
int PgCheckColorProfileHeader(const char16_t *path);

// The judge-hook items as melvui computes them: the colour-profile path
// item (1294) is true while the profile path typed or chosen passes the
// header test; every other item is the settings library's.
uint32_t PgJudgeHookValue(SettingsContext *context, uint16_t id);

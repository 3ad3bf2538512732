// Feed decision: the way the paper must be fed for the staple and punch
// positions the settings ask of the installed finisher.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

enum FeedDecision : uint16_t { kFeedNone = 0, kFeedPortrait = 1, kFeedLandscape = 2, kFeedEither = 3 };

// 0 none, 1 portrait, 2 landscape, 3 either; recomputed on every request.
uint16_t RulGetFeedDecision(SettingsContext *context);

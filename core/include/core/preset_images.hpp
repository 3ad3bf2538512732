// The in-memory image of each preset slot, kept in the work area: stored
// when a preset is applied, loaded back straight into the buffer.
#pragma once

#include "core/settings_context.hpp"

// Kinds of CfgPresetImageCache.
inline constexpr int kPresetImageClear = 0;
inline constexpr int kPresetImageLoad = 1;
inline constexpr int kPresetImageStore = 2;
inline constexpr int kPresetImageFree = 3;

// Kinds 0 clear, 1 load, 2 store, 3 free; see store/preset_images.cpp.
int CfgPresetImageCache(SettingsContext *context, const char16_t *key, int kind);
// The name a slot's image goes with: kind 2 keeps text (a stored image
// drops the name it had until one is kept again), kind 1 copies it into
// text of capacity characters → 1 when the slot has an image and a name.
int CfgPresetImageName(SettingsContext *context, const char16_t *key, char16_t *text, int capacity, int kind);

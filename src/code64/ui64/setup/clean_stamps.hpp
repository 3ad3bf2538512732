// What the client-side-rendering clean-up found clean, kept per process so
// that a file or folder nobody changed is not walked again at every call:
// a file whose walk dropped nothing, a folder holding no settings file of
// an ini's name. An answer is kept with the layer's change stamp of the
// file or folder taken before it was drawn (only a settled one), and holds
// while the stamp stays the same: any change, by this process or another,
// makes the next call walk again.
#pragma once

#include "plat/files.h"

// The stamp of `path` taken now → false when it names nothing.
bool UisTakeCleanStamp(const char16_t *path, PlatChangeStamp *stamp);
// True when `key` was found clean with the stamp `now`.
bool UisFoundCleanWith(const char16_t *key, const PlatChangeStamp &now);
// `key` found clean with `taken` (kept only when settled).
void UisKeepFoundClean(const char16_t *key, const PlatChangeStamp &taken);

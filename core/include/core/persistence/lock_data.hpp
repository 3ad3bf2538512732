// Lock data in printer data: the values an administrator locked (the
// printer data "Lock...Data" of each lock bit, the locked resolution code
// in item 10434) applied to a context, and the whole locked default image
// "LockDefaultData" read into and written from the context's default
// buffer.
//
// "LockDefaultData" is printer data every user can read and another
// driver, model or damaged store may have written: an image is taken only
// when it has exactly the settings-buffer size and the driver's own private
// header (tag, size, machine id, driver type; public size 220, private
// 1016); its area bases are then rewritten and its font-list pointers and
// counts cleared (addresses of another process). The image written holds
// neither a password nor a network key of the default buffer, nor a
// pointer.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

inline constexpr const char16_t *kLockDefaultDataValue = u"LockDefaultData";

// → 1 when the context has a default buffer and an acceptable image was
// read into it; 0 otherwise (the default buffer as it was).
int PerReadLockDefaultData(HANDLE printer, SettingsContext *context);
// → 1 when the default buffer was stored; 0 without one, when memory fails
// or the spooler refused.
int PerWriteLockDefaultData(HANDLE printer, SettingsContext *context);
// The same from another settings image (the sheet's settings as an
// administrator locks them): → 1 when stored.
int PerWriteLockDefaultImage(HANDLE printer, SettingsContext *context, const uint8_t *settings);
// Applies every active lock in its order (tray, media, print type, colour,
// N-up, duplex, resolution), then sends command 312 → 1; a value that
// cannot be read (or a resolution the node or the table refuses) ends the
// apply at once with 0: that lock and the later ones are not applied and
// no command is sent. A lock's values are all read before any is written.
int PerApplyLockData(HANDLE printer, SettingsContext *context);
// The form of the node of kdmDstResolutionW for the resolution lock: -1 no
// node or another form; 0 a choice list with choices; 1 a value node
// without choices while item 38 is not 0 (item 152 then takes the code too).
int PerCheckResolutionNode(SettingsContext *context);

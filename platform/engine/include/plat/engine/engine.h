/* Everything a graphics driver takes from the engine (libmelveng). */
#ifndef PLAT_ENGINE_ENGINE_H
#define PLAT_ENGINE_ENGINE_H

#include "plat/engine/ddi.h"
#include "plat/engine/surface.h"
#include "plat/engine/palette.h"
#include "plat/engine/clip.h"
#include "plat/engine/brush.h"
#include "plat/engine/blit.h"
#include "plat/engine/path.h"
#include "plat/engine/xform.h"
#include "plat/engine/draw.h"
#include "plat/engine/text.h"
#include "plat/engine/device.h"
#include "plat/engine/codepage.h"
#include "plat/engine/entries.h"

#endif

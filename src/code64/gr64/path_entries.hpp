// The stroke and fill steps behind the three path entries, which the
// stroke-and-fill entry also uses one after the other.
#pragma once

#include "plat/engine/draw.h"

// TRUE drawn, FALSE refused or failed, DDI_ERROR for a device that is not
// whole (ERROR_INVALID_PARAMETER) or a pattern that cannot be sent
// (ERROR_NOT_ENOUGH_MEMORY). A pattern pen is refused.
BOOL GrStrokePath(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, XFORMOBJ *xform, BRUSHOBJ *pen,
                  POINTL *brushOrigin, LINEATTRS *attributes, MIX mix);
BOOL GrFillPath(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, BRUSHOBJ *brush, POINTL *brushOrigin, MIX mix,
                FLONG options);
// The fill, then (only when it drew) the stroke under the same mix; TRUE
// when both drew, else the failed fill's answer or FALSE.
BOOL GrStrokeAndFillSplit(SURFOBJ *surface, PATHOBJ *path, CLIPOBJ *clip, XFORMOBJ *xform, BRUSHOBJ *pen,
                          LINEATTRS *attributes, BRUSHOBJ *fill, POINTL *brushOrigin, MIX mix, FLONG options);

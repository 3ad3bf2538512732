/* Everything the driver libraries take from the platform layer. */
#ifndef PLAT_PLATFORM_H
#define PLAT_PLATFORM_H

#include "plat/types.h"
#include "plat/errors.h"
#include "plat/memory.h"
#include "plat/handles.h"
#include "plat/security.h"
#include "plat/sync.h"
#include "plat/text.h"
#include "plat/format.h"
#include "plat/locale.h"
#include "plat/clock.h"
#include "plat/environment.h"
#include "plat/version.h"
#include "plat/devmode.h"
#include "plat/files.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/module.h"
#include "plat/userenv.h"
#include "plat/resource.h"
#include "plat/version_info.h"
#include "plat/bitmap.h"
#include "plat/display.h"
#include "plat/shell.h"
#include "plat/process.h"

#endif

// Where the output library lies: the driver directory (which joins the
// process's PATH once) and the output library's path in it; and paths in
// the Windows folder.
#pragma once

#include <cstddef>

struct DriverPdev;

#include "plat/types.h"

inline constexpr size_t kGrPathChars = MAX_PATH;       // a path buffer, with its terminator
inline constexpr size_t kGrDriverPathLimit = 240; // a longer driver path gives no directory

// The driver directory of the printer's driver into `path` (kGrPathChars
// characters), with `withFileName` followed by a backslash and the device's
// outputLibraryName → 1; else 0 with `path` empty. A driver path longer
// than 240 characters or without a backslash gives none, never a cut path.
// The directory is added to PATH unless one of PATH's ';'-separated
// elements already names it (compared without regard to case, as platform
// paths compare), so a process gains it once.
int GrGetOutputLibraryPath(DriverPdev *device, HANDLE printer, char16_t *path, int withFileName);
// The Windows folder, a backslash and `name` → 1; 0 with an empty buffer
// when the folder cannot be read or the result needs more than `size`
// characters with its terminator.
int GrBuildWindowsPath(char16_t *buffer, size_t size, const char16_t *name);

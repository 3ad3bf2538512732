// The driver's data file: its path from the spooler and a read-only mapping
// of a whole file (the description and, later, its compiled cache).
#pragma once

#include <cstdint>

#include "plat/types.h"

// Opens the file for reading (shared read, must exist), takes its size, maps
// it read-only and closes both handles, keeping the view. 1 on success, 0
// when any step fails (a missing or empty file, one of 4 GB or more).
int RulMapFile(const char16_t *path, const void **view, DWORD *size);
// The same for a file the caller opened for reading, which stays open.
int RulMapOpenFile(HANDLE file, const void **view, DWORD *size);
void RulUnmapFile(const void *view);

// The data-file path of the printer's driver (the spooler's driver
// information, level 2), as a new block of the settings library (CfgFree);
// null when the spooler cannot answer or names no data file.
char16_t *RulGetDataFilePath(HANDLE printer);

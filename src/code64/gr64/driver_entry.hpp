// What melvgr's exports forward to: the library's process state, the
// driver-information query and the table of the graphics engine's entry
// points.
#pragma once

#include "plat/engine/engine.h"

// Process attach: keeps the library's module handle (each physical device
// copies it), makes the settings library melvgr's build and creates its
// locks. Detach: releases the descriptions, the parked contexts and the
// locks. The locks are made once per load: DrvEnableDriver does not make
// them again, since re-initialising a lock that open devices use breaks it.
void GrProcessAttach(HMODULE module);
void GrProcessDetach();
// The handle kept at attach (GrKeepModuleHandle: that step alone); null
// before it.
void GrKeepModuleHandle(HMODULE module);
HMODULE GrModuleHandle();

// DRVQUERY_USERMODE: needed size 4; TRUE with 1 stored when the buffer holds
// 4 bytes, else ERROR_INSUFFICIENT_BUFFER. Any other query:
// ERROR_INVALID_PARAMETER. FALSE on failure.
BOOL GrQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed);
// DrvEnableDriver: an engine version of 0x2FFFF or less fails with
// ERROR_BAD_DRIVER_LEVEL, a DRVENABLEDATA of fewer than 16 bytes with
// ERROR_INVALID_PARAMETER; else driver version 0x30101 and the 30 entry
// points, TRUE.
BOOL GrFillDriverTable(ULONG engineVersion, ULONG size, DRVENABLEDATA *data);
// DrvDisableDriver: nothing to do.
void GrDisableDriver();

inline constexpr ULONG kGrDriverVersion = 0x30101;
inline constexpr ULONG kGrEntryCount = 30;

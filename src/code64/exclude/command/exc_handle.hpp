// The command-string interface of melvexc: a handle on a printer holding a
// settings context, the position table of the job settings a program named,
// the kept command text and the change text waiting to be fetched. Every
// result code: 0 done, 1 the caller's buffer is too small (for a base or an
// update: a change text is waiting), -1 failure, -2 no command text or a
// base without the required commands. Needed sizes count every NUL.
//
// Text crossing the interface is 8-bit text of the system's ANSI code page;
// printer names are converted to UTF-16 and refused (never cut) when they
// do not convert or exceed 260 characters.
#pragma once

#include <cstdint>

#include "core/command_tables.hpp"
#include "core/settings_context.hpp"

struct ExcHandle {
  SettingsContext *context;  // opened with mode word 0x100000
  HANDLE printer;
  uint32_t positionCount;    // always kExcPositions
  uint8_t *setFlags;         // byte n-1: position n holds a value
  int32_t *values;           // the value of position n at n-1
  uint32_t commandLength;    // the kept text with its NUL; 0 none
  char *command;
  uint32_t changeLength;     // the change text with its NUL; 0 none
  char *change;
  ExcHandle *nextLive;       // the list of handles handed out
};

inline constexpr uint32_t kExcNameChars = 260;

// The handle when it was handed out by CmdGetExclusive and not freed yet;
// null otherwise.
ExcHandle *ExcCheckHandle(void *handle);

// The exports, each as its Exc* name without the prefix: Cmd*.
ExcHandle *CmdGetExclusive(const char *printerName);
void CmdFreeExclusive(void *handle);
int32_t CmdGetCommandBase(void *handle, int32_t size, char *buffer, int32_t *needed);
int32_t CmdGetCommandChange(void *handle, int32_t size, char *buffer, int32_t *needed);
int32_t CmdSetCommandBase(void *handle, const char *text, int32_t *needed);
int32_t CmdUpdateCommand(void *handle, const char *line, int32_t *needed);
int32_t CmdGetCommandValue(void *handle, const char *name, int32_t allowedOnly, int32_t size, char *buffer,
                           int32_t *needed);
int32_t CmdGetPrinterOption(void *handle, const char *name, int32_t size, char *buffer, int32_t *needed);
int32_t CmdGetPrinterValue(void *handle, const char *name, int32_t size, char *buffer, int32_t *needed);
int32_t CmdGetWaterMarkList(void *handle, int32_t kind, int32_t size, char *buffer, int32_t *needed);
int32_t CmdGetIniFileName(const char *printerName, int32_t size, char *buffer, int32_t *needed);
int32_t CmdGetDriverDevmode(const char *printerName, int32_t mode, int32_t size, void *devmode, int32_t *needed);
int32_t CmdGetCommandSettings(void *handle, int32_t size, char *buffer, int32_t *needed);
int32_t CmdGetCommandDevmode(void *handle, int32_t size, void *devmode, int32_t *needed);

// --- Shared by the files of the interface -----------------------------------

// Clears the position table and both texts; with reopen the context is
// opened again (device options not fetched) → that step's result, else 0.
int ExcResetCommandState(ExcHandle *handle, bool reopen);
// Closes the old context (destroyed, cache purged) and opens a new one;
// with fetch the installed options may be asked of the printer; the user
// code of the job-control library goes into kdmUserCode → 0, -1.
int ExcOpenHandleContext(ExcHandle *handle, bool fetch);
// The printer name converted to UTF-16, refused when it does not convert or
// is longer than kExcNameChars - 1 characters.
bool ExcWidenPrinterName(const char *name, char16_t *out);
// A narrow text cut into a field of `bytes` (zero-filled) on a character
// boundary of the ANSI code page.
void ExcCutNarrow(const char *text, char *field, int bytes);
// Copies a text of `length` bytes (its NUL counted) into a caller's buffer
// under the two-call protocol → 0 copied or nothing to copy, 1 too small.
int32_t ExcHandOut(const char *text, uint32_t length, int32_t size, char *buffer, int32_t *needed);
inline ExcPositionView ExcPositionsOf(const ExcHandle &handle) { return {handle.setFlags, handle.values}; }

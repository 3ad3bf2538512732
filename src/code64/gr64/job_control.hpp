// The job-control client of a print job: at document start the job's fields
// the job-control library "NRVJC64.DLL" keeps (user code, owner, passwords,
// user id, document name, authentication data) go into the job's settings,
// where the job header templates pick them up.
//
// Every answer of the library is outside data: sizes are bounded by
// kCompanionValueLimit, values longer than the field's buffer are cut, and
// every buffer that held a password, a key or an authentication value is
// cleared before it is freed or its frame ends. The library is released and
// unloaded on every path that loaded it.
#pragma once

#include <cstdint>

#include "plat/jobcontrol.h"

struct SettingsContext;

inline constexpr uint32_t kJobControlFieldMask = 0x389F;  // codes 1-5 and 8-11
inline constexpr uint32_t kJobControlPasswordBytes = 257; // the converted password, terminator included

// Loads the library of the printer's driver folder, opens a connection on
// the printer's connection name and walks the field table for the codes of
// mask → 1 when the fields were asked, else 0 (settings unchanged). The
// user name is the job's, or the logged-on user's when the job's is
// "UNKNOWN"; without one nothing is asked.
int GrQueryJobControl(SettingsContext *context, HANDLE printer, DWORD jobId, uint32_t mask);

// One field: size query, then the value in a buffer of bufferSize bytes (a
// longer value is cut there), as multibyte text into text, which holds
// bufferSize bytes → 1 when present. *needed is the size the library
// reported. The user name is the walk's; the library keys values by its own
// user, so it is not handed over.
int GrJobControlAskField(uint32_t interfaceId, const JOBCONTROLOPS *ops, HANDLE connection, DWORD code, DWORD kind,
                         DWORD bufferSize, const char16_t *userName, char *text, DWORD *needed);

// The library's get value → its result.
DWORD GrJobControlCall(uint32_t interfaceId, const JOBCONTROLOPS *ops, HANDLE connection, DWORD code, DWORD kind,
                       void *buffer, DWORD size, DWORD *needed);

// A code's value as wide text into wide (bufferSize bytes, cut and
// terminated) → 0, the library's result, or -1 (absent, no size, too large).
int32_t GrJobControlReadWide(const JOBCONTROLOPS *ops, DWORD code, DWORD bufferSize, char16_t *wide,
                             HANDLE connection);

// Empties the item of a job-control code (0 for code 7) → 0, or
// JC_SIZE_RETURNED for a code without an item.
uint32_t GrClearJobField(SettingsContext *context, DWORD code);

// 1 when every character of text is allowed in the code's field: names for
// code 9 (no double-byte lead byte either), plain text otherwise.
int GrIsValidJobText(const char *text, DWORD code);

// 1 when the printer-data value "AuthenticationSecureMode" is readable and
// has bit 0.
int GrIsAuthenticationSecure(HANDLE printer);

// The authentication password converted for the printer into text
// (kJobControlPasswordBytes, cut to 256 bytes and terminated) → 0, or -1 /
// the conversion's result when it failed (text then stays empty). Mode 2
// (the user name and network key handed over first) when the printer asks
// for secure authentication, else 4; the bytes it makes then go through
// mode 1.
int32_t GrJobControlPostProcess(HANDLE printer, char *text, const JOBCONTROLCONVERSIONOPS *second,
                                const JOBCONTROLOPS *first, HANDLE connection);

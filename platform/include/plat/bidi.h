/* The bidirectional-communication manager "nrvbma64.dll": an outside library
 * in the driver folder that asks a printer for its installed options,
 * versions and custom media. The driver loads it by full path for one query
 * and frees it after. The project builds one (platform/companions/bidi/)
 * whose printers are simulated: each printer's answers come from its device
 * profile, <state root>/devices/<printer>.ini (the file name as the
 * companions name printers: lower case, other characters as %XXXX), which
 * `melvspool device NAME --profile FILE` attaches. The project's profiles
 * of the model's main configurations are in data/devices/.
 *
 * Binding and order
 *   "NorveInitializeBidiApiV2W" (record): the record is zero-filled by the
 *   caller, a 64-bit word (the manager writes BIDI_API_VERSION there) and
 *   the operations table, which it fills; TRUE, or FALSE with the last
 *   error. Order of a query: load, init, Open, GetModelName, Query,
 *   GetRecord / SubQuery / GetKindRecord, Close, free. Replies belong to
 *   their handle: Close frees them, and a reply of a closed handle is
 *   unknown (ERROR_INVALID_HANDLE).
 *
 * What the simulated printer answers
 *   Open reads the profile once; the handle keeps that state. A printer the
 *   spooler does not know: ERROR_INVALID_PRINTER_NAME. No profile, or
 *   "Power = unreachable": Open fails with the profile's OpenError (default
 *   ERROR_BAD_NETPATH). "Power = off": Open succeeds with the connected flag
 *   0, and Query and GetModelName fail with ERROR_NOT_READY. A damaged
 *   profile: Open fails with ERROR_INVALID_DATA. "QueryError = E": Query
 *   and SubQuery answer FALSE with last error E; for E = ERROR_SEM_IS_SET
 *   (102), which callers count as success, the reply comes all the same.
 *   "SizeCallDenied = 1": a size call of GetKindRecord answers FALSE with
 *   last error ERROR_ACCESS_DENIED although it reports the size.
 *
 * Records (all numbers 32-bit little-endian; texts 8-bit in the ANSI code
 * page of the settings, zero-terminated), by the query mask bit that asks
 * for them: BIDI_ASK_TRAYS: 1 tray keys, 20 paper codes, 21 media codes,
 * 23 attributes (one word per tray each; the result is the tray count);
 * BIDI_ASK_OPTIONS: 2 option codes; BIDI_ASK_MEMORY: 11 the memory in
 * kilobytes (one word); BIDI_ASK_SYSTEM_VERSION: 8 the system version;
 * BIDI_ASK_CUSTOM_MEDIA: 80 the entry count (one word), 81 media codes,
 * 82 names back to back, 83 character sets (result: the entry count);
 * BIDI_ASK_DEVICE (after SubQuery of kind 15): kind-15 codes 258 the memory
 * type (4 bytes, or 0 bytes when the profile gives none), 2 the emulation
 * version, 259 the "other" text. A record the mask did not ask for, or
 * the profile does not give, is absent: 0 bytes and result 0.
 *
 * Device profiles (UTF-8, sections and keys as the companions' text files
 * read them: platform/companions/support/profile_text.hpp):
 *   [Printer]     Model (at most 32 characters, required), Power (on, off,
 *                 unreachable; default on), OpenError, QueryError,
 *                 SizeCallDenied (0 or 1)
 *   [Versions]    System, Emulation, Other (at most 63 characters each)
 *   [Memory]      Megabytes (1 to 4194303), Type (1 or 2)
 *   [Trays]       Tray1, Tray2, ... = key, paper code, media code,
 *                 attributes (numbers, numbered from 1 without gaps, at
 *                 most BIDI_MAX_TRAYS)
 *   [Options]     Codes = option codes (at most BIDI_MAX_OPTIONS)
 *   [CustomMedia] Media1, Media2, ... = media code, character set, name
 *                 (the name at most 255 characters and in the ANSI code
 *                 page; at most BIDI_MAX_CUSTOM_MEDIA)
 *   The option codes the simulated printers use: 1 duplex unit, 3 hard
 *   disk, 16 manual feed, 105/106 one-step feed; finishers 132 (stapling
 *   finisher), 133 (stapling finisher with punch), 137 (booklet finisher),
 *   138 (saddle-stitch unit); tray key 7 is a large-capacity tray.
 *   A file larger than 64 KiB, an unknown section or key, a number out of
 *   range and a gap in the numbering are damage.
 *
 * Arguments are checked: a NULL or unknown handle or reply, a buffer NULL
 * with a non-zero size, a size query without its out size, a kind other
 * than 15 or a code the manager does not know fail with
 * ERROR_INVALID_HANDLE or ERROR_INVALID_PARAMETER; a buffer smaller than the
 * record fails with ERROR_INSUFFICIENT_BUFFER and the size needed. Nothing
 * is written past a size the caller states.
 *
 * Test faults (plat/testing.h; <file> "nrvbma64.dll"): failing mode fails
 * every call with ERROR_GEN_FAILURE (init too); PLAT_FAULT_COMPANION_INIT makes the
 * init entry refuse with its value; the N-th call rule counts
 * "NorveInitializeBidiApiV2W" and the operations "Open", "Close", "Query",
 * "SubQuery", "GetModelName", "GetRecord", "GetKindRecord";
 * PLAT_FAULT_COMPANION_SIZE moves the size a size call reports. */
#ifndef PLAT_BIDI_H
#define PLAT_BIDI_H

#include "plat/types.h"

#define BIDI_MANAGER_LIBRARY "nrvbma64.dll"
#define BIDI_INIT_ENTRY "NorveInitializeBidiApiV2W"
#define BIDI_API_VERSION 2u

/* Query mask bits, and the masks the driver uses. */
#define BIDI_ASK_SYSTEM_VERSION 0x4u
#define BIDI_ASK_TRAYS 0x8u
#define BIDI_ASK_OPTIONS 0x10u
#define BIDI_ASK_DEVICE 0x100u
#define BIDI_ASK_MEMORY 0x20000u
#define BIDI_ASK_CUSTOM_MEDIA 0x2000000u
#define BIDI_QUERY_VERSION 260u       /* system version and device records */
#define BIDI_QUERY_FULL 0x2011Cu      /* everything but custom media */
#define BIDI_QUERY_FULL_MEDIA 0x202011Cu

/* Record codes of GetRecord. */
#define BIDI_RECORD_TRAYS 1u
#define BIDI_RECORD_OPTIONS 2u
#define BIDI_RECORD_SYSTEM_VERSION 8u
#define BIDI_RECORD_MEMORY 11u
#define BIDI_RECORD_TRAY_PAPER 20u
#define BIDI_RECORD_TRAY_MEDIA 21u
#define BIDI_RECORD_TRAY_ATTRIBUTES 23u
#define BIDI_RECORD_MEDIA_COUNT 80u
#define BIDI_RECORD_MEDIA_CODES 81u
#define BIDI_RECORD_MEDIA_NAMES 82u
#define BIDI_RECORD_MEDIA_CHARSETS 83u

/* SubQuery and GetKindRecord. */
#define BIDI_KIND_DEVICE 15u
#define BIDI_DEVICE_EMULATION_VERSION 2u
#define BIDI_DEVICE_MEMORY_TYPE 258u
#define BIDI_DEVICE_OTHER 259u

/* Tray attribute bits. */
#define BIDI_TRAY_LOCKED 0x1u
#define BIDI_TRAY_COVER 0x4u
#define BIDI_TRAY_MARK 0x8u
#define BIDI_TRAY_REVERSE_COVER 0x200u

#define BIDI_MODEL_CHARS 33u /* GetModelName's buffer, the terminator included */
#define BIDI_MAX_TRAYS 32u
#define BIDI_MAX_OPTIONS 64u
#define BIDI_MAX_CUSTOM_MEDIA 64u

/* The record the init entry fills: the 64-bit word, then eight 8-byte
 * operation slots. */
typedef struct _NORVE_BIDI_API {
  ULONGLONG qwVersion;
  /* Non-zero with *phBidi and *pdwConnected (1 on, 0 switched off). */
  BOOL(WINAPI *Open)(LPCWSTR pszPrinter, HANDLE *phBidi, LPDWORD pdwConnected);
  BOOL(WINAPI *Close)(HANDLE hBidi);
  /* Non-zero with *phReply; *pqwUnused receives the mask asked. */
  BOOL(WINAPI *Query)(HANDLE hBidi, HANDLE *phReply, DWORD dwMask, ULONGLONG *pqwUnused);
  /* Prepares the reply's records of wKind (15; dwOne must be 1). */
  BOOL(WINAPI *SubQuery)(HANDLE hBidi, HANDLE *phReply, WORD wKind, DWORD dwOne);
  /* dwZero must be 0; the model name with its terminator in cchModel. */
  BOOL(WINAPI *GetModelName)(HANDLE hBidi, DWORD dwZero, LPWSTR pszModel, DWORD cchModel);
  void *pReserved; /* not used; left NULL */
  /* The record's entry count, or -1 with the last error; *pcbNeeded its
   * byte size (0: absent). pBuffer NULL with cbBuffer 0 asks the size. */
  LONG(WINAPI *GetRecord)(HANDLE hReply, DWORD dwCode, PVOID pBuffer, DWORD cbBuffer, LPDWORD pcbNeeded);
  /* Non-zero with *pcbNeeded the size; the same protocol. */
  BOOL(WINAPI *GetKindRecord)(HANDLE hReply, WORD wKind, DWORD dwCode, PVOID pBuffer, DWORD cbBuffer,
                              LPDWORD pcbNeeded);
} NORVE_BIDI_API;
PLAT_STATIC_ASSERT(sizeof(NORVE_BIDI_API) == 72, "a 64-bit word and eight 8-byte slots");

typedef BOOL(WINAPI *PFN_NorveInitializeBidiApiV2W)(NORVE_BIDI_API *pApi);

#endif

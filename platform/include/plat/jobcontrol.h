/* The job-control library "NRVJC64.DLL": an outside library in the printer
 * driver's folder that keeps a user's job-control values (user code, owner,
 * passwords, authentication data) per printer connection. The driver loads
 * it by name and never links it. The project builds one
 * (platform/companions/jobcontrol/); melvspool installs it with a driver
 * whose driver.ini names it, and `melvjc` administers its values.
 *
 * Binding
 *   "JCGetInterface" (id, &table) answers 0 with the table of that id:
 *   JC_INTERFACE_JOB_CONTROL (517) the nine operations of JOBCONTROLOPS,
 *   JC_INTERFACE_CONVERSION (642) the password conversion of
 *   JOBCONTROLCONVERSIONOPS; another id ERROR_NOT_SUPPORTED, a NULL address
 *   ERROR_INVALID_PARAMETER. "JCDisposeInterface" (table) ends one table
 *   obtained; the driver calls it once before it frees the library.
 *
 * Results
 *   Every operation answers 0 for success, else an error code:
 *   JC_SIZE_RETURNED (0x20000001) when a size comes back instead of a value
 *   (a NULL buffer, or one smaller than the value: nothing is written and
 *   *pcbNeeded is the size the value needs); ERROR_INVALID_DATA (13) for a
 *   value that is not present (*pcbNeeded 0); ERROR_INVALID_HANDLE for an
 *   unknown or closed connection; ERROR_INVALID_PARAMETER for a NULL
 *   argument, an unknown code, a kind the code does not take, or a text
 *   without its terminator within the stated size; ERROR_NOT_SUPPORTED for a
 *   get of a set-only code; ERROR_BADDB for a stored value that is damaged
 *   (it is refused, never shown); ERROR_ACCESS_DENIED when the user may not
 *   write where the value lives (codes 256-258 are the machine's).
 *
 * Codes (kind JC_KIND_TEXT: UTF-16 text with its terminator, at most
 * JC_MAX_TEXT characters; an empty text removes the value):
 *   1 user code, 2 owner name, 3 job password, 4 user id, 5 document name,
 *   6 telephone number, 7 telephone line (decimal digits only),
 *   8 stored-document password, 9 authentication user name,
 *   10 authentication password, 11 authentication network key; a get may
 *   also name the query kind the graphics driver passes for a code
 *   (111-118 for codes 1-8, 123, 125 and 124 for codes 9, 10 and 11).
 *   256 the printer language name, 257 the driver version (texts) and
 *   258 the UI language (JC_KIND_NUMBER, a 32-bit LANGID) are set only.
 *   Code 9 also has a 32-bit flags word, set with JC_KIND_NUMBER and read
 *   with GetTypedValue(code 9, JC_KIND_TEXT, JC_TYPE_DWORD): bit
 *   JC_AUTH_NO_SEND (0x100) tells the driver not to send the authentication
 *   user name and password.
 *
 * Where values live
 *   Per user of the settings and per printer connection name, in the user's
 *   registry hive: HKEY_CURRENT_USER "SOFTWARE\NORVE\JOBCODE\<key>", value
 *   named by the connection name, the keys "JCBillingCode" (1), "JCUserName"
 *   (2), "JCPrintPassword" (3), "JCUserID" (4), "JCJobID" (5), "JCInfo1"
 *   (6), "JCInfo2" (7), "JCDocBoxPassword" (8), "JCOwnerID" (9),
 *   "JCAuthPassword" (10), "JCAuthNetworkKey" (11) and "JCAuthFlags" (the
 *   flags word of 9); codes 256-258 under HKEY_LOCAL_MACHINE
 *   "SOFTWARE\NORVE\JOBCODE\" "JCDriverPDL", "JCDriverVersion",
 *   "JCDriverLanguage". A set is one registry write, atomic under the
 *   registry's cross-process lock: two processes setting values of one
 *   printer lose none. Passwords and authentication data (codes 3, 8, 9, 10
 *   and 11) are never stored in clear: each is sealed with libsodium's
 *   XChaCha20-Poly1305 under a machine key, bound to the user, the
 *   connection and the code (a sealed value copied to another user or
 *   printer does not open), and stored as REG_BINARY. The machine key is 32
 *   random bytes in <state root>/keys/jobcontrol.key, made on first use,
 *   owner-only (folder 0700, file 0600); a key file that others may read or
 *   change is refused (ERROR_ACCESS_DENIED) and nothing sealed is read or
 *   written. A damaged one (of the wrong size, no regular file, a link, or
 *   with another name) opens nothing (ERROR_BADDB, never waiting on a FIFO)
 *   and the next set of a sealed value puts it aside as
 *   jobcontrol.key.damaged and makes a new key. No value of these codes
 *   reaches the library's record of calls.
 *
 * Test faults (plat/testing.h; <file> "nrvjc64.dll"): failing mode answers
 * ERROR_GEN_FAILURE everywhere (JCGetInterface too); PLAT_FAULT_COMPANION_INIT makes
 * JCGetInterface answer its value; the N-th call rule counts every export
 * and operation ("JCGetInterface", "Open", "GetValue", ...); PLAT_FAULT_COMPANION_SIZE
 * moves the size a get reports. */
#ifndef PLAT_JOBCONTROL_H
#define PLAT_JOBCONTROL_H

#include "plat/types.h"

#define JC_LIBRARY_NAME "NRVJC64.DLL"

#define JC_INTERFACE_JOB_CONTROL 517u
#define JC_INTERFACE_CONVERSION 642u

#define JC_SIZE_RETURNED 0x20000001u

#define JC_CODE_USER_CODE 1u
#define JC_CODE_OWNER_NAME 2u
#define JC_CODE_JOB_PASSWORD 3u
#define JC_CODE_USER_ID 4u
#define JC_CODE_DOCUMENT_NAME 5u
#define JC_CODE_TEL_NUMBER 6u
#define JC_CODE_TEL_LINE 7u
#define JC_CODE_STORED_PASSWORD 8u
#define JC_CODE_AUTH_USER_NAME 9u
#define JC_CODE_AUTH_PASSWORD 10u
#define JC_CODE_AUTH_NETWORK_KEY 11u
#define JC_CODE_PDL_NAME 256u
#define JC_CODE_DRIVER_VERSION 257u
#define JC_CODE_LANGUAGE 258u

#define JC_KIND_TEXT 1u
#define JC_KIND_NUMBER 4u
#define JC_TYPE_DWORD 4u
#define JC_MAX_TEXT 1024u

/* GetAttributes: a value is present. */
#define JC_ATTRIBUTE_PRESENT 0x1u
/* The flags word of code 9. */
#define JC_AUTH_NO_SEND 0x100u

/* Access brackets: Access(c, kind, 0) opens one, Access(c, 0, kind) closes
 * the innermost, which must be of that kind (else ERROR_NOT_LOCKED); at most
 * 8 deep. Kind 2 brackets the driver's read of the flags word, kind 3 the
 * document-start probe. Closing a connection ends its brackets. */
#define JC_ACCESS_AUTH_READ 2u
#define JC_ACCESS_DOCUMENT_PROBE 3u

/* The UI language of SetLanguage, 8 bytes. */
typedef struct _JC_LANGUAGE {
  DWORD cbSize; /* 8 */
  WORD wPrimaryLanguage;
  WORD wSubLanguage;
} JC_LANGUAGE;
PLAT_STATIC_ASSERT(sizeof(JC_LANGUAGE) == 8, "the language record is 8 bytes");

/* Interface 517: 8-byte slots in this order. */
typedef struct _JOBCONTROLOPS {
  /* A connection on a printer connection name (1 to 260 characters) of a
   * printer the spooler knows (else ERROR_INVALID_PRINTER_NAME). */
  DWORD(WINAPI *Open)(LPCWSTR pszConnection, HANDLE *phConnection);
  DWORD(WINAPI *Close)(HANDLE hConnection);
  DWORD(WINAPI *GetValue)(HANDLE hConnection, DWORD dwCode, DWORD dwKind, PVOID pBuffer, DWORD cbBuffer,
                          LPDWORD pcbNeeded);
  DWORD(WINAPI *SetValue)(HANDLE hConnection, DWORD dwCode, DWORD dwKind, LPCVOID pBuffer, DWORD cbBuffer);
  /* The library's own step for a code (codes 1-11; it prompts nobody here). */
  DWORD(WINAPI *Call)(HANDLE hConnection, DWORD dwCode);
  /* dwCode 1: the driver's UI language. */
  DWORD(WINAPI *SetLanguage)(HANDLE hConnection, DWORD dwCode, const JC_LANGUAGE *pLanguage);
  DWORD(WINAPI *Access)(HANDLE hConnection, DWORD dwOpen, DWORD dwClose);
  DWORD(WINAPI *GetTypedValue)(HANDLE hConnection, DWORD dwCode, DWORD dwKind, DWORD dwType, PVOID pBuffer,
                               DWORD cbBuffer, LPDWORD pcbNeeded);
  /* Bit JC_ATTRIBUTE_PRESENT when the code has a value (0 for set-only
   * codes). */
  DWORD(WINAPI *GetAttributes)(HANDLE hConnection, DWORD dwCode, LPDWORD pdwAttributes);
} JOBCONTROLOPS;
PLAT_STATIC_ASSERT(sizeof(JOBCONTROLOPS) == 72, "nine 8-byte slots");

/* Interface 642, the conversion of the authentication password for the
 * printer. Open takes a mode: JC_CONVERT_ENCODE (1) turns bytes into
 * uppercase hexadecimal text; JC_CONVERT_SEALED (2) seals the password for
 * the printer with the network key (XChaCha20-Poly1305, key = BLAKE2b of the
 * network key, the user name as associated data; output nonce and sealed
 * bytes), after Set(JC_CONVERT_SET_IDENTITY, &identity, 16) gave both;
 * JC_CONVERT_PLAIN (4) passes the bytes unchanged. Convert follows the
 * two-call protocol: a NULL output (or one too small) answers
 * JC_SIZE_RETURNED with *pcbOutput the size. Inputs and outputs hold at most
 * JC_MAX_CONVERT bytes. */
#define JC_CONVERT_ENCODE 1u
#define JC_CONVERT_SEALED 2u
#define JC_CONVERT_PLAIN 4u
#define JC_CONVERT_SET_IDENTITY 256u
#define JC_MAX_CONVERT 4096u

typedef struct _JC_AUTH_IDENTITY {
  LPCSTR pszUserName;
  LPCSTR pszNetworkKey;
} JC_AUTH_IDENTITY;
PLAT_STATIC_ASSERT(sizeof(JC_AUTH_IDENTITY) == 16, "two pointers");

typedef struct _JOBCONTROLCONVERSIONOPS {
  DWORD(WINAPI *Open)(DWORD dwMode, HANDLE *phConversion);
  DWORD(WINAPI *Close)(HANDLE hConversion);
  DWORD(WINAPI *Convert)(HANDLE hConversion, LPCVOID pInput, DWORD cbInput, PVOID pOutput, DWORD cbOutput,
                         LPDWORD pcbOutput);
  DWORD(WINAPI *Set)(HANDLE hConversion, DWORD dwRequest, LPCVOID pRecord, DWORD cbRecord);
} JOBCONTROLCONVERSIONOPS;

typedef DWORD(WINAPI *PFN_JCGetInterface)(DWORD dwInterface, PVOID *ppInterface);
typedef void(WINAPI *PFN_JCDisposeInterface)(PVOID pInterface);

#endif

/* The print spooler: a file-backed stand-in that behaves like the
 * platform's for the calls the driver makes.
 *
 * Printers and drivers live in the state root, one store file each
 * (spooler/printers/, spooler/drivers/), in the registry's line-based text
 * form; a printer's file holds its record (name, server name for a
 * connection to another machine, share, port, driver name, attributes,
 * default device mode) and its printer data by key. Every write replaces the
 * file in one step under a cross-process lock, so a crash never loses a
 * printer's stored settings, and every call sees what another process wrote
 * before it. Printer names, keys and value names compare without regard to
 * case.
 *
 * Drivers are of the x64 environment ("Windows x64"), version 3; their files
 * live in the driver folder <system folder>\spool\drivers\x64\3\, and the
 * records report full paths there.
 *
 * Access rights are granted per handle by OpenPrinterW:
 *   - a request with an administering right (PRINTER_ACCESS_ADMINISTER,
 *     SERVER_ACCESS_ADMINISTER, or DELETE, WRITE_DAC, WRITE_OWNER; so
 *     PRINTER_ALL_ACCESS and SERVER_ALL_ACCESS) fails with
 *     ERROR_ACCESS_DENIED for a standard user (the settings' administrator
 *     flag off); PRINTER_READ and PRINTER_ACCESS_USE succeed for everyone;
 *   - with no defaults (or DesiredAccess 0) the handle gets
 *     PRINTER_ACCESS_USE, plus PRINTER_ACCESS_ADMINISTER exactly when the
 *     identity is an administrator (a decision of this stand-in);
 *   - setting or deleting printer data takes a handle with an administering
 *     right (else ERROR_ACCESS_DENIED); reading takes none; DeletePrinter
 *     takes DELETE. AddPrinterW and AddPrinterDriverW are for administrators.
 *
 * Variable-size results follow the two-call protocol: a call whose buffer
 * is missing or too small fails with ERROR_INSUFFICIENT_BUFFER (the BOOL
 * calls, through the last error) or answers ERROR_MORE_DATA (the printer-data
 * calls, which return their error) with the needed size; the second call
 * fills. Records are packed into the caller's block, the records first, then
 * what they point to (device modes and value data aligned to 8 bytes, texts
 * to 2), all inside the needed size.
 *
 * Faults for tests (plat/testing.h, names in plat/fault_names.h):
 *   PLAT_FAULT_SPOOLER_GET_PRINTER, PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER:
 *     while set, every call fails with the fault's value as its last error;
 *   PLAT_FAULT_SPOOLER_GET_PRINTER_SIZE0,
 *     PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER_SIZE0: while set, every call
 *     succeeds at once and reports a needed size of 0;
 *   PLAT_FAULT_SPOOLER_RAW_DEVMODE: while set, GetPrinterW and GetJobW hand
 *     out a stored device mode whatever sizes it states (otherwise one whose
 *     dmSize + dmDriverExtra exceed its stored bytes, from a damaged or
 *     foreign store, is left out as if the printer had none);
 *   PLAT_FAULT_SPOOLER_GET_PRINTER_DATA: while set, GetPrinterDataW and
 *     GetPrinterDataExW answer the fault's value;
 *   PLAT_FAULT_SPOOLER_WRITE_CRASH: a printer or driver write kills its own
 *     process half-way (as PLAT_FAULT_PROFILE_WRITE_CRASH);
 *   PlatTestFailCall honours PLAT_CALL_OPEN_PRINTER, PLAT_CALL_GET_PRINTER,
 *     PLAT_CALL_GET_PRINTER_DRIVER, PLAT_CALL_GET_PRINTER_DATA,
 *     PLAT_CALL_GET_PRINTER_DATA_EX and PLAT_CALL_SET_PRINTER_DATA (their
 *     once-only failure, with the given error). */
#ifndef PLAT_SPOOLER_H
#define PLAT_SPOOLER_H

#include "plat/devmode.h"
#include "plat/errors.h"
#include "plat/types.h"

#define PRINTER_ACCESS_ADMINISTER 0x00000004u
#define PRINTER_ACCESS_USE 0x00000008u
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040u
#define PRINTER_ALL_ACCESS 0x000F000Cu
#define PRINTER_READ 0x00020008u
#define PRINTER_WRITE 0x00020008u
#define PRINTER_EXECUTE 0x00020008u
#define SERVER_ACCESS_ADMINISTER 0x00000001u
#define SERVER_ACCESS_ENUMERATE 0x00000002u
#define SERVER_ALL_ACCESS 0x000F0003u
#define SERVER_READ 0x00020002u
#define SERVER_WRITE 0x00020003u
#define SERVER_EXECUTE 0x00020002u

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001u
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002u
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004u
#define PRINTER_ATTRIBUTE_SHARED 0x00000008u
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010u
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020u
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040u
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080u
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100u
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200u
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400u
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800u
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000u
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000u

#define PRINTER_ENUM_DEFAULT 0x00000001u
#define PRINTER_ENUM_LOCAL 0x00000002u
#define PRINTER_ENUM_CONNECTIONS 0x00000004u
#define PRINTER_ENUM_NAME 0x00000008u

#define MAX_PRINTER_NAME 220

#define ERROR_INVALID_USER_BUFFER 1784L
#define ERROR_UNKNOWN_PORT 1796L
#define ERROR_PRINTER_ALREADY_EXISTS 1802L
#define ERROR_INVALID_ENVIRONMENT 1805L
#define ERROR_PRINTER_DELETED 1905L
#define ERROR_INVALID_FORM_NAME 1902L
#define ERROR_INVALID_FORM_SIZE 1903L
#define ERROR_INVALID_PRINTER_STATE 1906L
#define ERROR_SPL_NO_STARTDOC 3004L

#define JOB_STATUS_PAUSED 0x00000001u
#define JOB_STATUS_ERROR 0x00000002u
#define JOB_STATUS_DELETING 0x00000004u
#define JOB_STATUS_SPOOLING 0x00000008u
#define JOB_STATUS_PRINTING 0x00000010u
#define JOB_STATUS_OFFLINE 0x00000020u
#define JOB_STATUS_PAPEROUT 0x00000040u
#define JOB_STATUS_PRINTED 0x00000080u
#define JOB_STATUS_DELETED 0x00000100u
#define JOB_STATUS_COMPLETE 0x00001000u
#define DEF_PRIORITY 1u

#define JOB_CONTROL_DELETE 5u

typedef struct _PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  DWORD DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;

typedef struct _PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  LPVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;

typedef struct _PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
} PRINTER_INFO_4W, *PPRINTER_INFO_4W, *LPPRINTER_INFO_4W;

typedef struct _DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
} DRIVER_INFO_2W, *PDRIVER_INFO_2W, *LPDRIVER_INFO_2W;

typedef struct _DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles; /* names each ended by a NUL, then one more NUL */
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
} DRIVER_INFO_3W, *PDRIVER_INFO_3W, *LPDRIVER_INFO_3W;

typedef struct _PRINTER_ENUM_VALUESW {
  LPWSTR pValueName;
  DWORD cbValueName; /* bytes, with the terminator */
  DWORD dwType;
  LPBYTE pData;
  DWORD cbData;
} PRINTER_ENUM_VALUESW, *PPRINTER_ENUM_VALUESW;

/* The printer's place in the directory service (level 7). */
typedef struct _PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;
  DWORD dwAction;
} PRINTER_INFO_7W, *PPRINTER_INFO_7W, *LPPRINTER_INFO_7W;

/* The printer's own default device mode, every user's unless one has a
 * device mode of his own (level 8). */
typedef struct _PRINTER_INFO_8W {
  LPDEVMODEW pDevMode;
} PRINTER_INFO_8W, *PPRINTER_INFO_8W, *LPPRINTER_INFO_8W;

/* The calling user's own default device mode of a printer (level 9). */
typedef struct _PRINTER_INFO_9W {
  LPDEVMODEW pDevMode;
} PRINTER_INFO_9W, *PPRINTER_INFO_9W, *LPPRINTER_INFO_9W;

#define DSPRINT_PUBLISH 0x00000001u
#define DSPRINT_UPDATE 0x00000002u
#define DSPRINT_UNPUBLISH 0x00000004u
#define DSPRINT_REPUBLISH 0x00000008u
#define DSPRINT_PENDING 0x80000000u

/* A document as StartDocPrinterW takes it. */
typedef struct _DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
} DOC_INFO_1W, *PDOC_INFO_1W, *LPDOC_INFO_1W;

typedef struct _JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
} JOB_INFO_1W, *PJOB_INFO_1W, *LPJOB_INFO_1W;

typedef struct _JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  LPDEVMODEW pDevMode;
  LPWSTR pStatus;
  LPVOID pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  DWORD PagesPrinted;
} JOB_INFO_2W, *PJOB_INFO_2W, *LPJOB_INFO_2W;

/* A form of the print server's forms database; sizes in thousandths of a
 * millimetre. */
typedef struct _FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;
  RECTL ImageableArea;
} FORM_INFO_1W, *PFORM_INFO_1W, *LPFORM_INFO_1W;

#define FORM_USER 0x00000000u
#define FORM_BUILTIN 0x00000001u
#define FORM_PRINTER 0x00000002u

PLAT_STATIC_ASSERT(sizeof(PRINTER_INFO_7W) == 16, "PRINTER_INFO_7 is 16 bytes");
PLAT_STATIC_ASSERT(sizeof(PRINTER_INFO_8W) == 8, "PRINTER_INFO_8 is 8 bytes");
PLAT_STATIC_ASSERT(sizeof(PRINTER_INFO_9W) == 8, "PRINTER_INFO_9 is 8 bytes");
PLAT_STATIC_ASSERT(sizeof(FORM_INFO_1W) == 40, "FORM_INFO_1 is 40 bytes");
PLAT_STATIC_ASSERT(sizeof(PRINTER_INFO_2W) == 136, "PRINTER_INFO_2 is 136 bytes");
PLAT_STATIC_ASSERT(sizeof(DRIVER_INFO_2W) == 48, "DRIVER_INFO_2 is 48 bytes");
PLAT_STATIC_ASSERT(sizeof(DRIVER_INFO_3W) == 80, "DRIVER_INFO_3 is 80 bytes");
PLAT_STATIC_ASSERT(sizeof(PRINTER_ENUM_VALUESW) == 32, "PRINTER_ENUM_VALUES is 32 bytes");

PLAT_EXTERN_C_BEGIN

/* Opens a printer by name ("NAME", or "\\SERVER\NAME" for a connection);
 * ERROR_INVALID_PRINTER_NAME when there is none. A NULL name opens the print
 * server itself (its forms; every printer call on it fails with
 * ERROR_INVALID_HANDLE): SERVER_ACCESS_ENUMERATE for everyone, plus
 * SERVER_ACCESS_ADMINISTER for an administrator. pDefault's data type and
 * device mode are kept for the handle's jobs (a device mode of dmSize 76 to
 * 220, else ERROR_INVALID_PARAMETER). */
PLATAPI BOOL WINAPI OpenPrinterW(LPCWSTR pPrinterName, LPHANDLE phPrinter, const PRINTER_DEFAULTSW *pDefault);
PLATAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter);
/* Levels 2, 4, 7, 8 and 9. Texts the printer does not have (server name of a
 * local printer, share name, comment...) are NULL, as is pDevMode without a
 * device mode. A handle whose printer was deleted gives
 * ERROR_PRINTER_DELETED. Level 7 tells whether the printer is published:
 * dwAction DSPRINT_PUBLISH with the object's GUID ("{...}"), else
 * DSPRINT_UNPUBLISH and no GUID. Level 8 is the printer's default device
 * mode, the one level 2 and DocumentPropertiesW hand out (NULL when it has
 * none). Level 9 is the calling user's own default
 * device mode (NULL when the user has none), kept in the user's hive,
 * HKEY_CURRENT_USER "Printers\DevModePerUser", one binary value per
 * printer name. */
PLATAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
/* Level 8 (Command 0, a handle with an administering right, else
 * ERROR_ACCESS_DENIED): replaces the printer's default device mode, as the
 * printer's "printing defaults" keep it (dmSize 76 to 220, else
 * ERROR_INVALID_PARAMETER; a NULL pDevMode removes it); written whole or not
 * at all.
 * Level 9 (any handle, Command 0): sets the calling user's own default
 * device mode (a NULL pDevMode removes it; dmSize 76 to 220, else
 * ERROR_INVALID_PARAMETER).
 * Level 7 (ERROR_INVALID_LEVEL for others), with Command 0: publishes
 * (DSPRINT_PUBLISH, DSPRINT_REPUBLISH: a new GUID), updates
 * (DSPRINT_UPDATE) or unpublishes (DSPRINT_UNPUBLISH) the printer in the
 * directory service, which this stand-in does not have: it records the
 * state (PRINTER_ATTRIBUTE_PUBLISHED follows it) and counts the updates
 * ("DsUpdates" of the printer's store file); melvspool list shows a
 * published printer.
 * pszObjectGUID is not read. Needs a handle with an administering right
 * (ERROR_ACCESS_DENIED); another action gives ERROR_INVALID_PARAMETER. */
PLATAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
/* fMode bits of DocumentPropertiesW. */
#define DM_OUT_DEFAULT 0x1u
#define DM_OUT_BUFFER 0x2u
#define DM_IN_PROMPT 0x4u
#define DM_IN_BUFFER 0x8u
/* A printer's default device mode for a program. The platform asks the
 * printer's driver; this stand-in, which runs no driver UI, answers from
 * the device mode stored with the printer: fMode 0 answers its size
 * (dmSize + dmDriverExtra; 0 when the printer has none), DM_OUT_BUFFER
 * copies it into pDevModeOutput (ERROR_INVALID_PARAMETER without one, or
 * when the printer has none) and answers IDOK (1). Other modes give
 * ERROR_NOT_SUPPORTED. Failures answer -1 with the last error. hWnd and
 * pDeviceName are not read. */
PLATAPI LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                        PDEVMODEW pDevModeInput, DWORD fMode);
/* Levels 2 and 3 of the printer's driver; pEnvironment NULL or
 * "Windows x64" (another gives ERROR_UNKNOWN_PRINTER_DRIVER). */
PLATAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                      DWORD cbBuf, LPDWORD pcbNeeded);
/* Level 1: the environment's driver folder "<system folder>\spool\drivers\x64"
 * (drivers of version 3 are in its subfolder "3"). pName must be NULL. */
PLATAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level,
                                               LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);
/* Levels 2 and 4, in order of the names without regard to case;
 * PRINTER_ENUM_LOCAL (or _NAME, _DEFAULT) lists printers without a server,
 * PRINTER_ENUM_CONNECTIONS those with one. Name must be NULL or empty. */
PLATAPI BOOL WINAPI EnumPrintersW(DWORD Flags, LPCWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                  LPDWORD pcbNeeded, LPDWORD pcReturned);
/* Level 2; pName must be NULL. The printer's driver must be installed
 * (ERROR_UNKNOWN_PRINTER_DRIVER) and its name free
 * (ERROR_PRINTER_ALREADY_EXISTS). Names hold at most MAX_PRINTER_NAME
 * characters and no ',' or '\'; a connection (pServerName "\\SERVER") is
 * named "\\SERVER\NAME". A local printer may also carry the client-side
 * rendering form the system gives a connection it renders locally:
 * "\\CSR|" (any case) before such a name or before "\\SERVER\NAME". pPortName is required (ERROR_UNKNOWN_PORT), any name
 * will do; pPrintProcessor and pDatatype default to "winprint" and "RAW"; a
 * device mode is kept as given (dmSize + dmDriverExtra bytes; dmSize from 76
 * to 220). The printer data key "DsSpooler" gets "printerName" (the name
 * without its server part) and, for a connection, "shortServerName" (the
 * server without its backslashes). Returns a handle with PRINTER_ALL_ACCESS. */
PLATAPI HANDLE WINAPI AddPrinterW(LPCWSTR pName, DWORD Level, LPBYTE pPrinter);
/* Deletes the printer with its printer data; its other handles then fail
 * with ERROR_PRINTER_DELETED. */
PLATAPI BOOL WINAPI DeletePrinter(HANDLE hPrinter);
/* Levels 2 and 3, version 3, environment NULL or "Windows x64"
 * (ERROR_INVALID_ENVIRONMENT). The driver, data and config files are
 * required, and every named file must exist (full platform paths,
 * normally in the driver folder). A driver of the same name is replaced. */
PLATAPI BOOL WINAPI AddPrinterDriverW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo);

/* Printer data: GetPrinterDataW, SetPrinterDataW and DeletePrinterDataW work
 * on the key "PrinterDriverData"; the Ex forms take a key (non-empty; '\'
 * separates nested keys). Missing keys or values give ERROR_FILE_NOT_FOUND;
 * a buffer too small ERROR_MORE_DATA with *pcbNeeded the size. Values hold
 * at most 1 MiB. SetPrinterDataExW creates its key. */
PLATAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                     LPDWORD pcbNeeded);
PLATAPI DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                       LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
PLATAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, const BYTE *pData,
                                     DWORD cbData);
PLATAPI DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                       const BYTE *pData, DWORD cbData);
PLATAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName);
PLATAPI DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);
/* The values of one key as packed PRINTER_ENUM_VALUESW records, in the
 * order they were first set. */
PLATAPI DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                                        LPDWORD pcbEnumValues, LPDWORD pnEnumValues);
/* The subkeys of a key ("" for the top level) as names each ended by a
 * NUL, then one more NUL; sizes in bytes. */
PLATAPI DWORD WINAPI EnumPrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName, LPWSTR pSubkey, DWORD cbSubkey,
                                     LPDWORD pcbSubkey);

/* Forms: the print server's forms database, the same through every
 * handle (a printer's or the server's). EnumFormsW (level 1) lists the
 * standard forms first, flagged FORM_BUILTIN, in the platform's paper-size
 * order (so the n-th form is the device mode's paper size n: 1 Letter, 5
 * Legal, 7 Executive, 8 A3, 9 A4, 11 A5, 12 "B4 (JIS)", 13 "B5 (JIS)", 20
 * "Envelope #10", 27 "Envelope DL", 28 "Envelope C5", ..., up to 41), their
 * imageable area the whole sheet; then the user forms (FORM_USER) in the
 * order they were added. Records are packed as the other queries pack them.
 *
 * AddFormW (level 1) and DeleteFormW need a handle with an administering
 * right (else ERROR_ACCESS_DENIED, nothing changed). A user form's name has 1
 * to 63 characters and no control character (ERROR_INVALID_FORM_NAME), and
 * differs from every form's name without regard to case (ERROR_FILE_EXISTS);
 * its size is positive and its imageable area a non-empty rectangle inside
 * the sheet (ERROR_INVALID_FORM_SIZE); its flags are stored as FORM_USER.
 * DeleteFormW deletes a user form (ERROR_INVALID_FORM_NAME for none,
 * ERROR_INVALID_PARAMETER for a standard form). The user forms live in the
 * spooler's store (spooler/forms), written in one step like printers. */
PLATAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                               LPDWORD pcReturned);
PLATAPI BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm);
PLATAPI BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName);

/* Jobs and ports.
 *
 * Every printer has a port folder: its port name when that is a platform
 * folder path ("C:\ports\kestro"), else "<system folder>\spool\ports\<the
 * printer's store name>" (for "nul:", "LPT1:" and other port names). Job ids
 * count up from 1 for the whole spooler, in every process. A job's record
 * is a store file "<id>.job" in the port folder (its JOB_INFO_2 fields, in
 * the registry's text form), which every process reads: StartDocPrinterW
 * writes it and EndDocPrinter brings it up to date; while the job is open,
 * EndPagePrinter writes its pages and bytes so far into a hidden file beside
 * it, which every reader of the open job's record takes. The data
 * that WritePrinter takes goes to a hidden file in the port folder; when the
 * job ends (EndDocPrinter, or closing the handle), that file becomes
 * "<id>.prn" in one step (a rename), so no process ever sees a part of a job
 * under its final name, also when the writer is killed. Ids are written with
 * at least five digits ("00007.prn").
 *
 * One open job per printer handle: StartDocPrinterW (level 1) opens it and
 * returns its id; ERROR_INVALID_PRINTER_STATE for a second one, and
 * ERROR_INVALID_PARAMETER for a document name or data type of more than 1024
 * characters. pOutputFile is not used. The job takes the device mode of the
 * handle's PRINTER_DEFAULTSW when OpenPrinterW was given one, else the
 * printer's default; its user is GetUserNameW's (also the notify name); data
 * type "RAW" when none is given (or the handle's default).
 *
 * StartPagePrinter and WritePrinter need an open job (ERROR_SPL_NO_STARTDOC).
 * WritePrinter writes the bytes at once; when the file system refuses, it
 * fails with the system's error (*pcWritten tells what was written) and the
 * job is marked failed: its data never becomes a job file, EndDocPrinter
 * then fails with that error and the record stays with JOB_STATUS_ERROR.
 * EndPagePrinter counts a page (also without StartPagePrinter). AbortPrinter
 * deletes the handle's open job, its data and its record.
 *
 * Status of a record: JOB_STATUS_SPOOLING while open; JOB_STATUS_PRINTED
 * once ended (TotalPages and PagesPrinted are the pages, Size the bytes,
 * Time the milliseconds from start to end); JOB_STATUS_ERROR for a failed
 * job, and for an open job whose writing process has ended (a writer killed
 * half-way). Position is the job's place among its printer's jobs, from 1.
 * StartDocPrinterW first deletes from the port folder the open jobs whose
 * writer has ended and the jobs whose collector has ended
 * (PlatSpoolerCollectJob), with everything they left there, as a spooler
 * does when it starts.
 *
 * GetJobW answers levels 1 and 2 for a job of the handle's printer, open or
 * ended, through any handle in any process (ERROR_INVALID_PARAMETER for
 * another id). EnumJobsW lists the printer's jobs in id order, from the
 * FirstJob-th (0 is the first), at most NoJobs of them.
 *
 * PlatTestFailCall honours PLAT_CALL_START_DOC_PRINTER and
 * PLAT_CALL_WRITE_PRINTER (the spooler refuses that call with the given
 * error; WritePrinter then writes nothing and marks the job failed). */
PLATAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
PLATAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
PLATAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
PLATAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
PLATAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
PLATAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter);
PLATAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
/* SetJobW takes level 0 (no record) with JOB_CONTROL_DELETE only: a job of
 * the handle's printer that has ended goes with its record and its job
 * file; the open job of this handle is deleted as by AbortPrinter. An
 * unknown id, or a job another handle or process still writes, gives
 * ERROR_INVALID_PARAMETER; another level, record or command
 * ERROR_INVALID_LEVEL, ERROR_INVALID_PARAMETER, ERROR_NOT_SUPPORTED. */
PLATAPI BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);
PLATAPI BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                              LPDWORD pcbNeeded, LPDWORD pcReturned);

/* The identity of a thread that runs a spooler event (the spooler calls a
 * driver's printer events impersonating the client who caused them; tests
 * open one with PlatTestSpoolerEvent of plat/testing.h). RevertToPrinterSelf
 * switches the thread to the spooler's own identity, an administrator named
 * "SYSTEM" (for the spooler's and the registry's access decisions and
 * GetUserNameW; HKEY_CURRENT_USER and the profile stay the settings' user's),
 * and returns a token of the client (TOKEN_IMPERSONATE, TOKEN_QUERY,
 * TOKEN_DUPLICATE); NULL with ERROR_NO_TOKEN when already reverted.
 * ImpersonatePrinterClient takes such a token back: the thread is the client
 * again and the token handle is closed (ERROR_INVALID_HANDLE for a handle
 * that is no impersonation token, which stays open). Outside a spooler event
 * both fail with ERROR_INVALID_FUNCTION and change nothing. */
PLATAPI HANDLE WINAPI RevertToPrinterSelf(void);
PLATAPI BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken);

/* For melvspool and tests: the port folder of a handle's printer (a
 * platform path; plat/spooler.h's jobs and ports), in characters like
 * GetPrinterDriverDirectoryW's answer: the length without terminator, or
 * the size needed with it; 0 with the spooler's error. */
PLATAPI DWORD PlatSpoolerPortFolder(HANDLE hPrinter, LPWSTR lpFolder, DWORD nSize);

/* For an application that takes a job's data out of the port folder itself
 * (melvprint moves it into its output): with bCollect, job JobId of the
 * handle's printer, open or ended, is this process's to collect until this
 * process deletes it (SetJobW, AbortPrinter), says it has taken the data
 * (the same call without bCollect: the job stays, listed as it ended) or
 * ends. A job whose collecting process ended first (killed) is deleted by
 * the next StartDocPrinterW on its port, its record and data with it,
 * whatever stage it reached, as a job whose writer died.
 * ERROR_INVALID_PARAMETER for an id the printer has no job of. */
PLATAPI BOOL PlatSpoolerCollectJob(HANDLE hPrinter, DWORD JobId, BOOL bCollect);

/* For the tools, to name what a damage struck: the host file that keeps
 * the spooler's record of printer lpName (bDriver: of driver lpName),
 * whether it is there or not, in bytes like PlatHostPath's answer: the
 * length without terminator, or the size needed with it; 0 with
 * ERROR_INVALID_PARAMETER for no name. */
PLATAPI DWORD PlatSpoolerRecordFile(LPCWSTR lpName, BOOL bDriver, char *lpHostPath, DWORD nSize);

PLAT_EXTERN_C_END

#endif

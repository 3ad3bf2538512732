/* The names of the layer's fault injection: the named faults of
 * PlatTestSetFault and the functions PlatTestFailCall can fail. The layer
 * and the tests use these macros only, so a misspelt name does not compile.
 * A name ending in ':' is a prefix; the rest of the name follows it as a
 * string literal (PLAT_FAULT_MODULE_LOAD "probe.dll") or is appended at run
 * time. Each call that honours a fault documents what its value means. */
#ifndef PLAT_FAULT_NAMES_H
#define PLAT_FAULT_NAMES_H

/* Named faults (PlatTestSetFault, PlatTestFault). */
#define PLAT_FAULT_SPOOLER_GET_PRINTER "spooler.GetPrinter"
#define PLAT_FAULT_SPOOLER_GET_PRINTER_SIZE0 "spooler.GetPrinter.size0"
#define PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER "spooler.GetPrinterDriver"
#define PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER_SIZE0 "spooler.GetPrinterDriver.size0"
#define PLAT_FAULT_SPOOLER_GET_PRINTER_DATA "spooler.GetPrinterData"
#define PLAT_FAULT_SYNC_CRITICAL_SECTION "sync.critical_section"
#define PLAT_FAULT_TOKEN_IMPERSONATE "token.impersonate"
#define PLAT_FAULT_USERENV_PROFILE_DIRECTORY "userenv.GetUserProfileDirectoryW"
#define PLAT_FAULT_FILE_COARSE_CTIME_MS "file.coarse_ctime_ms"
#define PLAT_FAULT_PROFILE_WRITE_CRASH "profile.write.crash"
#define PLAT_FAULT_SPOOLER_WRITE_CRASH "spooler.write.crash"
#define PLAT_FAULT_REGISTRY_WRITE_CRASH "registry.write.crash"
#define PLAT_FAULT_SPOOLER_RAW_DEVMODE "spooler.GetPrinter.rawdevmode"
#define PLAT_FAULT_FILE_WRITE_CRASH "file.write.crash"
#define PLAT_FAULT_FILE_REPLACE_STOP "file.replace.stop"
#define PLAT_FAULT_LOCK_OPEN_STOP "lock.open.stop"
#define PLAT_FAULT_TEMPORARY_OPEN_STOP "file.temporary.stop"
#define PLAT_FAULT_FILE_SETTLED_AT_ONCE "file.settled_at_once"
#define PLAT_FAULT_SETTINGS_HELD "settings.held"
#define PLAT_FAULT_FILE_SECURITY "file.security"
#define PLAT_FAULT_SHELL_KNOWN_FOLDER "shell.known_folder"
/* + the module's file name */
#define PLAT_FAULT_MODULE_LOAD "module.load:"
/* + the module's file name, '!' and the export */
#define PLAT_FAULT_MODULE_PROC "module.proc:"
/* + the module's file name in lower case */
#define PLAT_FAULT_COMPANION_FAILING "companion.failing:"
/* + the module's file name in lower case: the init entry refuses with the value */
#define PLAT_FAULT_COMPANION_INIT "companion.init:"
/* + the module's file name in lower case: every reported size is off by the value */
#define PLAT_FAULT_COMPANION_SIZE "companion.size:"
/* The project's output library (plat/output.h), counted per document. */
#define PLAT_FAULT_MELVOUT_START "melvout.start"
#define PLAT_FAULT_MELVOUT_WRITE_FAIL "melvout.write.fail"
#define PLAT_FAULT_MELVOUT_WRITE_SHORT "melvout.write.short"
#define PLAT_FAULT_MELVOUT_ENDPAGE "melvout.endpage"

/* Functions whose n-th call PlatTestFailCall fails. */
#define PLAT_CALL_CREATE_FILE "CreateFileW"
#define PLAT_CALL_WRITE_FILE "WriteFile"
#define PLAT_CALL_MOVE_FILE "MoveFileExW"
#define PLAT_CALL_WRITE_PROFILE "WritePrivateProfile"
#define PLAT_CALL_OPEN_PRINTER "OpenPrinterW"
#define PLAT_CALL_GET_PRINTER "GetPrinterW"
#define PLAT_CALL_GET_PRINTER_DRIVER "GetPrinterDriverW"
#define PLAT_CALL_GET_PRINTER_DATA "GetPrinterDataW"
#define PLAT_CALL_GET_PRINTER_DATA_EX "GetPrinterDataExW"
#define PLAT_CALL_SET_PRINTER_DATA "SetPrinterDataW"
#define PLAT_CALL_START_DOC_PRINTER "StartDocPrinterW"
#define PLAT_CALL_WRITE_PRINTER "WritePrinter"
/* + the companion module's file name in lower case, optionally '!' and the
 * operation (PlatTestCompanionCallFails) */
#define PLAT_CALL_COMPANION "companion:"

#endif

/* A program in C that uses melvexc's numeric interface as an outside caller
 * does: it loads the platform layer, then libmelvexc, both with plain
 * dlopen, resolves the twelve exports by name and calls each once with good
 * and once with bad arguments. One line per export:
 *   NAME good=RESULT bad=RESULT [error=LAST]
 * with the session's last error after the bad call where the export keeps
 * one, then "list" and "devmode" lines of what the good calls returned.
 * Usage: melvexc_export_host LIBMELVPLAT LIBMELVEXC PRINTER */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "melvexc/melvexc.h"

/* dlsym's object pointers become function pointers by copy, as POSIX allows. */
#define RESOLVE(library, name, target)              \
  do {                                              \
    void *symbol = dlsym(library, name);            \
    if (symbol == NULL) {                           \
      fprintf(stderr, "missing export %s\n", name); \
      return 3;                                     \
    }                                               \
    memcpy(&(target), &symbol, sizeof symbol);      \
  } while (0)

/* Function pointers for the twelve MELVDrv exports, filled by RESOLVE. Each signature here must
   match the export, because the copy from dlsym's pointer checks nothing. */
static struct {
  int32_t (*CheckAPIVer)(const char *);
  int32_t (*Enable)(const char *);
  int32_t (*Disable)(MelvDrvHandle);
  int32_t (*Init)(MelvDrvHandle, const MelvDrvCaller *);
  int32_t (*GetDevmode)(MelvDrvHandle, uint32_t, void *);
  int32_t (*GetDevmodeEx)(MelvDrvHandle, uint32_t, void *, const void *);
  int32_t (*GetCaps)(MelvDrvHandle, uint32_t, void *);
  int32_t (*SetStatus)(MelvDrvHandle, uint32_t, void *, void *, uint32_t);
  int32_t (*GetStatus)(MelvDrvHandle, uint32_t, void *, uint32_t);
  int32_t (*SaveQualityData)(MelvDrvHandle);
  int32_t (*RestoreQualityData)(MelvDrvHandle);
  int32_t (*GetLastError)(MelvDrvHandle);
} api;

/* Function pointers for the twelve Exc exports of the command-string interface, filled the same
   way. */
static struct {
  MelvExcHandle (*GetExclusive)(const char *);
  int32_t (*SetCommandBase)(MelvExcHandle, const char *, int32_t *);
  int32_t (*GetCommandBase)(MelvExcHandle, int32_t, char *, int32_t *);
  int32_t (*UpdateCommand)(MelvExcHandle, const char *, int32_t *);
  int32_t (*GetCommandChange)(MelvExcHandle, int32_t, char *, int32_t *);
  int32_t (*GetCommandValue)(MelvExcHandle, const char *, int32_t, int32_t, char *, int32_t *);
  int32_t (*GetPrinterOption)(MelvExcHandle, const char *, int32_t, char *, int32_t *);
  int32_t (*GetPrinterValue)(MelvExcHandle, const char *, int32_t, char *, int32_t *);
  int32_t (*GetWaterMarkList)(MelvExcHandle, int32_t, int32_t, char *, int32_t *);
  void (*FreeExclusive)(MelvExcHandle);
  int32_t (*GetIniFileName)(const char *, int32_t, char *, int32_t *);
  int32_t (*GetDriverDevmode)(const char *, int32_t, int32_t, void *, int32_t *);
} exc;

/* Prints one output line for an export that keeps no last error. */
static void print(const char *name, long good, long bad) { printf("%s good=%ld bad=%ld\n", name, good, bad); }

/* Reads the session's last error only after both calls have run. Bad calls made with session 0
   still report the error held by the good session. */
static void print_with_error(const char *name, long good, long bad, MelvDrvHandle session) {
  printf("%s good=%ld bad=%ld error=%ld\n", name, good, bad, (long)api.GetLastError(session));
}

/* The good call, then the bad one: C leaves the order of arguments open. */
#define GOOD_BAD(name, good, bad)        \
  do {                                   \
    const long good_ = (long)(good);     \
    print(name, good_, (long)(bad));     \
  } while (0)
/* Both results are stored, good first, before print_with_error reads the last error. This way the
   error shown is the one left by the bad call. */
#define GOOD_BAD_ERROR(name, good, bad, session)                  \
  do {                                                            \
    const long good_ = (long)(good);                              \
    const long bad_ = (long)(bad);                                \
    print_with_error(name, good_, bad_, session);                 \
  } while (0)

/* Exits with 2 on wrong usage, 3 when a library or an export cannot be found, and 0 otherwise. */
int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: melvexc_export_host LIBMELVPLAT LIBMELVEXC PRINTER\n");
    return 2;
  }
  /* RTLD_GLOBAL makes the platform layer's symbols visible when libmelvexc is loaded next.
     libmelvexc is loaded only after the layer has loaded, and dlerror reports whichever load
     failed. */
  void *layer = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  void *library = layer ? dlopen(argv[2], RTLD_NOW) : NULL;
  if (library == NULL) {
    fprintf(stderr, "cannot load: %s\n", dlerror());
    return 3;
  }
  /* On the first missing export, RESOLVE prints its name and returns 3 from main. */
  RESOLVE(library, "MELVDrvCheckAPIVer", api.CheckAPIVer);
  RESOLVE(library, "MELVDrvEnable", api.Enable);
  RESOLVE(library, "MELVDrvDisable", api.Disable);
  RESOLVE(library, "MELVDrvInit", api.Init);
  RESOLVE(library, "MELVDrvGetDevmode", api.GetDevmode);
  RESOLVE(library, "MELVDrvGetDevmodeEx", api.GetDevmodeEx);
  RESOLVE(library, "MELVDrvGetCaps", api.GetCaps);
  RESOLVE(library, "MELVDrvSetStatus", api.SetStatus);
  RESOLVE(library, "MELVDrvGetStatus", api.GetStatus);
  RESOLVE(library, "MELVDrvSaveQualityData", api.SaveQualityData);
  RESOLVE(library, "MELVDrvRestoreQualityData", api.RestoreQualityData);
  RESOLVE(library, "MELVDrvGetLastError", api.GetLastError);
  RESOLVE(library, "ExcGetExclusive", exc.GetExclusive);
  RESOLVE(library, "ExcSetCommandBase", exc.SetCommandBase);
  RESOLVE(library, "ExcGetCommandBase", exc.GetCommandBase);
  RESOLVE(library, "ExcUpdateCommand", exc.UpdateCommand);
  RESOLVE(library, "ExcGetCommandChange", exc.GetCommandChange);
  RESOLVE(library, "ExcGetCommandValue", exc.GetCommandValue);
  RESOLVE(library, "ExcGetPrinterOption", exc.GetPrinterOption);
  RESOLVE(library, "ExcGetPrinterValue", exc.GetPrinterValue);
  RESOLVE(library, "ExcGetWaterMarkList", exc.GetWaterMarkList);
  RESOLVE(library, "ExcFreeExclusive", exc.FreeExclusive);
  RESOLVE(library, "ExcGetIniFileName", exc.GetIniFileName);
  RESOLVE(library, "ExcGetDriverDevmode", exc.GetDriverDevmode);

  const char *printer = argv[3];
  /* The bad calls first: every version read sets the process-wide version. */
  const int32_t unknownVersion = api.CheckAPIVer("No Such Printer");
  /* The good version read runs last, so the process-wide version ends at the printer's own. */
  print("MELVDrvCheckAPIVer", api.CheckAPIVer(printer), unknownVersion);
  const int32_t unknownEnabled = api.Enable("No Such Printer");
  const int32_t enabled = api.Enable(printer);
  /* Session handles vary from run to run, so the good result is printed as 1 or 0. */
  print("MELVDrvEnable", enabled != 0, unknownEnabled);
  const MelvDrvHandle session = (MelvDrvHandle)enabled;
  const MelvDrvCaller caller = {0, MELVDRV_VERSION_MAX};
  /* Init with a null caller is the bad call. */
  GOOD_BAD("MELVDrvInit", api.Init(session, &caller), api.Init(session, NULL));

  /* The count, then the list in the room the count asked for. */
  const int32_t count = api.GetCaps(session, MELVDRV_CAP_PAPERS, NULL);
  /* The list is fetched only when the count fits the 64 slots; otherwise filled prints -1. */
  int32_t papers[64] = {0};
  const int32_t filled = count > 0 && count <= 64 ? api.GetCaps(session, MELVDRV_CAP_PAPERS, papers) : -1;
  GOOD_BAD_ERROR("MELVDrvGetCaps", api.GetCaps(session, MELVDRV_CAP_ALWAYS, NULL),
                   api.GetCaps(session, MELVDRV_CAP_MARGIN_ODD_MAX, NULL), session);
  /* codes prints GetCaps' answer for capability 0 with no buffer. */
  printf("list count=%ld filled=%ld first=%ld codes=%ld\n", (long)count, (long)filled, (long)papers[0],
         (long)api.GetCaps(session, 0, NULL));

  /* Static buffers start zeroed and hold 2048 bytes, more than the 1236 compared below. */
  static uint8_t devmode[2048];
  static uint8_t merged[2048];
  /* Flag 1 is the good call and flag 0x20 the refused one. Both write into devmode. */
  GOOD_BAD_ERROR("MELVDrvGetDevmode", api.GetDevmode(session, 1, devmode), api.GetDevmode(session, 0x20, devmode),
                   session);
  /* The device mode just filled in is passed as the incoming one. The bad call passes no incoming
     device mode. */
  GOOD_BAD_ERROR("MELVDrvGetDevmodeEx", api.GetDevmodeEx(session, 8, merged, devmode),
                   api.GetDevmodeEx(session, 8, merged, NULL), session);
  uint16_t size = 0, extra = 0;
  /* In the wide DEVMODE layout, dmSize sits at byte 68 and dmDriverExtra at byte 70, after the
     64-byte device name and two 16-bit versions. */
  memcpy(&size, devmode + 68, sizeof size);
  memcpy(&extra, devmode + 70, sizeof extra);
  /* same prints 1 when merging the session's own device mode hands back the same 1236 bytes. */
  printf("devmode size=%u extra=%u same=%d\n", (unsigned)size, (unsigned)extra, memcmp(devmode, merged, 1236) == 0);

  /* Asks for 2 copies in the first value slot. */
  MelvStatusValues copies = {1, {2, 0, 0, 0, 0, 0}, 0};
  uint8_t changed[MELVDRV_CODE_SET_BYTES] = {0};
  /* The bad call uses session 0. */
  GOOD_BAD_ERROR("MELVDrvSetStatus", api.SetStatus(session, MELVDRV_STATUS_COPIES, &copies, changed, 0),
                 api.SetStatus(0, MELVDRV_STATUS_COPIES, &copies, changed, 0), session);
  /* Zeroed, so any field no call fills prints as 0. */
  MelvStatusValues read = {0, {0, 0, 0, 0, 0, 0}, 0};
  GOOD_BAD_ERROR("MELVDrvGetStatus", api.GetStatus(session, MELVDRV_STATUS_COPIES, &read, 1),
                 api.GetStatus(0, MELVDRV_STATUS_COPIES, &read, 1), session);
  printf("status copies=%u version=%u\n", (unsigned)read.adwValue[0], (unsigned)read.dwVersion);
  /* Code 263 is outside the served set of both exports. */
  GOOD_BAD_ERROR("unserved", api.SetStatus(session, MELVDRV_STATUS_ECO_COLOR, &copies, changed, 0),
                 api.GetStatus(session, MELVDRV_STATUS_ECO_COLOR, &read, 1), session);
  GOOD_BAD("MELVDrvSaveQualityData", api.SaveQualityData(session), api.SaveQualityData(0));
  GOOD_BAD("MELVDrvRestoreQualityData", api.RestoreQualityData(session), api.RestoreQualityData(0));
  GOOD_BAD("MELVDrvGetLastError", api.GetLastError(session), api.GetLastError(0));
  /* After Disable, the GetCaps on the old session shows how a disabled handle answers. */
  GOOD_BAD("MELVDrvDisable", api.Disable(session), api.Disable(0));
  printf("after GetCaps=%ld\n", (long)api.GetCaps(session, MELVDRV_CAP_ALWAYS, NULL));

  /* The command-string interface, each export good then bad. */
  const MelvExcHandle missing = exc.GetExclusive("No Such Printer");
  const MelvExcHandle handle = exc.GetExclusive(printer);
  /* Handles are printed as 1 or 0, whether each was opened. */
  print("ExcGetExclusive", handle != NULL, missing != NULL);
  /* One static buffer and one needed count are shared by every call below, so each printout shows
     the last writer. */
  static char text[8192];
  int32_t needed = 0;
  /* The four required commands, in an order that differs from the tests'. The bad call passes a
     null handle and empty text. */
  GOOD_BAD("ExcSetCommandBase",
           exc.SetCommandBase(handle,
                              "@PJL SET APLPAGESIZE = A4\r\n@PJL SET APLPAGELAYOUT = PORTRAIT\r\n"
                              "@PJL SET PAPER = SAME\r\n@PJL SET TRAY = ALL\r\n",
                              &needed),
           exc.SetCommandBase(NULL, "", &needed));
  /* The bad update lacks the blank before '=', so it is a malformed line. */
  GOOD_BAD("ExcUpdateCommand", exc.UpdateCommand(handle, "@PJL SET TRAY = TRAY1\r\n", &needed),
           exc.UpdateCommand(handle, "@PJL SET TRAY= TRAY1\r\n", &needed));
  GOOD_BAD("ExcGetCommandChange", exc.GetCommandChange(handle, sizeof text, text, &needed),
           exc.GetCommandChange(NULL, sizeof text, text, &needed));
  GOOD_BAD("ExcGetCommandBase", exc.GetCommandBase(handle, sizeof text, text, &needed),
           exc.GetCommandBase(NULL, sizeof text, text, &needed));
  /* No newline is added, since the kept text ends with its own CRLF line ends. */
  printf("base needed=%ld %s", (long)needed, text);
  GOOD_BAD("ExcGetCommandValue", exc.GetCommandValue(handle, "DUPLEX", 0, sizeof text, text, &needed),
           exc.GetCommandValue(NULL, "DUPLEX", 0, sizeof text, text, &needed));
  GOOD_BAD("ExcGetPrinterOption", exc.GetPrinterOption(handle, "TRAY", sizeof text, text, &needed),
           exc.GetPrinterOption(NULL, "TRAY", sizeof text, text, &needed));
  GOOD_BAD("ExcGetPrinterValue", exc.GetPrinterValue(handle, "TRAYPAPERORIENT1", sizeof text, text, &needed),
           exc.GetPrinterValue(NULL, "TRAYPAPERORIENT1", sizeof text, text, &needed));
  GOOD_BAD("ExcGetWaterMarkList", exc.GetWaterMarkList(handle, 0, sizeof text, text, &needed),
           exc.GetWaterMarkList(NULL, 0, sizeof text, text, &needed));
  /* FreeExclusive returns nothing, so the null call only shows that it returns. */
  exc.FreeExclusive(handle);
  exc.FreeExclusive(NULL);
  printf("ExcFreeExclusive after=%ld\n", (long)exc.GetCommandBase(handle, sizeof text, text, &needed));
  /* The ini name is looked up for the printer; the unknown printer is the bad call. */
  GOOD_BAD("ExcGetIniFileName", exc.GetIniFileName(printer, sizeof text, text, &needed),
           exc.GetIniFileName("No Such Printer", sizeof text, text, &needed));
  /* The same printer with 2 in place of 1 is the bad call. */
  GOOD_BAD("ExcGetDriverDevmode", exc.GetDriverDevmode(printer, 1, sizeof text, text, &needed),
           exc.GetDriverDevmode(printer, 2, sizeof text, text, &needed));
  /* The library stays loaded to the end, as in a host process: unloading
   * the window layer it needs leaves blocks of that layer behind. */
  return 0;
}

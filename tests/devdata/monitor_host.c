/* A status monitor in C: it loads the platform layer, then devdata, both
 * with plain dlopen, resolves every export by name and calls each once with
 * good and once with bad arguments, reading errors through the layer's
 * GetLastError and freeing what it receives with the layer's GlobalFree.
 * One line per call:
 *   NAME good=RESULT/ERROR bad=RESULT/ERROR
 * with the error in hex, then "version=HEX", "records ...", "dib ..." and
 * "picture ..." lines, and texts as "NAME=HEX size=N".
 * Usage: devdata_monitor_host LIBMELVPLAT LIBDEVDATA */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "devdata/devdata.h"
#include "info_tree.h"

/* Signatures of the layer's exports, which the monitor calls directly rather than through devdata. */
typedef uint32_t (*GetLastErrorFn)(void);
typedef void (*SetLastErrorFn)(uint32_t);
typedef void *(*GlobalFreeFn)(void *);
typedef int32_t (*DeleteObjectFn)(void *);

/* Filled by RESOLVE from the layer in main, before devdata is loaded. */
static GetLastErrorFn get_last_error;
static SetLastErrorFn set_last_error;
static GlobalFreeFn global_free;
static DeleteObjectFn delete_object;

/* dlsym's object pointers become function pointers by copy, as POSIX allows. */
#define RESOLVE(library, name, target)            \
  do {                                            \
    void *symbol = dlsym(library, name);          \
    if (symbol == NULL) {                         \
      fprintf(stderr, "missing export %s\n", name); \
      return 3;                                   \
    }                                             \
    memcpy(&(target), &symbol, sizeof symbol);    \
  } while (0)

/* One pointer per devdata export; main resolves all sixteen by name before run, and run calls
   devdata only through these. */
static struct {
  BitmapInfoSet *(*CreateBitmapInfo)(uint32_t, const QueryInfo *, uint8_t);
  int32_t (*DisposeBitmapInfo)(void *);
  void *(*LoadBitmap)(const char *);
  int32_t (*GetStatusString)(uint32_t, const QueryInfo *, uint8_t, uint8_t, char *, uint32_t *);
  int32_t (*GetDeviceName)(uint32_t, const void *, uint8_t, char *, uint32_t *);
  int32_t (*PMInfoToPrnInfoEx)(uint32_t, const void *, uint8_t, uint32_t, PrnInfoEx *);
  int32_t (*PrnInfoExToPrnInfo)(const PrnInfoEx *, PrnInfo *, uint32_t);
  QueryInfo *(*CreateQueryInfo)(const PrnInfoEx *, uint8_t, uint32_t);
  QueryInfo *(*CreateEmulUniqQueryInfo)(const void *, uint8_t, uint16_t, uint32_t);
  int32_t (*SetCentroDataTo)(const QueryInfo *, uint32_t, PrnInfoEx *, uint8_t);
  int32_t (*GetDllVersion)(DllVersion *);
  int32_t (*GetPeripheralProfile)(uint32_t, PeripheralProfile *, uint32_t *);
  int32_t (*SetLocale)(const char *);
  int32_t (*GetStatusHelpFileName)(uint32_t, const PrnInfoEx *, const void *, char *, uint32_t *);
  const void *(*LoadDIBitmap)(const char *);
  int32_t (*GetPalette)(void *, uint32_t *);
} pat;

/* Runs one call with the error cleared to a marker first, and prints it. */
static char line[256];
/* Appends " part=result/error" to line, with the error in hex; the strncat bound leaves room for
   the NUL, so a full line is cut rather than overrun. */
static void note(const char *part, long result) {
  char piece[64];
  /* The error is read here, after the call expression passed in as result has already been
     evaluated, so it is the call's own error. */
  snprintf(piece, sizeof piece, " %s=%ld/%x", part, result, (unsigned)get_last_error());
  strncat(line, piece, sizeof line - strlen(line) - 1);
}
/* The 0x1234 marker shows an export that returns without setting the error, instead of a value
   left from an earlier call. */
#define CALL(part, expression) \
  do {                         \
    set_last_error(0x1234);    \
    note(part, (long)(expression)); \
  } while (0)
/* BEGIN overwrites line with the export's name, the CALLs append to it, and END prints it as one
   output line. */
#define BEGIN(name) snprintf(line, sizeof line, "%s", name)
#define END() puts(line)

/* A text as hex bytes, with a size: "NAME=HEX size=N". */
static void print_text(const char *name, const char *text, uint32_t size) {
  /* Bytes are printed as hex up to the NUL, so the output does not depend on the text's encoding. */
  printf("%s=", name);
  for (const char *c = text; *c != 0; ++c) printf("%02x", (unsigned)(unsigned char)*c);
  printf(" size=%u\n", (unsigned)size);
}

static void free_nodes(PatNode *node) {
  while (node != NULL) {
    /* The next pointer is read before the node is freed. */
    PatNode *next = node->pNext;
    global_free(node);
    node = next;
  }
}

/* A query tree, node by node. */
static void free_tree(QueryInfo *node) {
  while (node != NULL) {
    /* Only a node with a parent moves on to its siblings; the root's pNextSibling is never
       followed. Children are freed before their node. */
    QueryInfo *next = node->pParent == NULL ? NULL : node->pNextSibling;
    free_tree(node->pFirstChild);
    global_free(node);
    node = next;
  }
}

/* Frees the text fields and node lists that the conversion and reply calls filled into the record,
   each with the layer's GlobalFree. */
static void free_record(PrnInfoEx *r) {
  char **texts[] = {&r->pModelName, &r->pMakerName, &r->pDescription, &r->pSYSVersion, &r->pMainProgVersion,
                    &r->pZPSVersion};
  for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) global_free(*texts[i]);
  free_nodes((PatNode *)r->pEngineStatus);
  free_nodes((PatNode *)r->pLoadedEmul);
  free_nodes((PatNode *)r->pLoadedFont);
  free_nodes((PatNode *)r->pTrayInfo);
  free_nodes((PatNode *)r->pOutBinInfo);
  free_nodes((PatNode *)r->pDeviceInfo);
  free_nodes((PatNode *)r->pCustomMediaInfo);
}

/* A record of the monitor's own: 1024 zero bytes. */
static union {
  /* Both records are static and therefore start zeroed; only cbSize is set in run. */
  PrnInfoEx info;
  unsigned char bytes[1024];
} record, small;

static int run(void) {
  /* Kind 'd': ready, two engine statuses, one emulation. */
  uint32_t word = 1;
  /* Two engine statuses, 40800 and 40010, listed in the PMList below with a count of 2. */
  PMEngineStatusItem jam = {0, 40800, "paper jam", 3}, toner = {0, 40010, "toner low", 1};
  void *status_items[] = {&jam, &toner};
  PMList statuses = {2, 0, status_items};
  PMEmulationItem melv = {NULL, "1.2", "MELV"};
  void *emulation_items[] = {&melv};
  PMList emulations = {1, 0, emulation_items};
  /* The status record the 'd' conversion reads: the word, the emulation list and the status list. */
  PMStatusRecord status = {&word, NULL, &emulations, {NULL, NULL, NULL}, &statuses};
  /* Kind 'h': strings, one tray, one option. */
  PMStringsItem strings = {"Kestro Gamma", "2.00", 128u << 20, 0, "NORVE"};
  PMTrayItem tray1;
  memset(&tray1, 0, sizeof tray1);
  tray1.pName = "Tray 1";
  tray1.dwWidth = 210;
  tray1.dwLength = 297;
  tray1.dwLevel = 0x400;
  tray1.dwMediaBits = 1;
  void *tray_items[] = {&tray1};
  PMList trays = {1, 0, tray_items};
  PMOptionItem duplex = {994};
  void *option_items[] = {&duplex};
  PMList options = {1, 0, option_items};
  PMConfigRecord config = {&strings, &trays, NULL, {NULL, NULL, NULL}, &options, {NULL, NULL, NULL}, NULL};
  static PrnInfo flat;
  /* record declares all 1024 bytes; small declares 912, which the exports refuse. */
  record.info.cbSize = sizeof record;
  small.info.cbSize = 912;

  BEGIN("PatSetLocale");
  CALL("good", pat.SetLocale("jp"));
  CALL("bad", pat.SetLocale("JPN"));
  END();

  PeripheralProfile profile;
  uint32_t size = sizeof profile;
  BEGIN("PatGetPeripheralProfile");
  /* The good call fills profile; the bad call after it passes 19 bytes, one short of the 20 a
     profile needs. */
  CALL("good", pat.GetPeripheralProfile(PAT_CLASS_CONFIG, &profile, &size));
  size = 19;
  CALL("bad", pat.GetPeripheralProfile(PAT_CLASS_STATUS, &profile, &size));
  END();
  /* The values printed come from the good call, since a refused call leaves the record untouched. */
  printf("profile=%u,%u,%u size=%u\n", (unsigned)profile.adwValues[0], (unsigned)profile.adwValues[2],
         (unsigned)profile.adwValues[3], (unsigned)size);

  DllVersion version;
  memset(&version, 0, sizeof version);
  version.cbSize = sizeof version;
  BEGIN("PatGetDllVersion");
  CALL("good", pat.GetDllVersion(&version));
  /* 31 bytes is refused, so the versions printed below are those from the good call. */
  version.cbSize = 31;
  CALL("bad", pat.GetDllVersion(&version));
  END();
  printf("version=%08x %08x %08x\n", (unsigned)version.dwVersion, (unsigned)version.dwInterface,
         (unsigned)version.dwPlatform);

  unsigned char palette[16];
  uint32_t palette_size = sizeof palette;
  BEGIN("PatGetPalette");
  /* Neither call yields a palette: "good" is refused with the no-palette error, and "bad" with 87
     for a null buffer with a nonzero size. */
  CALL("good", pat.GetPalette(palette, &palette_size));
  palette_size = 8;
  CALL("bad", pat.GetPalette(NULL, &palette_size));
  END();

  BEGIN("PatPMInfoToPrnInfoEx");
  /* Both good conversions write into the same record, which the flattening, the info tree and the
     reply call below then read. */
  CALL("good", pat.PMInfoToPrnInfoEx(PAT_CLASS_STATUS, &status, 'd', 0x1 | 0x2 | 0x4, &record.info));
  /* 'x' is not a kind this call accepts, while 'd' is. */
  CALL("bad", pat.PMInfoToPrnInfoEx(PAT_CLASS_STATUS, &status, 'x', 0x1, &record.info));
  CALL("config", pat.PMInfoToPrnInfoEx(PAT_CLASS_CONFIG, &config, 'h', 0x1 | 0x2 | 0x40, &record.info));
  /* Configuration data passed under the status class. */
  CALL("config_bad", pat.PMInfoToPrnInfoEx(PAT_CLASS_STATUS, &config, 'h', 0x1, &record.info));
  END();

  BEGIN("PatPrnInfoExToPrnInfo");
  /* The flat record printed below comes from this call; the refused call with the 912-byte record
     leaves it untouched. */
  CALL("good", pat.PrnInfoExToPrnInfo(&record.info, &flat, 0xFFFFFFFFu));
  CALL("bad", pat.PrnInfoExToPrnInfo(&small.info, &flat, 0xFFFFFFFFu));
  END();
  printf("records status=%08x count=%u error=%u model=%s memory=%u tray=%u/%u/%u duplex=%u emulations=%u\n",
         (unsigned)flat.dwEngineStatus, (unsigned)flat.cEngineStatus, flat.bError, flat.szModelName,
         (unsigned)flat.dwMemoryKB, (unsigned)flat.adwTrayPaper[0][0], (unsigned)flat.adwTrayPaper[0][1],
         (unsigned)flat.adwTrayLevel[0][1], (unsigned)flat.dwDuplex, (unsigned)flat.adwEmulations[0]);

  void *bitmap;
  BEGIN("PatLoadBitmap");
  /* The handle is kept so that it can be released with the layer's DeleteObject at the end. */
  CALL("good", (bitmap = pat.LoadBitmap("BM_BASE_1")) != NULL);
  CALL("bad", pat.LoadBitmap(NULL) != NULL);
  END();
  const uint32_t *dib;
  BEGIN("PatLoadDIBitmap");
  /* The returned pointer is read as 32-bit words of the info header, printed below. */
  CALL("good", (dib = pat.LoadDIBitmap("BM_POINT_1_B")) != NULL);
  CALL("bad", pat.LoadDIBitmap(NULL) != NULL);
  CALL("no_mask", pat.LoadDIBitmap("BM_BASE_1_B") != NULL);
  END();
  /* The info header's size, width, height, and planes and depth. */
  if (dib != NULL) printf("dib %u %ux%u %08x\n", (unsigned)dib[0], (unsigned)dib[1], (unsigned)dib[2], (unsigned)dib[3]);

  /* An info tree of the monitor's: root 10, base child 1, overlay child 2. */
  static InfoTreeBlocks blocks;
  /* The tree's base and overlay both point at record, which now holds the converted data. */
  QueryInfo *root = build_info_tree(&blocks, &record.info);

  char text[128];
  uint32_t text_size = sizeof text;
  BitmapInfoSet *set;
  BEGIN("PatCreateBitmapInfo");
  CALL("good", (set = pat.CreateBitmapInfo(PAT_CLASS_STATUS, root, 3)) != NULL);
  CALL("bad", pat.CreateBitmapInfo(PAT_CLASS_STATUS, root, 2) != NULL);
  END();
  /* Layers are printed only when exactly one picture came back. */
  if (set != NULL && set->cPictures == 1) {
    printf("picture");
    for (uint32_t i = 0; i < set->pPictures[0].cLayers; ++i) {
      const PictureLayer *layer = &set->pPictures[0].pLayers[i];
      printf(" %s:%x:%d", layer->szName, (unsigned)layer->dwRop, (int)layer->lLayer);
    }
    printf("\n");
  }
  static BitmapInfoSet other; /* a block of another kind: refused untouched */
  BEGIN("PatDisposeBitmapInfo");
  /* A failed create is not passed on, so this call prints 0 instead. */
  CALL("good", set != NULL ? pat.DisposeBitmapInfo(set) : 0);
  CALL("bad", pat.DisposeBitmapInfo(NULL));
  CALL("other", pat.DisposeBitmapInfo(&other));
  END();
  /* Called with a null buffer, the "size" call writes the needed size into needed, which
     print_text then shows beside the good call's text. */
  uint32_t needed = 0;
  BEGIN("PatGetStatusString");
  CALL("good", pat.GetStatusString(PAT_CLASS_STATUS, root, 3, 1, text, &text_size));
  CALL("bad", pat.GetStatusString(PAT_CLASS_STATUS, NULL, 3, 1, text, &text_size));
  CALL("size", pat.GetStatusString(PAT_CLASS_STATUS, root, 3, 1, NULL, &needed));
  END();
  print_text("status", text, needed);
  BEGIN("PatGetDeviceName");
  text_size = sizeof text;
  CALL("good", pat.GetDeviceName(1, "Tray 1", 0x97, text, &text_size));
  /* Tag 0x96 with a tray name is refused, as the unit tests show. */
  CALL("bad", pat.GetDeviceName(1, "Tray 1", 0x96, text, &text_size));
  END();
  print_text("tray", text, text_size);
  QueryInfo *query;
  BEGIN("PatCreateQueryInfo");
  /* Only the good call's tree is kept and freed; free_tree does nothing with a null result. */
  CALL("good", (query = pat.CreateQueryInfo(&record.info, 2, 0x4)) != NULL);
  CALL("bad", pat.CreateQueryInfo(&small.info, 2, 0x4) != NULL);
  END();
  free_tree(query);
  BEGIN("PatCreateEmulUniqQueryInfo");
  CALL("good", (query = pat.CreateEmulUniqQueryInfo(&record.info, 2, 15, 0)) != NULL);
  /* Emulation 16 is refused while 15 is accepted. */
  CALL("bad", pat.CreateEmulUniqQueryInfo(&record.info, 2, 16, 0) != NULL);
  END();
  free_tree(query);
  /* Static, so the 48-byte node starts zeroed; only the root id 2 is set, the id the reply export
     expects with version 2. */
  static unsigned char reply_block[48];
  QueryInfo *reply = (QueryInfo *)reply_block;
  reply->dwId = 2;
  BEGIN("PatSetCentroDataTo");
  CALL("good", pat.SetCentroDataTo(reply, 0, &record.info, 2));
  CALL("bad", pat.SetCentroDataTo(reply, 0, &record.info, 3));
  END();
  BEGIN("PatGetStatusHelpFileName");
  text_size = sizeof text;
  CALL("good", pat.GetStatusHelpFileName(PAT_CLASS_STATUS, &record.info, NULL, text, &text_size));
  /* A null size pointer is refused with 87. */
  CALL("bad", pat.GetStatusHelpFileName(PAT_CLASS_STATUS, &record.info, NULL, text, NULL));
  END();

  if (bitmap != NULL) delete_object(bitmap);
  /* Releases what the conversions and the reply call allocated into record. */
  free_record(&record.info);
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s LIBMELVPLAT LIBDEVDATA\n", argv[0]);
    return 1;
  }
  /* RTLD_GLOBAL makes the layer's symbols available when devdata is loaded next and binds its
     imports; devdata itself stays local. */
  void *layer = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  if (layer == NULL) {
    fprintf(stderr, "dlopen %s: %s\n", argv[1], dlerror());
    return 2;
  }
  /* RESOLVE returns 3 from main on the first missing export. */
  RESOLVE(layer, "GetLastError", get_last_error);
  RESOLVE(layer, "SetLastError", set_last_error);
  RESOLVE(layer, "GlobalFree", global_free);
  RESOLVE(layer, "DeleteObject", delete_object);
  void *devdata = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
  if (devdata == NULL) {
    fprintf(stderr, "dlopen %s: %s\n", argv[2], dlerror());
    return 2;
  }
  RESOLVE(devdata, "PatCreateBitmapInfo", pat.CreateBitmapInfo);
  RESOLVE(devdata, "PatDisposeBitmapInfo", pat.DisposeBitmapInfo);
  RESOLVE(devdata, "PatLoadBitmap", pat.LoadBitmap);
  RESOLVE(devdata, "PatGetStatusString", pat.GetStatusString);
  RESOLVE(devdata, "PatGetDeviceName", pat.GetDeviceName);
  RESOLVE(devdata, "PatPMInfoToPrnInfoEx", pat.PMInfoToPrnInfoEx);
  RESOLVE(devdata, "PatPrnInfoExToPrnInfo", pat.PrnInfoExToPrnInfo);
  RESOLVE(devdata, "PatCreateQueryInfo", pat.CreateQueryInfo);
  RESOLVE(devdata, "PatCreateEmulUniqQueryInfo", pat.CreateEmulUniqQueryInfo);
  RESOLVE(devdata, "PatSetCentroDataTo", pat.SetCentroDataTo);
  RESOLVE(devdata, "PatGetDllVersion", pat.GetDllVersion);
  RESOLVE(devdata, "PatGetPeripheralProfile", pat.GetPeripheralProfile);
  RESOLVE(devdata, "PatSetLocale", pat.SetLocale);
  RESOLVE(devdata, "PatGetStatusHelpFileName", pat.GetStatusHelpFileName);
  RESOLVE(devdata, "PatLoadDIBitmap", pat.LoadDIBitmap);
  RESOLVE(devdata, "PatGetPalette", pat.GetPalette);
  const int result = run();
  /* The layer stays loaded to the end, as the process's own library would. */
  dlclose(devdata);
  /* Any nonzero result from run is main's exit status. */
  return result;
}

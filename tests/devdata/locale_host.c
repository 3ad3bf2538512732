/* A status monitor in C that asks devdata for status texts before it
 * selects a locale and again after PatSetLocale("JP"), so that the
 * library's language is the one it starts with. It loads the layer and
 * devdata with plain dlopen. Output, the texts as hex bytes:
 *   before short=HEX long=HEX
 *   after short=HEX long=HEX
 * Usage: devdata_locale_host LIBMELVPLAT LIBDEVDATA */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "devdata/devdata.h"
#include "info_tree.h"

typedef int32_t (*GetStatusStringFn)(uint32_t, const QueryInfo *, uint8_t, uint8_t, char *, uint32_t *);
typedef int32_t (*SetLocaleFn)(const char *);
typedef uint32_t (*GetLastErrorFn)(void);

static GetStatusStringFn get_status_string;
static GetLastErrorFn get_last_error;

/* dlsym's object pointers become function pointers by copy, as POSIX allows. */
static int resolve(void *library, const char *name, void *target) {
  void *symbol = dlsym(library, name);
  if (symbol == NULL) {
    fprintf(stderr, "missing export %s\n", name);
    return 0;
  }
  memcpy(target, &symbol, sizeof symbol);
  return 1;
}

static void print_texts(const char *when, const QueryInfo *root) {
  printf("%s", when);
  for (uint8_t kind = 1; kind <= 2; ++kind) {
    char text[512];
    uint32_t size = sizeof text;
    printf(" %s=", kind == 1 ? "short" : "long");
    if (!get_status_string(PAT_CLASS_STATUS, root, PAT_STATUS_VERSION, kind, text, &size)) {
      printf("error:%x", (unsigned)get_last_error());
      continue;
    }
    for (const char *c = text; *c != 0; ++c) printf("%02x", (unsigned)(unsigned char)*c);
  }
  printf("\n");
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s LIBMELVPLAT LIBDEVDATA\n", argv[0]);
    return 1;
  }
  void *layer = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  void *devdata = layer != NULL ? dlopen(argv[2], RTLD_NOW | RTLD_LOCAL) : NULL;
  if (devdata == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 2;
  }
  SetLocaleFn set_locale;
  if (!resolve(layer, "GetLastError", &get_last_error) || !resolve(devdata, "PatSetLocale", &set_locale) ||
      !resolve(devdata, "PatGetStatusString", &get_status_string))
    return 3;

  /* One record of the monitor's own with the toner status, as base and
   * overlay of an info tree. */
  static union {
    PrnInfoEx info;
    unsigned char bytes[1024];
  } record;
  static PatEngineStatusNode toner;
  toner.cbNode = sizeof toner;
  toner.wId = (uint16_t)40010;
  toner.lCode = 40010;
  record.info.cbSize = sizeof record;
  record.info.cEngineStatus = 1;
  record.info.pEngineStatus = &toner;
  static InfoTreeBlocks blocks;
  QueryInfo *root = build_info_tree(&blocks, &record.info);

  print_texts("before", root);
  if (!set_locale("JP")) return 4;
  print_texts("after", root);
  dlclose(devdata);
  return 0;
}

/* A C program that opens probe libraries with plain dlopen, as a status
 * monitor opens devdata: the first with RTLD_GLOBAL, so that its exported
 * DllMain could capture the later ones' calls if the glue called by name,
 * the rest with RTLD_LOCAL; each twice. For each library it prints what the
 * library saw in DllMain and what the layer says of it, then closes all and
 * prints the events again:
 *   tag=T events=E same_handle=0|1 name=N layer_name=N readable=0|1 writable=0|1
 *   closed tag=T events=E */
#define _GNU_SOURCE /* dladdr */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "plat/platform.h"
#include "plat/testing.h"
#include "modules/probe_faults.h"

enum { kMaxLibraries = 4 };

typedef HMODULE (*ProbeModuleFn)(void);
typedef const WCHAR *(*ProbeOwnNameFn)(void);
typedef int (*ProbeTagFn)(void);

static void utf8(const WCHAR *text, char *out, int size) {
  if (WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, NULL, NULL) == 0) out[0] = 0;
}

static LONG events_of(int tag) {
  char name[32];
  snprintf(name, sizeof name, PROBE_FAULT_EVENTS "%d", tag);
  return PlatTestFault(name);
}

static int report(void *library) {
  ProbeModuleFn module_fn;
  ProbeOwnNameFn name_fn;
  ProbeTagFn tag_fn;
  /* dlsym's object pointers become function pointers by copy, as POSIX allows. */
  void *p = dlsym(library, "ProbeModule");
  memcpy(&module_fn, &p, sizeof p);
  p = dlsym(library, "ProbeOwnName");
  memcpy(&name_fn, &p, sizeof p);
  p = dlsym(library, "ProbeTag");
  memcpy(&tag_fn, &p, sizeof p);
  if (module_fn == NULL || name_fn == NULL || tag_fn == NULL) return -1;

  Dl_info info;
  const int same = dladdr(p, &info) != 0 && info.dli_fbase == (void *)module_fn();
  WCHAR layer_name[MAX_PATH];
  if (GetModuleFileNameW(module_fn(), layer_name, MAX_PATH) == 0) layer_name[0] = 0;
  HANDLE reading = CreateFileW(layer_name, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  HANDLE writing = CreateFileW(layer_name, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
  char own[MAX_PATH * 3], layer[MAX_PATH * 3];
  utf8(name_fn(), own, sizeof own);
  utf8(layer_name, layer, sizeof layer);
  printf("tag=%d events=%ld same_handle=%d name=%s layer_name=%s readable=%d writable=%d\n", tag_fn(),
         (long)events_of(tag_fn()), same, own, layer, reading != INVALID_HANDLE_VALUE, writing != INVALID_HANDLE_VALUE);
  if (reading != INVALID_HANDLE_VALUE) CloseHandle(reading);
  if (writing != INVALID_HANDLE_VALUE) CloseHandle(writing);
  return tag_fn();
}

int main(int argc, char **argv) {
  void *libraries[kMaxLibraries][2];
  int tags[kMaxLibraries];
  const int count = argc - 1 < kMaxLibraries ? argc - 1 : kMaxLibraries;
  for (int i = 0; i < count; ++i) {
    const int mode = RTLD_NOW | (i == 0 ? RTLD_GLOBAL : RTLD_LOCAL);
    libraries[i][0] = dlopen(argv[i + 1], mode);
    libraries[i][1] = dlopen(argv[i + 1], mode);
    if (libraries[i][0] == NULL || libraries[i][1] == NULL) {
      fprintf(stderr, "dlopen %s: %s\n", argv[i + 1], dlerror());
      return 2;
    }
  }
  for (int i = 0; i < count; ++i) tags[i] = report(libraries[i][0]);
  for (int i = count - 1; i >= 0; --i) {
    dlclose(libraries[i][1]);
    dlclose(libraries[i][0]);
  }
  for (int i = 0; i < count; ++i) printf("closed tag=%d events=%ld\n", tags[i], (long)events_of(tags[i]));
  return 0;
}

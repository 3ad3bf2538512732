/* A C program that opens a library with plain dlopen, as a status monitor
 * opens devdata, and prints what the library finds of its own resources:
 *   string1=<UTF-8> count=N short=<UTF-8> version=A.B.C.D error=E */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "plat/platform.h"

typedef int (*StringFn)(UINT, LPWSTR, int);
typedef DWORD (*VersionFn)(DWORD *, DWORD *);

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  StringFn string_fn;
  VersionFn version_fn;
  void *p = dlsym(library, "ResProbeString");
  memcpy(&string_fn, &p, sizeof p);
  p = dlsym(library, "ResProbeVersion");
  memcpy(&version_fn, &p, sizeof p);
  if (string_fn == NULL || version_fn == NULL) return 4;

  WCHAR text[64], cut[5];
  char utf8[256], cut8[32];
  const int count = string_fn(1, text, 64);
  string_fn(16, cut, 5);
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
  WideCharToMultiByte(CP_UTF8, 0, cut, -1, cut8, sizeof cut8, NULL, NULL);
  DWORD ms = 0, ls = 0;
  const DWORD error = version_fn(&ms, &ls);
  printf("string1=%s count=%d short=%s version=%u.%u.%u.%u error=%u\n", utf8, count, cut8, (unsigned)(ms >> 16),
         (unsigned)(ms & 0xFFFF), (unsigned)(ls >> 16), (unsigned)(ls & 0xFFFF), (unsigned)error);
  dlclose(library);
  return 0;
}

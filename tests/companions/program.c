/* A program for the layer's CreateProcessW: appends one line to
 * $MELVPLAT_ROOT/programs.log, "<its name>|<its current folder>", the name
 * as it was started (its platform path) and the folder as a platform path
 * when it lies below the root's drives, else as the host spells it. Its
 * first argument, when given, is its exit status. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv) {
  const char *root = getenv("MELVPLAT_ROOT");
  char folder[4096];
  if (root == NULL || getcwd(folder, sizeof folder) == NULL) return 90;

  char drives[4096];
  snprintf(drives, sizeof drives, "%s/drives/", root);
  char shown[4096];
  const size_t prefix = strlen(drives);
  if (strncmp(folder, drives, prefix) == 0 && folder[prefix] != '\0') {
    /* drives/c/a/b -> C:\a\b */
    const char *rest = folder + prefix + 1;
    int n = snprintf(shown, sizeof shown, "%c:%s", folder[prefix] - 'a' + 'A', *rest == '\0' ? "\\" : "");
    for (; *rest != '\0' && n < (int)sizeof shown - 1; ++rest) shown[n++] = *rest == '/' ? '\\' : *rest;
    shown[n] = '\0';
  } else {
    snprintf(shown, sizeof shown, "%s", folder);
  }

  char log_path[4096];
  snprintf(log_path, sizeof log_path, "%s/programs.log", root);
  FILE *log = fopen(log_path, "a");
  if (log == NULL) return 91;
  fprintf(log, "%s|%s\n", argv[0], shown);
  fclose(log);
  return argc > 1 ? atoi(argv[1]) : 0;
}

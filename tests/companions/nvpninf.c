/* Stand-in for the print-notification library "NVPNInf.dll" (system folder).
 * Both entries answer 0 for success and write a flags word: bit 0 job
 * complete, bit 1 job error. The flags come from named faults
 * "nvpninf.capability" and "nvpninf.value" when set, else both bits. In
 * failing mode both answer 1 and leave the flags alone. */
#include "standin.h"

PLATAPI DWORD NVGetPrintNotificationCapability(const char *printer_name, DWORD *flags) {
  if (standin_failing() || printer_name == NULL || flags == NULL) return 1;
  *flags = standin_answer("nvpninf.capability", 3);
  return 0;
}

PLATAPI DWORD NVGetPrintNotificationValue(DWORD *flags) {
  if (standin_failing() || flags == NULL) return 1;
  *flags = standin_answer("nvpninf.value", 3);
  return 0;
}

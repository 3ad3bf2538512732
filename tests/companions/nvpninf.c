/* Stand-in for the print-notification library "NVPNInf.dll" (system folder).
 * Both entries answer 0 for success and write a flags word: bit 0 job
 * complete, bit 1 job error. The flags come from named faults
 * STANDIN_FAULT_NVPNINF_CAPABILITY and STANDIN_FAULT_NVPNINF_VALUE when set,
 * else both bits. In
 * failing mode both answer 1 and leave the flags alone. */
#include "standin.h"

PLATAPI DWORD NVGetPrintNotificationCapability(const char *printer_name, DWORD *flags) {
  if (standin_failing() || printer_name == NULL || flags == NULL) return 1;
  *flags = standin_answer(STANDIN_FAULT_NVPNINF_CAPABILITY, 3);
  return 0;
}

PLATAPI DWORD NVGetPrintNotificationValue(DWORD *flags) {
  if (standin_failing() || flags == NULL) return 1;
  *flags = standin_answer(STANDIN_FAULT_NVPNINF_VALUE, 3);
  return 0;
}

/* Stand-in for the terminal-server test library "nrvtsehl.dll" (driver
 * folder): its one entry answers 1 for a terminal-server session, or the
 * value of named fault "nrvtsehl.answer" when set; 0 in failing mode. */
#include "standin.h"

PLATAPI DWORD _IsTSE_WMICOM_MELV_Printer_Driver(void) {
  if (standin_failing()) return 0;
  return standin_answer("nrvtsehl.answer", 1);
}

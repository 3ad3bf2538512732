// The export frame of melvui's entry points.
#include "ui64/entry/export_frame.hpp"

#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "ui64/setup/csr_cleanup.hpp"
#include "ui64/setup/setup_check.hpp"

// Assigning a default frame first clears the flags, pointers and set-up answer from any earlier
// use, so only this printer's state is carried forward.
void UiFrameBegin(UiPrinterFrame &frame, HANDLE printer) {
  frame = UiPrinterFrame{};
  frame.printer = printer;
  frame.nameUnreadable = UisIsNotPublishedPrinter(printer);
}

bool UiFrameFetchInfo(UiPrinterFrame &frame) {
  // Any records held from an earlier fetch are released before the new ones replace them, so a
  // repeated fetch does not keep two copies.
  CfgFree(frame.printerInfo);
  CfgFree(frame.driverInfo);
  frame.printerInfo = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(frame.printer, 2));
  frame.driverInfo = static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(frame.printer, 3));
  // Without PRINTER_INFO_2 the driver record is dropped too, so the frame holds no records and its
  // CSR flag keeps its earlier value.
  if (!frame.printerInfo) {
    CfgFree(frame.driverInfo);
    frame.driverInfo = nullptr;
    return false;
  }
  // The "\\CSR|" test reads the printer record, so it can only run once the fetch has succeeded.
  UiFrameRetestCsr(frame);
  return true;
}

void UiFrameRetestCsr(UiPrinterFrame &frame) {
  frame.csrName = frame.printerInfo ? UisIsCsrPrinterName(frame.printer, frame.printerInfo) : 0;
}

int UiFrameSetupCheck(const UiPrinterFrame &frame) {
  return UisEnsureSetupDone(frame.printer, kSetupAllowConnectionSetup, frame.printerInfo, frame.driverInfo);
}

int UiFrameSetupCheckAgain(const UiPrinterFrame &frame, bool touched) {
  // With touched false and an earlier answer of 1, this returns 1 without a new check; touched
  // true, or any other earlier answer, runs UisEnsureSetupDone again.
  if (!touched && frame.setupAnswer == 1) return 1;
  return UiFrameSetupCheck(frame);
}

void UiFrameEnd(UiPrinterFrame &frame) {
  if (!frame.printer) return;
  // Never both: an unpublished printer's clean-up covers the other.
  if (frame.nameUnreadable)
    UisRunCleanupType4(frame.printer, frame.printerInfo);
  else if (frame.csrName)
    UisRunCleanupType5(frame.printer, frame.printerInfo);
  // The records are freed only after the clean-up, because both clean-up calls read printerInfo.
  CfgFree(frame.printerInfo);
  CfgFree(frame.driverInfo);
  frame = UiPrinterFrame{};
}

LONG UiRunInPrinterFrame(HANDLE printer, UiFrameBody body, void *data, LONG noInfo, bool requireSetup,
                         LONG setupFailed) {
  UiPrinterFrame frame;
  UiFrameBegin(frame, printer);
  // This return comes before the scope exists, so a failed fetch runs no clean-up.
  if (!UiFrameFetchInfo(frame)) return noInfo;
  // From here on, every return, including setupFailed and the body's own answer, runs UiFrameEnd
  // through the scope's destructor.
  UiFrameScope scope(frame);
  // The answer is kept in the frame so the body can reuse it through UiFrameSetupCheckAgain.
  frame.setupAnswer = UiFrameSetupCheck(frame);
  if (requireSetup && frame.setupAnswer != 1) return setupFailed;
  return body(frame, data);
}

// The frame every export of melvui that works on an open printer handle
// runs around its body: before it, whether the printer's directory-service
// name can be read, the printer's PRINTER_INFO_2 and DRIVER_INFO_3, whether
// its name is a client-side-rendering name ("\\CSR|") and the set-up check;
// after it, on every exit once the information was fetched, clean-up type 4
// (name unreadable) or else type 5 (a "\\CSR|" name), and the records freed.
#pragma once

#include <cstdint>

#include "plat/spooler.h"

struct UiPrinterFrame {
  HANDLE printer = nullptr;
  int nameUnreadable = 0;  // the directory-service name cannot be read
  int csrName = 0;         // the name begins with "\\CSR|"
  PRINTER_INFO_2W *printerInfo = nullptr;  // owned
  DRIVER_INFO_3W *driverInfo = nullptr;    // owned
  int setupAnswer = 0;                     // step 4's answer, once UiRunInPrinterFrame ran it
};

// Step 1: the name-unreadable flag.
void UiFrameBegin(UiPrinterFrame &frame, HANDLE printer);
// Steps 2 and 3 → false when PRINTER_INFO_2 cannot be fetched (nothing to
// clean up then).
bool UiFrameFetchInfo(UiPrinterFrame &frame);
// The "\\CSR|" test again (a later call of a sheet fetches PRINTER_INFO_2
// anew for its clean-up).
void UiFrameRetestCsr(UiPrinterFrame &frame);
// Step 4: UisEnsureSetupDone with the printer, 1 and both records → its
// answer (1 ready).
int UiFrameSetupCheck(const UiPrinterFrame &frame);
// The set-up check again after the body's own steps. The frame's answer 1
// stands while those steps left the printer's stored state alone
// (`touched` false): the check would find nothing to do. Otherwise, or
// when the frame's check did not answer 1, it runs anew.
int UiFrameSetupCheckAgain(const UiPrinterFrame &frame, bool touched);
// Step 6: the clean-up by the flags, then both records freed. Runs once;
// later calls do nothing.
void UiFrameEnd(UiPrinterFrame &frame);

// Closes the frame when it goes out of scope, so every exit cleans up.
class UiFrameScope {
 public:
  explicit UiFrameScope(UiPrinterFrame &frame) : frame_(frame) {}
  ~UiFrameScope() { UiFrameEnd(frame_); }
  UiFrameScope(const UiFrameScope &) = delete;
  UiFrameScope &operator=(const UiFrameScope &) = delete;

 private:
  UiPrinterFrame &frame_;
};

// Body of an export run in the frame → the export's answer.
using UiFrameBody = LONG (*)(UiPrinterFrame &frame, void *data);

// The whole frame around a body, the one function every export with a
// printer handle reuses: steps 1-4, the body, the clean-up. `noInfo` is the
// answer when PRINTER_INFO_2 cannot be fetched; with `requireSetup` a
// set-up check other than 1 answers `setupFailed` without running the body.
LONG UiRunInPrinterFrame(HANDLE printer, UiFrameBody body, void *data, LONG noInfo, bool requireSetup,
                         LONG setupFailed);

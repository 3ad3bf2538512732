// The document events melvui handles.
#include "ui64/document/document_event.hpp"

#include <cstdint>

#include "core/system_services.hpp"
#include "ui64/document/job_texts.hpp"
#include "ui64/document/printer_ini_flags.hpp"
#include "ui64/entry/export_frame.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/devices/ui_job_control.hpp"

namespace {

// The build asks the job-control companion at a document's start (the
// authentication build); ours is that build.
constexpr uint32_t kBuildFlagJobControlProbe = 0x2;
constexpr bool kExtendedBuild = true;

// A printer that authenticates its jobs, that no program drives through
// the API and whose print method is not 5 or 7 has the companion probed.
bool WantsJobControlProbe(HANDLE printer) {
  if (!(kBuildFlagsWord & kBuildFlagJobControlProbe) || !kExtendedBuild) return false;
  if (UiIniPrintTypeIs5Or7(printer) == 1 || UiReadApiUseFlag(printer) != 0) return false;
  uint32_t mode = 0;
  return UisReadAuthenticationMode(printer, &mode) && mode != 0;
}

LONG FrameOnly(UiPrinterFrame &, void *) { return DOCUMENTEVENT_SUCCESS; }

LONG StartDocument(UiPrinterFrame &frame, void *data) {
  UiSendJobStringsEscape(frame.printer, static_cast<HDC>(data));
  if (WantsJobControlProbe(frame.printer)) UisProbeJobControlValue9(frame.printer);
  return DOCUMENTEVENT_SUCCESS;
}

// The frame around a body whose set-up answer is not looked at; a printer
// whose record cannot be read still answers success.
int RunHandled(HANDLE printer, UiFrameBody body, void *data) {
  UiRunInPrinterFrame(printer, body, data, DOCUMENTEVENT_SUCCESS, false, DOCUMENTEVENT_SUCCESS);
  return DOCUMENTEVENT_SUCCESS;
}

}  // namespace

int UiDocumentEvent(HANDLE printer, HDC dc, int escape, ULONG, PVOID, ULONG, PVOID) {
  switch (static_cast<uint32_t>(escape) & 0xffffu) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_STARTPAGE:
      return RunHandled(printer, FrameOnly, nullptr);
    case DOCUMENTEVENT_STARTDOC:
      return RunHandled(printer, StartDocument, dc);
    case DOCUMENTEVENT_STARTDOCPOST:
      return DOCUMENTEVENT_SUCCESS;
    default:
      return DOCUMENTEVENT_UNSUPPORTED;
  }
}

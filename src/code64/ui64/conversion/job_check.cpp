// DevQueryPrintEx: whether a queued job can print on the printer. The job's
// device mode is merged into a context of the printer; no job is refused
// by its paper, since no text for such a refusal is settled: the check
// fails only when it cannot look at the job at all.
#include "ui64/context/ui_context.hpp"
#include "ui64/conversion/conversion.hpp"
#include "ui64/entry/export_frame.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"

namespace {

LONG CheckJob(UiPrinterFrame &frame, void *data) {
  const auto *info = static_cast<const DEVQUERYPRINT_INFO *>(data);
  SettingsContext *context =
      UiKeepIfUsable(UiOpenContextWithInfo(frame.printer, kUiModeSheet, frame.printerInfo, frame.driverInfo));
  if (!context) return FALSE;
  const int merged =
      UisMergeIncomingDevmode(context, reinterpret_cast<const uint8_t *>(info->pDevMode), kMergeFromJobCheck);
  UiReleaseContext(context);
  return merged ? TRUE : FALSE;
}

}  // namespace

BOOL UiDevQueryPrintEx(DEVQUERYPRINT_INFO *info) {
  if (!info) return FALSE;
  if (!info->pDevMode) return TRUE;
  // A printer not yet set up lets the job through unseen.
  return UiRunInPrinterFrame(info->hPrinter, CheckJob, info, FALSE, true, TRUE) ? TRUE : FALSE;
}

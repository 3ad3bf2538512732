// melvui's extra step when a context opens with kind 0: the batch install
// marks the printer with "DrvInstSet" = 1 in the batch-install ini of the
// system folder when applied values must still reach the job-control
// library; the next ordinary open hands them over and clears the mark.
#include "context/context_cache.hpp"
#include "core/ini_files.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/alternate_keys.hpp"
#include "core/persistence/job_control.hpp"
#include "core/printer_strings.hpp"

namespace {

constexpr const char16_t *kBatchInstallIni = u"MELV.ini";
constexpr const char16_t *kDrvInstSet = u"DrvInstSet";
constexpr uint32_t kBatchJobCodes = 14494;
constexpr uint32_t kUserCodeJobCode = 1;

}  // namespace

void CfgRunUiOpenStep(SettingsContext *context) {
  if (!context || !context->work || !context->work->context.printerName[0]) return;
  char16_t ini[kPathChars];
  if (!CfgBuildSystemPath(ini, kPathChars, kBatchInstallIni)[0]) return;
  const char16_t *section = context->work->context.printerName;
  if (CfgIniReadInt(section, kDrvInstSet, 0, ini) == 0) return;
  PerWriteJobItemsToAlternateKeys(context, kBatchJobCodes);
  PerWriteJobControlItems(context, kBatchJobCodes);
  if (PerWriteUserCodeToAlternateKey(context)) PerWriteJobControlItems(context, kUserCodeJobCode);
  CfgIniWriteString(section, kDrvInstSet, u"0", ini);
}

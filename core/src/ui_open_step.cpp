// melvui's extra step when a context opens with kind 0: the batch install
// marks the printer with "DrvInstSet" = 1 in the batch-install ini of the
// system folder when applied values must still reach the job-control
// library; the next ordinary open hands them over and clears the mark.
#include "context_cache.hpp"
#include "core/pending.hpp"
#include "core/printer_strings.hpp"
#include "plat/profile.h"
#include "plat/version.h"

namespace {

constexpr const char16_t *kBatchInstallIni = u"\\MELV.ini";
constexpr const char16_t *kDrvInstSet = u"DrvInstSet";
constexpr uint32_t kBatchJobCodes = 14494;
constexpr uint32_t kUserCodeJobCode = 1;

// "<system folder>\MELV.ini"; false when it does not fit.
bool BatchInstallIniPath(char16_t (&path)[kPathChars]) {
  const UINT n = GetSystemDirectoryW(path, kPathChars);
  size_t i = 0;
  while (kBatchInstallIni[i]) ++i;
  if (n == 0 || n + i >= static_cast<size_t>(kPathChars)) return false;
  for (size_t k = 0; k <= i; ++k) path[n + k] = kBatchInstallIni[k];
  return true;
}

// Ini sections are the printer name with '[' and ']' turned into ','.
void SectionOf(const char16_t *name, char16_t (&section)[kPrinterNameChars]) {
  size_t n = 0;
  for (; name[n] && n + 1 < kPrinterNameChars; ++n) section[n] = name[n] == u'[' || name[n] == u']' ? u',' : name[n];
  section[n] = 0;
}

}  // namespace

void CfgRunUiOpenStep(SettingsContext *context) {
  if (!context || !context->work || !context->work->context.printerName[0]) return;
  char16_t ini[kPathChars];
  if (!BatchInstallIniPath(ini)) return;
  char16_t section[kPrinterNameChars];
  SectionOf(context->work->context.printerName, section);
  if (GetPrivateProfileIntW(section, kDrvInstSet, 0, ini) == 0) return;
  PerWriteJobItemsToAlternateKeys(context, kBatchJobCodes);
  PerWriteJobControlItems(context, kBatchJobCodes);
  if (PerWriteUserCodeToAlternateKey(context)) PerWriteJobControlItems(context, kUserCodeJobCode);
  WritePrivateProfileStringW(section, kDrvInstSet, u"0", ini);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini);
}

// Settings-file import and export: the section named after the driver, the
// lists a plain export loads into the settings for the file, the repairs a
// plain import makes afterwards, and the rollback of an import that fails
// midway.
#include <cstring>
#include <iterator>

#include "core/description/availability.hpp"
#include "core/description/node_queries.hpp"
#include "core/devmode_fields.hpp"
#include "core/devmode_merge.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/custom_media.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/public_defaults.hpp"
#include "core/settings_file_checks.hpp"
#include "core/settings_queries.hpp"
#include "core/settings_snapshot.hpp"
#include "core/system_services.hpp"
#include "core/user_lists.hpp"
#include "core/work/merge_state.hpp"
#include "plat/devmode.h"
#include "plat/text.h"
#include "persistence_items.hpp"
#include "settings_transfer_detail.hpp"

namespace item = melv::item;
using melv::persistence::kSpecialCount;
using melv::persistence::kSpecialFirst;

namespace {

constexpr uint32_t kIcmFields = DM_ICMMETHOD | DM_ICMINTENT;
constexpr uint16_t kMediaItems[] = {item::dmMediaType,          item::kdmMediaType,         item::kdmCoverMediaType,
                                    item::kdmBackCoverMediaType, item::kdmMPInputMediaType, item::kdmChapterMediaType,
                                    item::kdmReverseCoverMediaType};
// The media type values of the printer-defined custom media.
constexpr uint32_t kCustomMediaFirst = 1025;
constexpr uint32_t kCustomMediaLast = 1040;
constexpr int kNstChars = 16;

bool IsPlain(uint32_t flags, uint32_t direction) { return (flags & ~kFileUnfiltered) == direction; }

// The name the context holds as its printer section, put back when the
// transfer ends.
class PrinterSection {
 public:
  explicit PrinterSection(SettingsContext *context) : context_(context) {
    CfgGetPrinterName(context);
    lstrcpynW(own_, Name(), kPrinterNameChars);
  }
  ~PrinterSection() { Restore(); }
  PrinterSection(const PrinterSection &) = delete;
  PrinterSection &operator=(const PrinterSection &) = delete;

  void Use(const char16_t *name) { lstrcpynW(Name(), name, kPrinterNameChars); }
  void Restore() { lstrcpynW(Name(), own_, kPrinterNameChars); }
  const char16_t *Own() const { return own_; }

 private:
  char16_t *Name() { return context_->work->context.printerName; }
  SettingsContext *context_;
  char16_t own_[kPrinterNameChars] = {};
};

// 1 when the file holds "NstVersion" in the section named after the driver.
bool HasDriverSection(SettingsContext *context, const char16_t *path) {
  const char16_t *driver = CfgGetDriverName(context);
  if (!driver || !driver[0] || !path || !path[0] || path[1] != u':') return false;
  char16_t version[kNstChars] = {};
  CfgIniReadString(driver, u"NstVersion", u"*", version, kNstChars, path);
  return lstrcmpW(version, u"*") != 0;
}

// The lists a user size, a stamp or a user quality of the settings names,
// saved and put into place after a plain import.
void RepairLists(SettingsContext *context) {
  const auto outPaper = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmOutPaperSize));
  if (CfgIsFreeSizePaper(outPaper)) {
    const int n = CfgPaperToFreeSizeSlot(outPaper, context);
    CfgSaveFreeSizeEntry(context, n);
    CfgItemsToFreeSizeSlot(context, n);
  }
  const auto paper = static_cast<uint32_t>(CfgGetItemValue(context, item::dmPaperSize));
  if (CfgIsFreeSizePaper(paper)) {
    const int n = CfgPaperToFreeSizeSlot(paper, context);
    CfgSrcItemsToFreeSizeSlot(context, n);
    CfgFreeSizeSlotToItems(context, n);
    CfgSaveFreeSizeEntry(context, n);
  }
  int32_t stamp = RulGetSelectedWatermark(context);
  if (stamp >= 0) {
    const int count = CfgGetStampCount(context);
    if (stamp >= count) {
      stamp = count;
      CfgSetItemValue(context, item::kdmWmID, static_cast<uint64_t>(stamp));
    }
    CfgSaveStamp(context, stamp);
  }
}

void RepairDevmodeFields(SettingsContext *context, uint64_t osKind) {
  uint64_t fields = CfgGetItemValue(context, item::dmFields);
  if (osKind == 0 || osKind == 1) {
    CfgSetItemValue(context, item::dmICMMethod, 1);
    CfgSetItemValue(context, item::dmICMIntent, 1);
    fields &= ~uint64_t{kIcmFields};
    CfgSetItemValue(context, item::kdmColorMatching, 0);
    CfgSetItemValue(context, item::kdmICMType, RulGetNodeCurrentValue(item::kdmICMType, context));
    CfgSetItemValue(context, item::kdmICMIntent, RulGetNodeCurrentValue(item::kdmICMIntent, context));
  }
  if (osKind != 0 && osKind != 3) {
    fields &= ~uint64_t{DM_MEDIATYPE};
  } else {
    fields |= DM_MEDIATYPE;
  }
  CfgSetItemValue(context, item::dmFields, fields);
  CfgSetItemValue(context, item::kdmOSKind, osKind);
}

// The repairs of a plain import whose transfer ran (keys it did not take
// left their items as they were).
void RepairAfterImport(SettingsContext *context, const uint64_t (&specials)[kSpecialCount], uint64_t osKind) {
  for (int i = 0; i < kSpecialCount; ++i) {
    CfgSetItemValue(context, static_cast<uint16_t>(kSpecialFirst + i), specials[i]);
  }
  RepairLists(context);
  RepairDevmodeFields(context, osKind);
  const int32_t quality = RulGetSelectedUserMacro(context);
  if (quality >= 0) CfgSaveQualityEntry(context, quality);
  CfgSetItemValue(context, item::kdmPresetNo, 255);  // no preset
  const bool uiModeChange = CfgGetItemValue(context, item::kdmUIModeChange) == 1;
  if (uiModeChange) CfgSetItemValue(context, item::kdmUIModeChange, 0);
  CfgInitLocaleDefaults(context);
  const bool adjust = CfgGetItemValue(context, item::kdmAdjustMode) == 1;
  if (adjust) CfgSetItemValue(context, item::kdmAdjustMode, 0);
  CfgMergeIncomingDevmode(context, nullptr, kMergeFromImport);
  if (adjust) CfgSetItemValue(context, item::kdmAdjustMode, 1);
  CfgBroadcastEvent11(context);
  if (uiModeChange) CfgSetItemValue(context, item::kdmUIModeChange, 1);
}

// A custom medium has no meaning in another printer: while the feature is
// on, the media items holding one are exported as the standard medium 1.
class StandardMediaForExport {
 public:
  StandardMediaForExport(SettingsContext *context, uint32_t flags) : context_(context) {
    if (!PerIsCustomMediaOn(context) || CfgGetItemValue(context, item::kdmHidden2Func21) != 0) return;
    if (flags != 0 && !(flags & kFileLanguageExport)) return;
    for (size_t i = 0; i < std::size(kMediaItems); ++i) {
      saved_[i] = CfgGetItemValue(context, kMediaItems[i]);
      if (saved_[i] >= kCustomMediaFirst && saved_[i] <= kCustomMediaLast) {
        changed_[i] = true;
        CfgSetItemValue(context, kMediaItems[i], 1);
      }
    }
  }
  ~StandardMediaForExport() {
    for (size_t i = 0; i < std::size(kMediaItems); ++i) {
      if (changed_[i]) CfgSetItemValue(context_, kMediaItems[i], saved_[i]);
    }
  }
  StandardMediaForExport(const StandardMediaForExport &) = delete;
  StandardMediaForExport &operator=(const StandardMediaForExport &) = delete;

 private:
  SettingsContext *context_;
  uint64_t saved_[std::size(kMediaItems)] = {};
  bool changed_[std::size(kMediaItems)] = {};
};

// What the settings name beside the items, loaded so the file holds it: the
// user sizes, the selected stamp, the user quality (under the printer's own
// section) and the chapter data.
void LoadNamedLists(SettingsContext *context, PrinterSection &section) {
  const auto paper = static_cast<uint32_t>(CfgGetItemValue(context, item::dmPaperSize));
  if (CfgIsFreeSizePaper(paper)) CfgLoadSrcFreeSizeEntry(context, CfgPaperToFreeSizeSlot(paper, context));
  const auto outPaper = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmOutPaperSize));
  if (CfgIsFreeSizePaper(outPaper)) CfgLoadFreeSizeEntry(context, CfgPaperToFreeSizeSlot(outPaper, context));
  const int32_t stamp = RulGetSelectedWatermark(context);
  if (stamp >= 0) CfgLoadStamp(context, stamp);
  const int32_t quality = RulGetSelectedUserMacro(context);
  if (quality >= 0) {
    char16_t transferName[kPrinterNameChars];
    lstrcpynW(transferName, context->work->context.printerName, kPrinterNameChars);
    section.Restore();
    CfgApplyQualityEntry(context, quality);
    section.Use(transferName);
  }
  CfgEnsureChapterData(context);
  CfgRecomputeDerivedSettings(context->buffer, context, 0);
}

// The section, then the device items; both must succeed. An exact export
// writes them in the one section write, so the file holds the old section
// or the new one whole.
int ExportSections(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context) {
  bool failed = false;
  if (flags == kFileExport) return melv::persistence::TransferSections(printer, path, flags, context, &failed, true);
  const int sections = melv::persistence::TransferSections(printer, path, flags, context, &failed);
  const int devices = PerTransferDeviceItems(path, flags, context);
  return sections && devices ? 1 : 0;
}

}  // namespace

int PerImportSettings(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context) {
  if (!context || !context->work || !context->buffer) return 0;
  flags |= kFileImport;
  const bool plain = IsPlain(flags, kFileImport);
  CfgLockTseMutex(context);
  PrinterSection section(context);
  if ((plain || (flags & kFileDriverName)) && HasDriverSection(context, path)) {
    section.Use(CfgGetDriverName(context));
  }
  uint64_t specials[kSpecialCount] = {};
  for (int i = 0; i < kSpecialCount; ++i) {
    specials[i] = CfgGetItemValue(context, static_cast<uint16_t>(kSpecialFirst + i));
  }
  const uint64_t osKind = CfgGetItemValue(context, item::kdmOSKind);
  SettingsSnapshot snapshot;
  int result = 0;
  bool transferred = false;
  if (CfgTakeSettingsSnapshot(context, &snapshot)) {
    bool failed = false;
    result = melv::persistence::TransferSections(printer, path, flags, context, &failed);
    uint32_t status = CfgGetTransferStatus(context);
    if (!failed && status == kTransferStatusDone) {
      bool storeFailed = false;
      if (!melv::persistence::TransferDeviceItems(path, flags, context, &storeFailed)) result = 0;
      failed = storeFailed;
    }
    if (failed) {
      CfgRestoreSettingsSnapshot(context, &snapshot);
      CfgSetTransferStatus(context, status);
      result = 0;
    }
    transferred = !failed && status == kTransferStatusDone;
    if (status == kTransferStatusHeaderRefused && (flags & kFileQualitySet)) {
      // A quality file of another version is put back from its copy.
      char16_t copy[kPathBufferChars] = {};
      if (CfgBuildNsqPath(copy, path, kPathBufferChars, context)) {
        CfgCopySettingsFile(path, copy, kFileQualitySet, context);
      }
      CfgSetTransferStatus(context, status);
      result = 1;
    }
  }
  CfgFreeSettingsSnapshot(&snapshot);
  // The driver's section served the transfer; the repairs work on the
  // printer's own lists.
  section.Restore();
  if (plain && transferred) {
    const uint32_t status = CfgGetTransferStatus(context);
    RepairAfterImport(context, specials, osKind);
    CfgSetTransferStatus(context, status);
  }
  CfgUnlockTseMutex(context);
  return result;
}

int PerExportSettings(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context) {
  if (!context || !context->work || !context->buffer) return 0;
  StandardMediaForExport media(context, flags);
  flags |= kFileExport;
  PrinterSection section(context);
  if (flags & kFileLanguageExport) {
    section.Use(CfgGetLanguageSection(context));
    flags &= ~kFileLanguageExport;
  } else if (IsPlain(flags, kFileExport)) {
    section.Use(CfgGetDriverName(context));
  }
  CfgLockTseMutex(context);
  int result = 0;
  if (flags & ~(kFileUnfiltered | kFilePresetSet | kFileExport)) {
    result = ExportSections(printer, path, flags, context);
  } else {
    SettingsSnapshot snapshot;
    if (CfgTakeSettingsSnapshot(context, &snapshot)) {
      LoadNamedLists(context, section);
      result = ExportSections(printer, path, flags, context);
      CfgRestoreSettingsSnapshot(context, &snapshot);
    }
    CfgFreeSettingsSnapshot(&snapshot);
  }
  CfgUnlockTseMutex(context);
  return result;
}

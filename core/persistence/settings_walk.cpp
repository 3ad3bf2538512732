// The item walk of a settings-file transfer: which descriptors the flags
// let through, in table order, and the fixed exclusions of every transfer.
#include <initializer_list>

#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/settings_files.hpp"
#include "persistence_items.hpp"
#include "settings_transfer_detail.hpp"

namespace melv::persistence {

namespace {

// Descriptors 696-913 (items 697-914: the private-part names, the
// environment bytes and the computed items) are never transferred.
constexpr int kSkippedFirst = 696;
constexpr int kSkippedLast = 913;
// Without the device data a transfer walks items 1-1249.
constexpr int kPlainWalkLength = item::wdmWorkFunc31;
constexpr uint16_t kStampItemsFirst = item::wdmWmLinePitch;
constexpr uint16_t kStampItemsLast = item::wdmWmSecretPattern;
constexpr int kSizeItemCount = 5;
constexpr uint8_t kNoPreset = 255;
constexpr uint32_t kCustomMediaFeature = 12;

bool InRange(uint16_t id, uint16_t first, uint16_t last) { return id >= first && id <= last; }
bool InPresetSet(const ItemDescriptor &d) { return (d.state & kStatePresetMask) != 0; }
bool InQualitySet(const ItemDescriptor &d) { return (d.state & kStateQualityMask) != 0; }
bool InStampSet(const ItemDescriptor &d) { return (d.state & kStateStampMask) != 0; }

bool IsOneOf(uint16_t id, std::initializer_list<uint16_t> ids) {
  for (uint16_t candidate : ids) {
    if (candidate == id) return true;
  }
  return false;
}

// The passwords, file names and disk space of a job, which an exact export
// never writes.
bool ExactExportLeavesOut(uint16_t id) {
  return IsOneOf(id, {item::kdmJOBPassword, item::kdmStoredPassword, item::kdmPausePrintFileName,
                      item::kdmSavePrintFileName, item::kdmSavePrintPassword, item::kdmDiskSpace,
                      item::kdmPrintAndSavePassword, item::kdmPrintAndSaveFileName});
}

// What an exact import may read: no header fields of the device mode
// (items 1-5), no private or computed items (697-914), no driver version,
// post-tray names or custom media (1250-1543), no device items, no password
// or file name of a job, no support bit of the job notices.
bool IsImportable(uint16_t id) {
  if (id <= item::dmDriverExtra || InRange(id, item::kdmIniFileName, 914) ||
      InRange(id, item::wdmDriverVersion, kCustomMediaLast) || id >= kDeviceItemsFirst) {
    return false;
  }
  return id == item::kdmDiskSpace ||
         !(ExactExportLeavesOut(id) ||
           IsOneOf(id, {item::kdmSupportFunc2SelectJobComplete, item::kdmSupportFunc2SelectJobErr}));
}

// Keys that the export of an import's own kind never writes (the stamp's
// items but in a stamp set, the secrets, an exact export's job passwords,
// file names and disk space): a file lacking them is no worse for it. An
// import still takes them from a file that has them.
bool OwnExportLacks(const SettingsTransfer &t, uint16_t id) {
  if (!(t.flags & kFileStampSet) && InRange(id, kStampItemsFirst, kStampItemsLast)) return true;
  return IsPasswordItem(id) || ExactExportLeavesOut(id);
}

bool IsCustomMediaItem(SettingsContext *context, uint16_t id) {
  return InRange(id, kCustomMediaFirst, kCustomMediaLast) && CfgHasModelFlag(context, 1) &&
         CfgIsBuildFeatureOn(kCustomMediaFeature);
}

// Event 6 to the modules: {descriptor, answer}; an answer of 1 keeps the
// item out.
bool ModuleKeepsOut(SettingsContext *context, ItemDescriptor &row) {
  uint64_t record[2] = {reinterpret_cast<uintptr_t>(&row), 0};
  CfgBroadcastModuleEvent(context, kEventTransferItem, record);
  return record[1] == 1;
}

// The filters that come before the custom-size entries take the place of
// items 1-5.
bool PassesSetFilters(SettingsTransfer &t, ItemDescriptor &row) {
  const uint32_t f = t.flags;
  if ((f & kFilePresetSet) && (t.import || (f & kFileDriverName)) && !InPresetSet(row)) return false;
  if ((f & kFilePresetSet) && (f & kFileLanguageSection) && !InPresetSet(row)) return false;
  if ((f & kFileQualitySet) && !InQualitySet(row)) return false;
  if (f & kFileStampSet) {
    // melvui's stamp transfers keep to the stamp set as it stands.
    if (!t.uiBuild && InRange(row.id, kStampItemsFirst, kStampItemsLast)) {
      row.state = static_cast<uint16_t>((row.state & ~kStateStampMask) | 0x40);
    }
    if (!InStampSet(row)) return false;
  } else if (!t.import && InRange(row.id, kStampItemsFirst, kStampItemsLast)) {
    return false;
  }
  return !((f & kFileNoHeader) && row.id <= item::dmDriverExtra);
}

// Items an import passes over that the export of its kind writes.
bool ImportLeavesOut(const SettingsTransfer &t, uint16_t id) {
  if (t.flags == kFileImport && !IsImportable(id)) return true;
  // The version and size fields of the device mode are the driver's, not
  // settings: a file's value would move every private field of it.
  return InRange(id, item::dmSpecVersion, item::dmDriverExtra);
}

// The filters after the module's say.
bool PassesItemFilters(SettingsTransfer &t, const ItemDescriptor &row) {
  const uint32_t f = t.flags;
  const uint16_t id = row.id;
  if ((f & kFileArea3) && AreaOfWord(row.sizeWord) != 3) return false;
  if ((f & kFileDeviceData) && !PerIsPrinterDataItem(&row) && !IsCustomMediaItem(t.context, id)) return false;
  if ((f & kFileNsdSection) && !InPresetSet(row)) return false;
  if (InRange(id, item::wdmAuthenticationPassword, item::wdmChkAuthenticationNetworkKey)) return false;
  if ((f & kFileNoHeader) && IsOneOf(id, {item::kdmFunc2SelectJobComplete, item::kdmFunc2SelectJobErr,
                                          item::kdmSupportFunc2SelectJobComplete,
                                          item::kdmSupportFunc2SelectJobErr})) {
    return false;
  }
  if (InRange(id, item::wdmLock0Info, item::wdmLock15Info)) return false;
  if (f == kFileExport && ExactExportLeavesOut(id)) return false;
  // No export stores a password in clear text, whatever its flags.
  if (!t.import && IsPasswordItem(id)) return false;
  return true;
}

}  // namespace

bool WalkSettingsItems(SettingsTransfer &t, int &result) {
  ItemDescriptorTable *table = t.context->items;
  int length = table->count;
  if (!(t.flags & kFileDeviceData) && length > kPlainWalkLength) length = kPlainWalkLength;
  // A custom-size transfer walks the five size items in place of items 1-5.
  uint16_t sizeItems = 0;
  if (t.flags & kFileSrcFreeSize) {
    sizeItems = item::wdmSrcFreeSizeName;
  } else if (t.flags & kFileFreeSize) {
    sizeItems = item::wdmFreeSizeName;
  }
  for (int i = 0; i < length; ++i) {
    if (i >= kSkippedFirst && i <= kSkippedLast) continue;
    if (sizeItems && i >= kSizeItemCount) break;
    ItemDescriptor *row = &table->rows[i];
    if (!PassesSetFilters(t, *row)) continue;
    if (sizeItems) {
      row = CfgFindDescriptor(t.context, static_cast<uint16_t>(sizeItems + i));
      if (!row) continue;
    }
    if (ModuleKeepsOut(t.context, *row)) continue;
    if (!PassesItemFilters(t, *row)) continue;
    if (t.import && ImportLeavesOut(t, row->id)) continue;
    // A key not taken leaves its item as it was; the others are still read.
    IniRead read = IniRead::kEmpty;
    if (!TransferItem(t, *row, read)) return false;
    if (read == IniRead::kDamaged || (read == IniRead::kMissing && !OwnExportLacks(t, row->id))) result = 0;
  }
  if (t.import && t.flags == kFileImport) CfgSetItemValue(t.context, item::kdmPresetNo, kNoPreset);
  return true;
}

}  // namespace melv::persistence

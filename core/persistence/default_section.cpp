// The default settings of a printer: the default buffer built from the
// default section, "LockDefaultData" or the model defaults, and the section
// "<printer>.DefaultSection" read and written by the settings-file engine.
#include "core/default_section.hpp"

#include <cstring>

#include "core/description/availability.hpp"
#include "core/devmode_rebuild.hpp"
#include "core/font_items.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/lock_data.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_snapshot.hpp"
#include "core/system_services.hpp"
#include "persistence_items.hpp"
#include "plat/text.h"

namespace {

constexpr const char16_t *kSectionSuffix = u".DefaultSection";
constexpr int kNameChars = 261;
namespace item = melv::item;
constexpr uint16_t kDeviceFirst = melv::persistence::kDeviceItemsFirst;
constexpr uint16_t kDeviceLast = melv::persistence::kDeviceItemsLast;
// The post-tray names through the custom media.
constexpr uint16_t kNamedTraysFirst = melv::persistence::kPostTraysFirst;
constexpr uint16_t kNamedTraysLast = melv::persistence::kCustomMediaLast;
constexpr uint16_t kMachineId = item::kdmMachineID;
constexpr uint8_t kNoPreset = 255;
constexpr uint32_t kRangeRead = kFileImport | kFileNoHeader;
constexpr uint32_t kRangeWrite = kFileExport | kFileNoHeader;

// "<printer>.DefaultSection" → false when it does not fit.
bool DefaultSectionName(SettingsContext *context, char16_t (&name)[kNameChars]) {
  const char16_t *printer = CfgGetPrinterName(context);
  if (!printer) return false;
  const int length = lstrlenW(printer) + lstrlenW(kSectionSuffix);
  if (length >= kNameChars) return false;
  lstrcpynW(name, printer, kNameChars);
  lstrcpynW(name + lstrlenW(name), kSectionSuffix, kNameChars - lstrlenW(name));
  return true;
}

// The engine on the section in place of the printer name, then the two
// item ranges.
void TransferDefaultSection(SettingsContext *context, const char16_t *section, const char16_t *ini, bool save) {
  char16_t *printerName = context->work->context.printerName;
  char16_t *saved = context->work->lists.sectionSave;
  lstrcpynW(saved, printerName, kPrinterNameChars);
  lstrcpynW(printerName, section, kPrinterNameChars);
  PerTransferSettingsSections(context->printer, ini, save ? kFileExport : kFileImport, context);
  lstrcpynW(printerName, saved, kPrinterNameChars);
  char16_t key[kNameChars] = {};
  const uint32_t flags = save ? kRangeWrite : kRangeRead;
  PerTransferItemRange(ini, flags, context, section, key, kDeviceFirst, kDeviceLast);
  PerTransferItemRange(ini, flags, context, section, key, kNamedTraysFirst, kNamedTraysLast);
}

int LoadOrSave(SettingsContext *context, bool save) {
  if (!context || !context->work || !context->buffer) return 0;
  char16_t section[kNameChars];
  if (!DefaultSectionName(context, section)) return 0;
  char16_t ini[kPathBufferChars];
  lstrcpynW(ini, CfgGetPrinterIniPath(context), kPathBufferChars);
  CfgLockTseMutex(context);
  int result = 1;
  if (!save) {
    // Saved when its machine id is there.
    char16_t value[kNameChars] = {};
    const char16_t *key = CfgGetItemFieldName(context, kMachineId);
    if (!key || CfgIniReadString(section, key, u"", value, kNameChars, ini) == 0) result = 0;
  }
  if (result) TransferDefaultSection(context, section, ini, save);
  CfgUnlockTseMutex(context);
  return result;
}

}  // namespace

int CfgLoadDefaultSection(SettingsContext *context) { return LoadOrSave(context, false); }

int CfgSaveDefaultSection(SettingsContext *context) { return LoadOrSave(context, true); }

uint16_t CfgValidateItemRange(SettingsContext *context, uint16_t first, uint16_t last) {
  for (uint32_t id = first; id <= last; ++id) {
    ItemDescriptor *descriptor = CfgFindDescriptor(context, static_cast<uint16_t>(id));
    if (!descriptor) continue;
    RulValidateItemValue(descriptor->id, static_cast<uint32_t>(CfgReadItemValue(context, descriptor)), context);
  }
  return last;
}

int CfgBuildDefaultBuffer(SettingsContext *context) {
  if (!context || !context->work || !context->buffer || !context->work->context.defaultBuffer) return 0;
  uint8_t *defaults = context->work->context.defaultBuffer;
  CfgLockTseMutex(context);
  SettingsSnapshot snapshot;
  if (!CfgTakeSettingsSnapshot(context, &snapshot)) {
    CfgUnlockTseMutex(context);
    return 0;
  }
  if (!CfgLoadDefaultSection(context)) {
    if (PerReadLockDefaultData(context->printer, context)) {
      std::memcpy(context->buffer, defaults, kSettingsBufferSize);
    } else {
      // Neither saved: the model's defaults, not an empty buffer.
      CfgRefreshPrivateState(context);
    }
    CfgValidateItemRange(context, kMachineId, item::kdmFoldingProgramType);
    CfgValidateItemRange(context, kDeviceFirst, kDeviceLast);
    CfgValidateItemRange(context, kNamedTraysFirst, kNamedTraysLast);
    // Default settings name no preset, as every load of the section (an
    // exact import) makes them: so the next build saves the same section.
    CfgSetItemValue(context, item::kdmPresetNo, kNoPreset);
  }
  std::memcpy(defaults, context->buffer, kSettingsBufferSize);
  // The current buffer's font blocks stay its own.
  CfgClearBufferFontItems(defaults);
  PerWriteLockDefaultData(context->printer, context);
  CfgSaveDefaultSection(context);
  CfgRestoreSettingsSnapshot(context, &snapshot);
  CfgFreeSettingsSnapshot(&snapshot);
  CfgUnlockTseMutex(context);
  return 1;
}

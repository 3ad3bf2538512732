// The plug-ins the settings library asks about: the printer's plug-in ids
// in printer data, the toolbar UI component ("TovanUI") and the UI-control
// plug-ins that take over the copy-guard and watermark functions.
#include <cstring>

#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/plugins.hpp"
#include "core/printer_data.hpp"
#include "plat/module.h"
#include "plat/plugins.h"
#include "plat/format.h"
#include "plat/text.h"
#include "plat/uicontrol.h"

namespace item = melv::item;

namespace {

// Characters of a printer-data plug-in id (260 bytes).
constexpr uint32_t kPluginIdChars = 130;
constexpr uint32_t kDirChars = 260;

// The context's driver folder as 8-bit text without its trailing
// backslash → false when there is none or it does not convert.
bool DriverDirAnsi(SettingsContext *context, char *dst) {
  std::memset(dst, 0, kDirChars);
  const char16_t *dir = CfgGetDriverDirectory(context);
  if (!dir || !dir[0]) return false;
  if (WideCharToMultiByte(CP_ACP, 0, dir, -1, dst, kDirChars, nullptr, nullptr) <= 0 || dst[kDirChars - 1]) return false;
  const size_t n = std::strlen(dst);
  if (n && dst[n - 1] == '\\') dst[n - 1] = 0;
  return dst[0] != 0;
}

PluginList *ReadList(SettingsContext *context, const char *interfaceName) {
  char dir[kDirChars];
  return DriverDirAnsi(context, dir) ? PerReadPluginList(interfaceName, dir) : nullptr;
}

// What the UI-control plug-ins took over.
struct TakenOver {
  bool copyGuard = false;
  bool watermark = false;
};

// Asks one capability unless it was taken over already.
void Ask(const UICTRLOPS *ops, HANDLE instance, DWORD capability, bool *taken) {
  if (*taken || !ops->Query) return;
  DWORD value = 0;
  if (ops->Query(instance, capability, &value) && value != 0) *taken = true;
}

// One plug-in library: bound, opened on the printer, asked, closed, freed.
// A plug-in that cannot be loaded or bound is skipped.
void AskPlugin(SettingsContext *context, const char *installPath, TakenOver &taken) {
  char16_t path[kDirChars] = {};
  if (MultiByteToWideChar(CP_ACP, 0, installPath, -1, path, kDirChars) <= 0) return;
  HMODULE module = LoadLibraryW(path);
  if (!module) return;
  auto getInterface = reinterpret_cast<PFN_UICTRLGetInterface>(GetProcAddress(module, "UICTRLGetInterface"));
  auto dispose = reinterpret_cast<PFN_UICTRLDisposeInterface>(GetProcAddress(module, "UICTRLDisposeInterface"));
  PVOID table = nullptr;
  // Non-zero is success here, the opposite of the job-control library.
  if (getInterface && dispose && getInterface(UICTRL_INTERFACE, &table) && table) {
    const auto *ops = static_cast<const UICTRLOPS *>(table);
    HANDLE instance = nullptr;
    const BOOL opened = ops->Open ? ops->Open(context->printer, &instance) : FALSE;
    if (opened && instance) {
      Ask(ops, instance, UICTRL_CAP_COPY_GUARD, &taken.copyGuard);
      Ask(ops, instance, UICTRL_CAP_WATERMARK, &taken.watermark);
    }
    if (opened && ops->Close) ops->Close(instance);
    dispose(table);
  }
  FreeLibrary(module);
}

bool SameWideAnsi(const char16_t *wide, const char *ansi) {
  char text[kDirChars];
  std::memset(text, 0, sizeof text);
  return WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr) > 0 &&
         std::strcmp(text, ansi) == 0;
}

}  // namespace

int PerGetPluginIdCount(HANDLE printer, uint32_t *count) {
  uint32_t value = 0;
  if (!count || !PerGetPrinterData(printer, &value, sizeof value, MELV_PLUGIN_ID_COUNT)) return 0;
  *count = value;
  return 1;
}

int PerGetPluginId(HANDLE printer, uint32_t index, char16_t *buffer) {
  if (!buffer) return 0;
  char16_t name[24];
  wsprintfW(name, MELV_PLUGIN_ID_FORMAT, static_cast<int>(index));
  std::memset(buffer, 0, sizeof(char16_t) * kPluginIdChars);
  if (!PerGetPrinterData(printer, buffer, sizeof(char16_t) * kPluginIdChars, name)) return 0;
  buffer[kPluginIdChars - 1] = 0;
  return 1;
}

int PerHasTovanPlugin(SettingsContext *context) {
  if (!context) return 0;
  uint32_t count = 0;
  if (!PerGetPluginIdCount(context->printer, &count)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    char16_t id[kPluginIdChars];
    if (!PerGetPluginId(context->printer, i, id)) return 0;
    if (SameWideAnsi(id, TOVANUI_PLUGIN_ID)) return 1;
  }
  return 0;
}

int PerFindTovanPluginPath(SettingsContext *context, char16_t *path) {
  if (!context) return 0;
  PluginList *list = ReadList(context, TOVANUI_PLUGINS);
  int found = 0;
  for (uint32_t i = 0; list && i < list->count; ++i) {
    const PluginEntry *entry = list->entries[i];
    if (!entry || !entry->id || lstrcmpiA(entry->id, TOVANUI_PLUGIN_ID) != 0) continue;
    // The first entry with the id decides.
    if (entry->installPath && entry->installPath[0]) {
      found = 1;
      if (path && MultiByteToWideChar(CP_ACP, 0, entry->installPath, -1, path, kPathChars) <= 0) path[0] = 0;
    }
    break;
  }
  PerFreePluginList(list);
  return found;
}

void PerQueryUiControlPlugins(SettingsContext *context) {
  if (!context) return;
  TakenOver taken;
  PluginList *list = ReadList(context, UICTRL_PLUGINS);
  for (uint32_t i = 0; list && i < list->count; ++i) {
    const PluginEntry *entry = list->entries[i];
    if (entry && entry->installPath && entry->installPath[0]) AskPlugin(context, entry->installPath, taken);
  }
  PerFreePluginList(list);
  CfgSetItemValue(context, item::kdmFunc2SelectUICtrlCopyGuard, taken.copyGuard ? 1 : 0);
  if (taken.copyGuard) CfgSetItemValue(context, item::kdmFuncSelectCopyProtect, 0);
  CfgSetItemValue(context, item::kdmFunc2SelectUICtrlWaterMark, taken.watermark ? 1 : 0);
  if (taken.watermark) CfgSetItemValue(context, item::kdmFuncSelectWaterMark, 0);
}

// Pending: the plug-in lists of printer data, of the registry and of the
// driver's plug-in ini, and the UI-control plug-ins. Until they land no
// plug-in is registered: the printer has no status-tool plug-in, no
// UI-control plug-in answers and no output filter is listed.
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/pending.hpp"

int PerHasTovanPlugin(SettingsContext *) { return 0; }

int PerFindTovanPluginPath(SettingsContext *, char16_t *) { return 0; }

void PerQueryUiControlPlugins(SettingsContext *context) {
  CfgSetItemValue(context, melv::item::kdmFunc2SelectUICtrlCopyGuard, 0);
  CfgSetItemValue(context, melv::item::kdmFunc2SelectUICtrlWaterMark, 0);
}

PluginList *PerReadPluginList(const char *, const char *) { return nullptr; }

// Lists are built from the settings library's blocks (CfgAlloc), each text
// and entry a block of its own, so lists built by other code (melvgr's
// filter chain, tests) are freed whole.
void PerFreePluginList(PluginList *list) {
  if (list == nullptr) return;
  for (uint32_t i = 0; i < list->count && list->entries != nullptr; ++i) {
    PluginEntry *entry = list->entries[i];
    if (entry == nullptr) continue;
    CfgFree(entry->id);
    CfgFree(entry->name);
    CfgFree(entry->installPath);
    CfgFree(entry);
  }
  CfgFree(list->entries);
  CfgFree(list);
}

void PerFreeStringList(StringList *list) {
  if (list == nullptr) return;
  for (uint32_t i = 0; i < list->count && list->texts != nullptr; ++i) CfgFree(list->texts[i]);
  CfgFree(list->texts);
  CfgFree(list);
}

// Pending: the plug-in lists of printer data, of the registry and of the
// driver's plug-in ini, and the UI-control plug-ins. Until they land no
// plug-in is registered: the printer has no status-tool plug-in, no
// UI-control plug-in answers and no output filter is listed.
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/pending.hpp"

int PerHasTovanPlugin(SettingsContext *) { return 0; }

int PerFindTovanPluginPath(SettingsContext *, char16_t *) { return 0; }

void PerQueryUiControlPlugins(SettingsContext *context) {
  CfgSetItemValue(context, melv::item::kdmFunc2SelectUICtrlCopyGuard, 0);
  CfgSetItemValue(context, melv::item::kdmFunc2SelectUICtrlWaterMark, 0);
}

PluginList *PerReadPluginList(const char *, const char *) { return nullptr; }

void PerFreePluginList(PluginList *) {}

void PerFreeStringList(StringList *) {}

// Pending: the plug-in lists of printer data and the UI-control plug-ins.
// Until they land the printer has no status-tool plug-in and no UI-control
// plug-in answers, so their items read as without one.
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/pending.hpp"

int PerHasTovanPlugin(SettingsContext *) { return 0; }

int PerFindTovanPluginPath(SettingsContext *, char16_t *) { return 0; }

void PerQueryUiControlPlugins(SettingsContext *context) {
  CfgSetItemValue(context, melv::item::kdmFunc2SelectUICtrlCopyGuard, 0);
  CfgSetItemValue(context, melv::item::kdmFunc2SelectUICtrlWaterMark, 0);
}

/* Where companion components register as plug-ins of a named plug-in
 * interface, and the identifiers the driver looks for.
 *
 * A plug-in of interface I is either a subkey <id> of HKLM
 * "Software\NORVE\MelvPlugins\I" holding "Name" and "InstallPath" (strings,
 * the path in full), "ForceRAW" and "PerPrinter" (DWORDs), or an entry of
 * "MELVPLUG.ini" in the driver folder: section "[I]" with "Count" and
 * "PluginID0" .. "PluginID<Count-1>", and a section "[<id>]" per plug-in with
 * the same keys, "InstallPath" relative to the driver folder. A printer
 * names the plug-ins that belong to it in its printer data: "PluginIDCount"
 * (4 bytes) and "PluginID0" .. (UTF-16 texts).
 *
 * Interfaces: "UIControl" (plat/uicontrol.h), "iMELVFilter" (plat/output.h)
 * and "TovanUI", the toolbar UI component, whose one plug-in carries the
 * identifier TOVANUI_PLUGIN_ID; the settings library finds it by that id and
 * the toolbar stand-in registers under it. */
#ifndef PLAT_PLUGINS_H
#define PLAT_PLUGINS_H

#define MELV_PLUGINS_KEY u"Software\\NORVE\\MelvPlugins"
#define MELV_PLUGIN_LIST_INI "MELVPLUG.ini"
#define MELV_PLUGIN_ID_COUNT u"PluginIDCount"
#define MELV_PLUGIN_ID_FORMAT u"PluginID%d"

#define TOVANUI_PLUGINS "TovanUI"
#define TOVANUI_PLUGIN_ID "com.norve.melv.tovanUI"

#endif

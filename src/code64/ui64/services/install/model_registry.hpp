// The machine-wide model registry "nrvdb.ini" in the system folder, which
// an outside status monitor reads to find a model's device-data library,
// and the install programs the driver data ini lists under "Expand File".
//
// The registry's entries come from the driver data ini (the models of the
// driver: "Models" of the driver's section, or the list form "Models1",
// "Models2", ... with the driver name as key) and from the install ini
// (slot 63, "LoadDll32" and "Version32" of the model's section). Keys are
// written only with a value and never deleted; values compare without
// regard to case. Model names are read into 33 characters and used
// without their leading spaces.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

inline constexpr const char16_t *kModelRegistryName = u"nrvdb.ini";
// Counts of "Expand File" above this are taken as this: a count comes from
// an installer's file and each program is waited for.
inline constexpr uint32_t kMaxInstallPrograms = 999;

// The text past its leading spaces; null for null.
const char16_t *UisSkipLeadingBlanks(const char16_t *text);

// Writes the entries: the list form when "Models1" has an entry for the
// driver, else the single form → 1; 0 when neither names a model. An empty
// slot 55 writes nothing (1).
int UisWriteModelRegistryEntry(SettingsContext *context);
// The list form alone → 0 when "Models1" has no entry for the driver.
int UisWriteModelRegistryEntries(SettingsContext *context);
// Compares the registry with the install data and rewrites the entries
// when any model differs → 1 when the comparison ran, 0 when no model is
// named.
int UisSyncModelRegistry(SettingsContext *context);
// The list form of the comparison → 1 when any model differs (and the
// entries were rewritten) or none does, 0 when "Models1" has no entry for
// the driver.
int UisCompareModelRegistryEntries(SettingsContext *context);

// "LoadDll32" and "Version32" of the single-form model from the install
// ini (empty when absent) → 0 when no model is named.
int UisReadInstallIniModelValues(SettingsContext *context, char16_t *loadDll, uint32_t loadDllSize,
                                 char16_t *version, uint32_t versionSize);
// "LoadDll", "ResDll", "Version" of the single-form model from the given
// registry file → 0 when no model is named.
int UisReadModelRegistryValues(SettingsContext *context, char16_t *loadDll, uint32_t loadDllSize, char16_t *resDll,
                               uint32_t resDllSize, char16_t *version, uint32_t versionSize,
                               const char16_t *registryPath);

// Starts "SystemDir1".. (current folder the system folder) and then
// "DriverDir1".. (the driver folder) of section "Expand File", each the
// driver folder + the value, hidden, one after the other, each waited for.
// Programs that do not start are skipped, and so are names that would
// leave the driver folder (a drive, a leading backslash, a ".." part).
void UisRunInstallPrograms(SettingsContext *context);

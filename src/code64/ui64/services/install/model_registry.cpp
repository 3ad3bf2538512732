// The model registry nrvdb.ini and the install programs (see
// model_registry.hpp).
#include "ui64/services/install/model_registry.hpp"

#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "plat/process.h"
#include "plat/sync.h"
#include "plat/text.h"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/controls/ui_text.hpp"

namespace {

// The three files of one check, resolved once.
struct RegistryFiles {
  // Each path stays empty when it could not be had; an empty driver name makes every model read
  // give the empty default.
  char16_t driverIni[kUisPathChars] = {};
  char16_t installIni[kUisPathChars] = {};
  // The model registry ini in the system folder; when the system folder cannot be had it stays
  // empty and WriteModel writes nothing.
  char16_t registry[kUisPathChars] = {};
  char16_t driverName[kUisPathChars] = {};
  const char16_t *resDll = nullptr;  // slot 55
};

bool ResolveFiles(SettingsContext *context, RegistryFiles &files) {
  if (!context || !context->work) return false;
  const char16_t *driverIni = CfgGetDriverIniPath(context);
  // Only a missing or unjoinable driver data ini fails the resolve; the other files are optional.
  if (!driverIni || !melv::ui::JoinText(files.driverIni, kUisPathChars, {driverIni})) return false;
  const char16_t *installName = CfgGetConstantText(context, ConstantSlot::InstallIniName);
  const char16_t *installIni = installName ? CfgBuildDriverFilePath(context, installName) : nullptr;
  if (installIni) melv::ui::JoinText(files.installIni, kUisPathChars, {installIni});
  char16_t system[kUisPathChars];
  if (CfgGetSystemDir(system, kUisPathChars, context) > 0)
    melv::ui::JoinText(files.registry, kUisPathChars, {system, u"\\", kModelRegistryName});
  const char16_t *driverName = CfgGetDriverName(context);
  if (driverName) melv::ui::JoinText(files.driverName, kUisPathChars, {driverName});
  files.resDll = CfgGetConstantText(context, ConstantSlot::DeviceDataLibraryName);
  return true;
}

bool HasResDll(const RegistryFiles &files) { return files.resDll && files.resDll[0]; }

// The model of "Models<n>" for the driver (list form), without leading
// blanks; false when the section has no such entry.
bool ListModel(const RegistryFiles &files, uint32_t n, char16_t (&model)[kUisModelChars]) {
  char16_t section[24], digits[12];
  UisFormatNumber(digits, n);
  melv::ui::JoinText(section, 24, {u"Models", digits});
  char16_t raw[kUisModelChars];
  // The driver name is the key: n = 3 reads key <driver name> of section "Models3", keeping up to
  // 32 characters.
  UisReadIniText(section, files.driverName[0] ? files.driverName : nullptr, u"", raw, kUisModelChars,
                 files.driverIni);
  // Leading blanks are cut, so "  X" gives "X" and an all-blank value counts as no model.
  melv::ui::JoinText(model, kUisModelChars, {UisSkipLeadingBlanks(raw)});
  return model[0] != u'\0';
}

// "Models" of the driver's section (single form).
bool SingleModel(const RegistryFiles &files, char16_t (&model)[kUisModelChars]) {
  char16_t raw[kUisModelChars];
  UisReadIniText(files.driverName[0] ? files.driverName : nullptr, u"Models", u"", raw, kUisModelChars,
                 files.driverIni);
  melv::ui::JoinText(model, kUisModelChars, {UisSkipLeadingBlanks(raw)});
  return model[0] != u'\0';
}

// The three values one model has in the registry ini, or would get from the driver's own files.
struct ModelValues {
  char16_t loadDll[kUisPathChars];
  char16_t resDll[kUisPathChars];
  char16_t version[kUisPathChars];
};

// What the driver's own files say of the model: "ResDll" from the driver
// data ini in the list form, slot 55 in the single form.
void ReadInstallValues(const RegistryFiles &files, const char16_t *model, bool listForm, ModelValues &out) {
  // The install ini's keys carry a "32" suffix; the registry ini's do not.
  UisReadIniText(model, u"LoadDll32", u"", out.loadDll, kUisPathChars, files.installIni);
  UisReadIniText(model, u"Version32", u"", out.version, kUisPathChars, files.installIni);
  if (listForm)
    UisReadIniText(model, u"ResDll", u"", out.resDll, kUisPathChars, files.driverIni);
  else
    melv::ui::JoinText(out.resDll, kUisPathChars, {files.resDll});
}

void ReadRegistryValues(const char16_t *registry, const char16_t *model, ModelValues &out) {
  UisReadIniText(model, u"LoadDll", u"", out.loadDll, kUisPathChars, registry);
  UisReadIniText(model, u"ResDll", u"", out.resDll, kUisPathChars, registry);
  UisReadIniText(model, u"Version", u"", out.version, kUisPathChars, registry);
}

void WriteIfSet(const char16_t *model, const char16_t *key, const char16_t *value, const char16_t *registry) {
  // An empty value leaves the registry's key as it stands, so a value is never cleared here.
  if (value[0]) CfgIniWriteString(model, key, value, registry);
}

void WriteModel(const RegistryFiles &files, const char16_t *model, bool listForm) {
  // Values read from the driver's files are written under the model's own section of the registry
  // ini.
  if (!files.registry[0]) return;
  ModelValues values;
  ReadInstallValues(files, model, listForm, values);
  WriteIfSet(model, u"LoadDll", values.loadDll, files.registry);
  WriteIfSet(model, u"ResDll", values.resDll, files.registry);
  WriteIfSet(model, u"Version", values.version, files.registry);
}

// The check compares the registry's "ResDll" with slot 55 in both forms,
// so a list-form model whose driver-data "ResDll" differs is rewritten at
// every check.
bool ModelDiffers(const RegistryFiles &files, const char16_t *model) {
  ModelValues install, registry;
  ReadInstallValues(files, model, false, install);
  ReadRegistryValues(files.registry, model, registry);
  // Case is ignored; any one of the three values differing is enough.
  return lstrcmpiW(install.loadDll, registry.loadDll) != 0 || lstrcmpiW(files.resDll, registry.resDll) != 0 ||
         lstrcmpiW(install.version, registry.version) != 0;
}

bool WriteList(const RegistryFiles &files) {
  char16_t model[kUisModelChars];
  // No "Models1" entry means the list form is not used; models are taken in order until the first
  // missing number, so a gap ends the list.
  if (!ListModel(files, 1, model)) return false;
  for (uint32_t n = 1; ListModel(files, n, model); ++n) {
    // Without slot 55's library name nothing is written, though the list form then writes the
    // driver data ini's ResDll.
    if (HasResDll(files)) WriteModel(files, model, true);
  }
  return true;
}

// Install programs are named relative to the driver folder and stay in it:
// a name with a drive, a leading backslash or a part starting ".." is not
// run.
bool StaysInDriverFolder(const char16_t *name) {
  // Example: "setup.exe" and "sub\a.exe" pass; "\a.exe", "C:x.exe" and "..\a.exe" do not.
  if (name[0] == u'\\' || name[0] == u'/') return false;
  for (const char16_t *part = name; *part;) {
    const char16_t *end = part;
    while (*end && *end != u'\\' && *end != u'/') ++end;
    // ".. " and "..." climb too once trailing dots and blanks are dropped.
    if (end - part >= 2 && part[0] == u'.' && part[1] == u'.') return false;
    for (const char16_t *c = part; c < end; ++c)
      if (*c == u':') return false;
    // A trailing separator ends the walk instead of leaving an empty part.
    part = *end ? end + 1 : end;
  }
  return true;
}

void RunPrograms(const char16_t *driverIni, const char16_t *driverDir, const char16_t *countKey,
                 const char16_t *programKey, const char16_t *folder) {
  // Programs are listed under "Expand File" as <programKey><n> for n from 1 to the count, which is
  // cut to kMaxInstallPrograms.
  uint32_t count = CfgIniReadInt(u"Expand File", countKey, 0, driverIni);
  if (count > kMaxInstallPrograms) count = kMaxInstallPrograms;
  for (uint32_t n = 1; n <= count; ++n) {
    char16_t key[40], digits[12], name[kUisPathChars], program[kUisPathChars];
    UisFormatNumber(digits, n);
    melv::ui::JoinText(key, 40, {programKey, digits});
    if (UisReadIniText(u"Expand File", key, u"", name, kUisPathChars, driverIni) == 0) continue;
    if (!StaysInDriverFolder(name)) continue;
    // The name is appended to the driver folder path with no separator added; a path that does not
    // fit is skipped.
    if (!melv::ui::JoinText(program, kUisPathChars, {driverDir, name})) continue;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    // Each program runs with its window hidden, in the given working folder, with no arguments.
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so a writable empty buffer is passed rather
    // than a literal.
    char16_t commandLine[1] = {u'\0'};
    if (!CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process))
      continue;
    // Programs run one at a time: each is waited for without a time limit before the next starts;
    // one that fails to start is skipped.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace

const char16_t *UisSkipLeadingBlanks(const char16_t *text) {
  // Only spaces are skipped; a null text stays null.
  if (!text) return nullptr;
  while (*text == u' ') ++text;
  return text;
}

int UisWriteModelRegistryEntries(SettingsContext *context) {
  RegistryFiles files;
  if (!ResolveFiles(context, files)) return 0;
  // Only the list form is written here; a driver without "Models1" answers 0.
  return WriteList(files) ? 1 : 0;
}

int UisWriteModelRegistryEntry(SettingsContext *context) {
  RegistryFiles files;
  if (!ResolveFiles(context, files)) return 0;
  // The list form wins; the single "Models" key of the driver's section is used only when there is
  // no "Models1".
  if (WriteList(files)) return 1;
  char16_t model[kUisModelChars];
  if (!SingleModel(files, model)) return 0;
  if (HasResDll(files)) WriteModel(files, model, false);
  return 1;
}

int UisCompareModelRegistryEntries(SettingsContext *context) {
  RegistryFiles files;
  if (!ResolveFiles(context, files)) return 0;
  char16_t model[kUisModelChars];
  if (!ListModel(files, 1, model)) return 0;
  bool differs = false;
  // The walk stops at the first model that differs; then every listed model is rewritten, not only
  // that one.
  for (uint32_t n = 1; !differs && ListModel(files, n, model); ++n) differs = ModelDiffers(files, model);
  if (differs) WriteList(files);
  return 1;
}

int UisSyncModelRegistry(SettingsContext *context) {
  // Only a driver with no list, or whose files cannot be resolved, falls through to the single
  // form.
  if (UisCompareModelRegistryEntries(context)) return 1;
  RegistryFiles files;
  if (!ResolveFiles(context, files)) return 0;
  char16_t model[kUisModelChars];
  if (!SingleModel(files, model)) return 0;
  // The single model is rewritten only when it differs and slot 55 names a library.
  if (ModelDiffers(files, model) && HasResDll(files)) WriteModel(files, model, false);
  return 1;
}

int UisReadInstallIniModelValues(SettingsContext *context, char16_t *loadDll, uint32_t loadDllSize,
                                 char16_t *version, uint32_t versionSize) {
  RegistryFiles files;
  char16_t model[kUisModelChars];
  if (!ResolveFiles(context, files) || !SingleModel(files, model)) return 0;
  UisReadIniText(model, u"LoadDll32", u"", loadDll, loadDllSize, files.installIni);
  UisReadIniText(model, u"Version32", u"", version, versionSize, files.installIni);
  return 1;
}

int UisReadModelRegistryValues(SettingsContext *context, char16_t *loadDll, uint32_t loadDllSize, char16_t *resDll,
                               uint32_t resDllSize, char16_t *version, uint32_t versionSize,
                               const char16_t *registryPath) {
  RegistryFiles files;
  char16_t model[kUisModelChars];
  if (!ResolveFiles(context, files) || !SingleModel(files, model)) return 0;
  // Values come from the path the caller gives, not from the registry ini ResolveFiles built; the
  // single-form model entry is still required.
  UisReadIniText(model, u"LoadDll", u"", loadDll, loadDllSize, registryPath);
  UisReadIniText(model, u"ResDll", u"", resDll, resDllSize, registryPath);
  UisReadIniText(model, u"Version", u"", version, versionSize, registryPath);
  return 1;
}

void UisRunInstallPrograms(SettingsContext *context) {
  RegistryFiles files;
  if (!ResolveFiles(context, files)) return;
  char16_t driverDir[kUisPathChars], system[kUisPathChars];
  const char16_t *dir = CfgGetDriverDirectory(context);
  if (!dir || !melv::ui::JoinText(driverDir, kUisPathChars, {dir}) || !driverDir[0]) return;
  if (CfgGetSystemDir(system, kUisPathChars, context) <= 0) return;
  // System-folder programs run first, each in the system folder, then driver-folder programs in
  // the driver folder; all are taken from the driver folder.
  RunPrograms(files.driverIni, driverDir, u"SystemDirfiles", u"SystemDir", system);
  RunPrograms(files.driverIni, driverDir, u"DriverDirfiles", u"DriverDir", driverDir);
}

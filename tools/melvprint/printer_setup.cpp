// melvprint's printer and state root (see printer_setup.hpp).
#include "printer_setup.hpp"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "commands.hpp"
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/graphics_build.hpp"
#include "core/hooks.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/settings_context.hpp"
#include "plat/host.h"
#include "plat/module.h"
#include "plat/spooler.h"
#include "values.hpp"

namespace melv::print {

namespace fs = std::filesystem;

namespace {

// The driver's files: the name in the driver folder and the built file.
struct DriverFile {
  const char *name;
  const char *built;
};
constexpr DriverFile kLibraries[] = {
    {"melvgr.dll", MELVPRINT_GR_FILE},     {"melvui.dll", MELVPRINT_UI_FILE},
    {"melvout.DLL", MELVPRINT_OUT_FILE},   {"MELVUIUS.DLL", MELVPRINT_UIUS_FILE},
    {"MELVUIGM.DLL", MELVPRINT_UIGM_FILE}, {"MELVCIXX.DLL", MELVPRINT_PICTURES_FILE},
};

// The driver's default files, installed with it: the driver data ini with
// the stamps a printer starts with and the default settings file naming the
// presets and quality sets a printer gets on its set-up and first use.
constexpr const char *kDefaultFiles[] = {"melvdata.ini", "kestro.nsb", "standard.nsd", "longedge.nsd",
                                         "shortedg.nsd", "text.nsq",   "photo.nsq"};

constexpr const char *kDriverIni =
    "; melvprint's printer: the built driver and the model's description.\n"
    "[Driver]\n"
    "Name = Kestro MELV Driver\n"
    "DriverPath = melvgr.dll\n"
    "DataFile = kestro.mdd\n"
    "ConfigFile = melvui.dll\n"
    "DependentFiles = melvout.DLL, MELVUIUS.DLL, MELVUIGM.DLL, MELVCIXX.DLL";
// The cache file's name beside the data file, as the driver looks for it.
constexpr const char *kDescriptionCache = "kestro.BCS";

fs::path ProgramFolder() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : program.parent_path();
}

// Runs a melvspool command; its messages become `why`.
bool Spool(const std::vector<std::string> &args, std::string &why) {
  std::istringstream in;
  std::ostringstream out, err;
  if (spool::run(args, in, out, err, spool::AddedPrinter::kSetUpByDriver) == 0) return true;
  why = err.str();
  while (!why.empty() && why.back() == '\n') why.pop_back();
  return false;
}

std::string PortFolder(const StateRoot &root) { return root.path() + "/drives/c/melvprint/port"; }

}  // namespace

bool StateRoot::use(const std::string &given, std::string &why) {
  std::error_code ec;
  if (!given.empty()) {
    fs::create_directories(given, ec);
    path_ = fs::absolute(given, ec).lexically_normal().string();
  } else {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/melvprint-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      why = "cannot make a temporary state root " + pattern + ": " + std::strerror(errno);
      return false;
    }
    path_ = pattern;
    temporary_ = true;
    // The root goes with the job: flushing its stores to the disk at every
    // change would buy nothing (the output file is flushed on its own).
    std::ofstream(fs::path(path_) / "platform.ini") << "[files]\ndurable_writes = 0\n";
  }
  setenv("MELVPLAT_ROOT", path_.c_str(), 1);
  char reason[512] = {};
  if (!PlatCheckStateRoot(reason, sizeof reason)) {
    why = reason;
    return false;
  }
  return true;
}

StateRoot::~StateRoot() {
  if (!temporary_) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

InstallFiles FindInstallFiles() {
  const fs::path folder = ProgramFolder();
  const fs::path share = folder.parent_path() / "share/melv";
  InstallFiles files{(folder.parent_path() / "lib").string(), (share / "kestro.mdd").string(),
                     (share / kDescriptionCache).string(), (share / "defaults").string()};
  std::error_code ec;
  if (!fs::exists(files.description, ec)) {
    files.description = MELVPRINT_SOURCE_DESCRIPTION;
    files.description_cache = MELVPRINT_DESCRIPTION_CACHE;
    files.defaults = MELVPRINT_SOURCE_DEFAULTS;
  }
  if (!fs::exists(files.description_cache, ec)) files.description_cache.clear();
  return files;
}

PrinterKind CheckPrinter(const std::string &name, std::string &driver) {
  HANDLE printer = nullptr;
  const std::u16string wide = spool::to_utf16(name);
  if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(wide.c_str()), &printer, nullptr)) return PrinterKind::missing;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  const bool read = needed >= sizeof(DRIVER_INFO_2W) && GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed);
  ClosePrinter(printer);
  DRIVER_INFO_2W record{};
  if (read) std::memcpy(&record, info.data(), sizeof record);
  const std::u16string path = read && record.pDriverPath != nullptr ? record.pDriverPath : u"";
  driver = spool::to_utf8(path.substr(path.rfind(u'\\') + 1));
  if (strcasecmp(driver.c_str(), "melvgr.dll") != 0) return PrinterKind::foreign;
  // A file of that name that is no graphics driver (a stand-in of a test
  // driver, a damaged copy) is no printer of this driver either.
  HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
  const bool loads = module != nullptr && GetProcAddress(module, "DrvEnableDriver") != nullptr;
  if (module != nullptr) FreeLibrary(module);
  if (!loads) driver += ", which does not load";
  return loads ? PrinterKind::ours : PrinterKind::foreign;
}

bool InstallPrinter(const StateRoot &root, const InstallFiles &files, std::string &why) {
  const fs::path dir = fs::path(root.path()) / "melvprint-driver";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) {
    why = "cannot make " + dir.string() + ": " + ec.message();
    return false;
  }
  for (const DriverFile &file : kLibraries) {
    fs::create_symlink(fs::path(files.libraries) / file.built, dir / file.name, ec);
    if (ec) break;
  }
  if (!ec) fs::create_symlink(fs::absolute(files.description), dir / "kestro.mdd", ec);
  // Copied after the data file, so it is not older than the copy of it.
  const bool cached = !files.description_cache.empty();
  if (!ec && cached) fs::create_symlink(fs::absolute(files.description_cache), dir / kDescriptionCache, ec);
  std::string dependents = cached ? std::string(", ") + kDescriptionCache : "";
  for (const char *file : kDefaultFiles) {
    if (ec) break;
    fs::create_symlink(fs::absolute(fs::path(files.defaults) / file), dir / file, ec);
    dependents += std::string(", ") + file;
  }
  if (ec) {
    why = "cannot gather the driver's files in " + dir.string() + ": " + ec.message();
    return false;
  }
  std::ofstream(dir / "driver.ini") << kDriverIni << dependents << '\n';
  return Spool({"add", kPrinterName, "--driver-dir", dir.string(), "--port", PortFolder(root)}, why);
}

std::string JobFolder(const std::string &printer, std::string &why) {
  HANDLE handle = nullptr;
  const std::u16string name = spool::to_utf16(printer);
  if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(name.c_str()), &handle, nullptr)) {
    why = "cannot open the printer (error " + std::to_string(GetLastError()) + ")";
    return {};
  }
  WCHAR folder[MAX_PATH];
  const DWORD length = PlatSpoolerPortFolder(handle, folder, MAX_PATH);
  ClosePrinter(handle);
  char host[4096];
  const DWORD host_length = length > 0 && length < MAX_PATH ? PlatHostPath(folder, host, sizeof host) : 0;
  if (host_length == 0 || host_length >= sizeof host) {
    why = "cannot find the printer's port folder (error " + std::to_string(GetLastError()) + ")";
    return {};
  }
  return std::string(host, host_length);
}

bool SetRenderItems(const std::string &printer, std::vector<uint8_t> &devmode, const std::vector<ItemSetting> &items,
                    const std::vector<TextSetting> &texts, std::string &why) {
  HANDLE handle = nullptr;
  const std::u16string name = spool::to_utf16(printer);
  if (devmode.size() < kDevmodeSize || !OpenPrinterW(reinterpret_cast<LPCWSTR>(name.c_str()), &handle, nullptr)) {
    why = "cannot open the printer";
    return false;
  }
  // The settings library as melvgr's build uses it.
  CfgSetBuildVariant(CoreVariant::Gr);
  const CoreHooks hooks = GrSettingsHooks();
  CfgSetHooks(&hooks);
  SettingsContext *context = CfgOpenContext(handle, handle, nullptr, kModeGraphicsCall);
  if (context != nullptr) {
    std::memcpy(context->buffer, devmode.data(), kDevmodeSize);
    for (const auto &[id, value] : items) CfgSetItemValue(context, id, value);
    for (const auto &[id, text] : texts) {
      ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
      const std::u16string wide = spool::to_utf16(text);
      if (descriptor != nullptr) CfgWriteItemText(context, descriptor, wide.c_str());
    }
    std::memcpy(devmode.data(), context->buffer, kDevmodeSize);
    CfgDestroyContext(context, kReleaseDestroy);
  } else {
    why = "the settings library cannot open a context of the printer";
  }
  ClosePrinter(handle);
  return context != nullptr;
}

}  // namespace melv::print

// The printer melvprint prints on, set up in a state root as `melvspool add`
// sets one up (its code, no shell): the built melvgr as the driver, the
// model's description as its data file, melvui as its configuration file,
// the output library and the UI resource libraries as dependent files, and a
// port folder in the state root that receives the job file. The job's
// device mode is made through the settings library on a context of that
// printer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plat/types.h"

namespace melv::print {

inline constexpr const char *kPrinterName = "Kestro MELV";

// The state root the run works in: the given folder, or a fresh temporary
// one removed when this goes. Either becomes the platform layer's root
// (MELVPLAT_ROOT) before any platform call.
class StateRoot {
 public:
  // False with `why` when no folder can be had.
  bool use(const std::string &given, std::string &why);
  ~StateRoot();
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  bool temporary_ = false;
};

struct InstallFiles {
  std::string libraries;    // folder of the built libraries (melvgr, melvui, melvout, resources)
  std::string description;  // the model's description file
};

// Where the libraries and description lie for this program: <prefix>/lib
// and <prefix>/share/melv beside <prefix>/bin, else the build's folders.
InstallFiles FindInstallFiles();

// Installs the driver and adds the printer (replacing one of the same name
// left in a given root); its port folder is <root>/drives/c/melvprint/port.
// False with `why`.
bool InstallPrinter(const StateRoot &root, const InstallFiles &files, std::string &why);

// The printer's port folder on the host.
std::string PortFolder(const StateRoot &root);

// The job's device mode: the settings library's on a context of the
// printer with the items set, the settings library's merge filling the
// rest. Empty with `why` on failure. Text items are given as UTF-8.
using ItemSetting = std::pair<uint16_t, uint64_t>;
using TextSetting = std::pair<uint16_t, std::string>;
std::vector<uint8_t> MakeDevmode(const std::vector<ItemSetting> &items, const std::vector<TextSetting> &texts,
                                 std::string &why);

}  // namespace melv::print

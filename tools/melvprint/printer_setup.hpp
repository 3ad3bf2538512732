// The printer melvprint prints on and the state root it lives in. Without
// --printer it is melvprint's own "Kestro MELV": set up when the root has
// none as `melvspool add` sets one up (its code, no shell): the built melvgr
// as the driver, the model's description as its data file, melvui as its
// configuration file, the output library, the UI resource libraries, the
// description's cache file compiled at build time (so no job compiles the
// description) and the driver's default files as dependent files, and a
// port folder in the state root that receives the job file; the driver then
// sets the printer up. A printer that exists is used as it is, never removed
// or re-created: its printer data and defaults are its owner's.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "own_setup_folder.hpp"
#include "plat/types.h"
#include "tool_machine.hpp"

namespace melv::print {

inline constexpr const char *kPrinterName = tool::kOwnPrinter;

// The state root the run works in: the given folder, or a fresh temporary
// one removed when this goes, whose stores are not flushed to the disk.
// Either becomes the platform layer's root (MELVPLAT_ROOT) before any
// platform call. A given folder is used when it is a state root or empty
// (made, the owner's alone, when missing); a folder of other files is
// refused, so no machine is set up among a user's files. A temporary root
// carries the run's process id in its name ($TMPDIR/melvprint-PID-XXXXXX)
// and is locked while the run lives; every run first removes those of runs
// that were killed (their process gone, their lock free).
class StateRoot {
 public:
  StateRoot() = default;
  StateRoot(const StateRoot &) = delete;
  StateRoot &operator=(const StateRoot &) = delete;
  // False with `why` when no folder can be had.
  bool use(const std::string &given, std::string &why);
  ~StateRoot();
  const std::string &path() const { return path_; }
  bool temporary() const { return temporary_; }

 private:
  std::string path_;
  bool temporary_ = false;
  int lock_ = -1;
};

// The first by name of the root's printers of this driver, which a run
// without --printer prints on when melvprint's own is not there (one a user
// added, used as it is); empty when there is none.
std::string ExistingPrinter();

// Where the driver's files lie for this program (own_setup_folder.hpp).
using InstallFiles = spool::BuildFiles;
inline InstallFiles FindInstallFiles() { return spool::find_build_files(); }

// Sets up melvprint's own printer (there is none of its name); its port
// folder is <root>/drives/c/melvprint/port, and the folders and files it
// makes are the owner's alone. In a temporary root the printer is copied
// from the set-up an earlier run kept (kept_setup.hpp), and a set-up made
// is kept for the next. 0 done, else the exit code of the fault (3: a file
// that cannot be read or written) with `why`; `note` tells why no set-up
// could be kept or copied, when the user can put that right (empty
// otherwise).
int InstallPrinter(const StateRoot &root, const InstallFiles &files, std::string &why, std::string &note);

// The host folder that receives a printer's job files; empty with `why`.
std::string JobFolder(const std::string &printer, std::string &why);

}  // namespace melv::print

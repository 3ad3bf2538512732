// The driver's files put in place as the platform's spooler installs a
// driver: by replacing files, never by writing into them. A library that a
// job has loaded cannot be opened for writing on the platform; here the
// old file stays whole for whoever holds it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plat/types.h"

namespace melv::spool {

struct InstalledFile {
  std::u16string path;     // the platform path it is installed as
  std::string_view bytes;  // what it holds
};

// Installs, and the finishing of an interrupted one, run one at a time on
// the machine: a named mutex, which a killed holder gives up, and which its
// holder may take again (an add holds it from its files to the printer's
// set-up).
class InstallLock {
 public:
  InstallLock();
  ~InstallLock();
  InstallLock(const InstallLock &) = delete;
  InstallLock &operator=(const InstallLock &) = delete;
  bool held() const { return held_; }

 private:
  HANDLE mutex_;
  bool held_ = false;
};

// The version-3 driver folder, ending in '\', made when missing and `make`
// is set; empty on failure (GetLastError).
std::u16string driver_folder(bool make);

// Why the driver folder cannot take the driver's files: a link on the way
// to it leads out of the state root, or its user cannot list, enter and
// write it. One line naming the folder and what to change; empty when it
// can (or is not there yet).
std::string driver_folder_refused();

// Writes each file whole into a temporary beside its name (the tools'
// temporaries: marked, and locked while the install runs) and, once every
// one is whole, keeps a record of the renames of the driver folder's files
// in the driver folder and renames them over their names; a file of
// another folder (a companion in the system folder) follows, the record
// goes last. A job printing with the old files keeps them (it has the old
// files mapped, not the names), a failed install leaves every old file as
// it was, and a file linked under other names (a temporary root's files
// are links into the set-up melvprint keeps) never changes under them. An
// install killed before its record is kept leaves the old files; one
// killed after it is finished by the next install or by
// finish_interrupted_install, before anything else. Installs run one at a
// time (a mutex of the machine). A damaged record (see
// finish_interrupted_install) is removed unrenamed, whatever its mode,
// `repaired` then saying why it was damaged, and what killed installs left
// beside the names (only their marked temporaries whose lock nobody holds)
// is removed first. A read-only old file is replaced all the same, unless it
// has other names. false with `failed` the index of the file it concerns
// and `why` the system's words (for a file that refused to be replaced once
// the record was kept: its mode and how to repair it).
// With the files goes the record of the driver folder's files
// (driver_sums.hpp): the size and hash of each file of the install, added
// from the host folder `source`, beside those other adds kept.
bool install_files(std::vector<InstalledFile> files, const std::string &source, std::size_t &failed,
                   std::string &why, std::string &repaired);

// Finishes the renames of an install that was killed after its record was
// kept, so that the driver folder holds the new files whole rather than
// some new beside some old, removes what killed installs left beside
// them (the platform's temporaries of a killed set-up's ini writes too)
// and finishes the driver's set-up of a printer a killed add left without
// it (printer_setup_record.hpp): for a job, before it loads the driver. Waits for an install still
// running. A record renames only the install's own temporaries into the
// driver folder's files beside them: one that names anything else (another
// folder, a link or ".." out of it, a device, one of the driver's files
// onto another) or cannot be read as a record (too large, no regular file)
// is damaged and renames nothing; the next install removes it. A temporary
// is taken only when it is a regular file of the user's with one name. A
// driver folder reached through a link out of the state root is refused,
// and one its user cannot use when there is something to finish there
// (driver_folder_refused says why).
// true when there was nothing to finish or it is done; false with `why`
// (the record stays for the next try, or for the next install when
// damaged).
bool finish_interrupted_install(std::string &why);

// For crash tests: the platform fault (PlatTestSetFault) whose value N
// kills an install with SIGKILL just before its N-th step of putting its
// files in place: 1 keeping the record, 2 to n + 1 the renames of its n
// files (the driver folder's first), n + 2 removing the record.
inline constexpr const char *kInstallKillFault = "melvspool.install.kill";

}  // namespace melv::spool

// melvprint's printer as its set-up left a state root, kept per user under
// the user's cache folder ($XDG_CACHE_HOME/melvprint, else
// ~/.cache/melvprint), so that a run in a temporary root copies the printer
// in rather than setting it up again: the driver's printer-initialise event
// costs more than most one-page jobs. A kept set-up serves only while the
// files it was made from are as they were (the driver's libraries and the
// other files of the build's library folder, the description, its cache
// file, the default files and the program itself, each by path, size,
// change time and file number), for the same platform user, and while its
// own files are as they were kept (each by size and XXH3-128 hash, listed
// when it was kept), each a file or folder the user's alone: one cut or
// damaged since (a library, the printer's record), one that is no longer a
// file (a FIFO, a device, a link, a folder at its stamp or list: read only
// as regular files of bounded size, never waited on), a folder its user
// cannot read, a file or folder others can write, or its printer's root
// that is a link or another user's is removed and made again, once,
// never copied into a job's root. A changed build makes a new one, which
// replaces the old, and the set-ups of programs that are gone go when
// another is kept. A cache folder other users can write is passed over,
// and passed_over() says so.
#pragma once

#include <string>

#include "printer_setup.hpp"

namespace melv::print {

class KeptSetup {
 public:
  // `program`: the file of the program that sets printers up (melvprint).
  KeptSetup(const InstallFiles &files, const std::string &program);
  // Copies the kept set-up into `root`, a state root that holds no printer
  // yet (the driver's installed files, which jobs only read and installs
  // only replace, linked where the file system allows); false when none is
  // kept, what is kept under its name is not whole (it is then removed), or
  // it cannot be copied whole (then nothing of it stays in `root`).
  bool restore(const std::string &root) const;
  // Keeps the set-up just made in `root` for later runs. Nothing happens
  // when it cannot be kept (no cache folder, no room): the next run sets
  // its printer up again.
  void keep(const std::string &root) const;

  // Why no set-up is kept or copied, for the user: the cache folder can be
  // written by other users (who could put their own driver there). Empty
  // otherwise.
  std::string passed_over() const;

  const std::string &folder() const { return folder_; }

 private:
  std::string cache_;   // the user's melvprint cache folder; empty for none
  std::string folder_;  // this build's kept set-up in it
  std::string stamp_;   // what it was made from
};

}  // namespace melv::print

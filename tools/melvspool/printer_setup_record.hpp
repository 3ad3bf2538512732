// The driver's set-up of a printer an add has just added (its
// printer-initialise event), made whole even when the add is killed while
// the driver writes: the add keeps a record naming the printer in the
// driver folder before it adds it and removes the record once the driver
// has set it up, and whoever comes next (an add, or a job before it loads
// the driver) runs the set-up again for a printer the record names.
#pragma once

#include <string>

namespace melv::spool {

// The driver's own set-up of a printer just added, as the spooler asks for
// it: the printer-initialise event of its configuration file (a platform
// path). A file that does not load as a driver's configuration, or has no
// event entry, has nothing to set up → false only when the driver refused.
bool initialise_printer(const std::u16string &config_file, const std::u16string &printer);

// Keeps the record naming `printer` (false with `why` when it cannot be
// written), and removes it. Callers hold the install mutex (InstallLock).
bool keep_setup_record(const std::u16string &printer, std::string &why);
void drop_setup_record();

// Whether a record stands in the driver folder (`driver_host`, a host path).
bool has_setup_record(const std::string &driver_host);

// Sets up again the printer the record names, when it is there and of this
// driver (its own driver's configuration file does it, never a file the
// record names), then removes the record; a record that cannot be read as
// one names no printer and is removed. Under the install mutex, acting as
// the administrator an add acts as. false with `why` when the driver
// refused.
bool finish_interrupted_setup(std::string &why);

}  // namespace melv::spool

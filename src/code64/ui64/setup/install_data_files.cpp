// Stand-in until the driver data files' install lands (see the header).
#include "ui64/setup/install_data_files.hpp"

int UisInstallDriverDataFiles(SettingsContext *, uint32_t) { return 1; }

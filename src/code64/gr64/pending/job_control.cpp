// Pending: the job-control client of a print job. Until it is built the
// job's settings stay as the rebuild made them, as they do when the
// job-control library is missing.
#include "gr64/job_settings.hpp"

int GrRunJobControl(SettingsContext *, HANDLE, DWORD) { return 0; }

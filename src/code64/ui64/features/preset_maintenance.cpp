// The preset maintenance dialog's control handling.
#include "ui64/features/preset_maintenance.hpp"

intptr_t PgMaintenanceOnControl(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t,
                                intptr_t, void *) {
  return 0;
}

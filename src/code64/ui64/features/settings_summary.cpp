// The settings summary's text, built from the control's layout and the
// current settings.
#include "ui64/features/settings_summary.hpp"

void PgBuildSettingsSummary(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  (void)context;
  (void)page;
  (void)control;
}

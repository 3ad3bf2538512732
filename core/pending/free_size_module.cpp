// Pending: the custom paper size module. Until it lands no control is a
// custom width or length control, and the limits of any tray and
// orientation are the model's widest: the largest maximum and the smallest
// minimum of the limit table for the display unit and axis.
#include "core/model_lookups.hpp"
#include "core/pending.hpp"
#include "core/units.hpp"

int RulGetFreeSizeControlLimits(SettingsContext *, const ControlDescriptor *, int32_t *, int32_t *) { return 0; }

int RulGetFreeSizeLimits(SettingsContext *context, int16_t, int16_t, int32_t *maximum, int32_t *minimum,
                         int length) {
  const FreeSizeLimitRow *row = CfgGetFreeSizeLimitTable();
  if (!row || !row->platform || !maximum || !minimum) return 0;
  const bool metric = CfgIsMetricDisplayUnit(context) != 0;
  int32_t widest = 0, narrowest = INT32_MAX;
  for (; row->platform; ++row) {
    const int32_t hi = metric ? (length ? row->metricLengthMax : row->metricWidthMax)
                              : (length ? row->inchLengthMax : row->inchWidthMax);
    const int32_t lo = metric ? (length ? row->metricLengthMin : row->metricWidthMin)
                              : (length ? row->inchLengthMin : row->inchWidthMin);
    if (hi > widest) widest = hi;
    if (lo < narrowest) narrowest = lo;
  }
  *maximum = widest;
  *minimum = narrowest;
  return 1;
}

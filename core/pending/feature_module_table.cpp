// Pending: the settings engine's ten feature modules. Until they land the
// table is empty; tests fill it through CoreHooks::getFeatureModules.
#include "core/pending.hpp"

const FeatureModule *RulGetFeatureModules(int *count) {
  if (count) *count = 0;
  return nullptr;
}

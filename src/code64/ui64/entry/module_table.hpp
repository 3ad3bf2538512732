// melvui's feature-module table: per slot the UI's own callback where the
// UI builds one, else the settings engine's, so no event loses its answer
// while a page's module is still to come.
#pragma once

#include "core/feature_modules.hpp"

// The table (count 10), installed as CoreHooks::getFeatureModules.
const FeatureModule *UiGetFeatureModules(int *count);

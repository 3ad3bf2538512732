// The library the settings library serves; set at attach, read anywhere.
#include "core/build_variant.hpp"

#include <atomic>

namespace {

constinit std::atomic<CoreVariant> g_variant{CoreVariant::Exc};

}  // namespace

void CfgSetBuildVariant(CoreVariant variant) { g_variant.store(variant, std::memory_order_relaxed); }

CoreVariant CfgGetBuildVariant() { return g_variant.load(std::memory_order_relaxed); }

// Pending: the compiled-description cache. Until the image builder lands
// every printer shares one empty description, kept in the process list
// (one entry) from the first load to RulFreeDescriptionCache, and made
// under the named mutex as the real loader's list append is.
#include <atomic>

#include "core/description/records.hpp"
#include "core/model_database.hpp"
#include "core/pending.hpp"
#include "core/system_services.hpp"

namespace {

constinit std::atomic<CompiledDescription *> g_empty{nullptr};

}  // namespace

CompiledDescription *RulLoadCompiledDescription(SettingsContext *context) {
  CfgLockTseMutex(context);
  CompiledDescription *description = g_empty.load(std::memory_order_acquire);
  if (!description) {
    description = static_cast<CompiledDescription *>(CfgAlloc(sizeof(CompiledDescription)));
    if (description) g_empty.store(description, std::memory_order_release);
  }
  CfgUnlockTseMutex(context);
  return description;
}

void RulFreeDescriptionCache() { CfgFree(g_empty.exchange(nullptr, std::memory_order_acq_rel)); }

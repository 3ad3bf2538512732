// Binding the job-control library, shared by a context's client and the
// one-shot query.
#pragma once

#include <cstdint>

#include "core/work/job_control_state.hpp"

namespace melv::persistence {

inline constexpr const char16_t *kJobControlLibraryFile = u"NRVJC64.DLL";

// Loads the library of the path into a cleared record, binds both entries
// and takes the first interface of the id list (ending 0; null: {517})
// that answers 0 → 0; else the system error of the load or bind, or the
// last JCGetInterface result, with nothing left loaded.
uint32_t LoadJobControl(const char16_t *path, JobControlClient *client, const uint16_t *ids = nullptr);
// Disposes the interface and frees the library; the record is cleared.
void UnloadJobControl(JobControlClient *client);

}  // namespace melv::persistence

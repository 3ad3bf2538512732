// Work-area state of the job-control client: the loaded job-control library,
// its interface and the connection open on the context's printer.
#pragma once

#include <cstdint>

#include "plat/jobcontrol.h"

struct JobControlClient {
  HMODULE module;                     // the library while loaded
  HANDLE connection;                  // non-null while a connection is open
  PFN_JCGetInterface getInterface;    // "JCGetInterface"
  PFN_JCDisposeInterface dispose;     // "JCDisposeInterface"
  const JOBCONTROLOPS *ops;           // the operations of the interface obtained
  uint16_t interfaceId;               // that interface's id (517)
};
static_assert(sizeof(JobControlClient) == 48, "the client record is 48 bytes");

// What the job-control library's two interfaces share.
#pragma once

#include <string>

#include "plat/jobcontrol.h"

namespace melv::jobcontrol {

// The table of interface 642.
const JOBCONTROLCONVERSIONOPS &conversion_operations();

// The two-call protocol: a NULL buffer asks for the size (moved by the size
// fault), a buffer too small gets JC_SIZE_RETURNED and the true size.
DWORD answer(const void *value, DWORD size, PVOID buffer, DWORD capacity, LPDWORD needed);

// Records "<line> -> <result>" and returns the result.
DWORD done(const std::string &line, DWORD result);

}  // namespace melv::jobcontrol

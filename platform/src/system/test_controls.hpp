// Process-wide state that tests control: the state-root override, the
// allocation counter and failures, the file-system call count, the manual
// clock offset and named faults.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "plat/fault_names.h"
#include "plat/types.h"

namespace plat {

std::optional<std::string> root_override();

// Counts one allocation; false when the test controls say it must fail.
bool allocation_allowed();
void block_allocated();
void block_freed();

// The layer's host file-system calls (fs_calls.cpp): one more, the count
// since the last reset, and the reset.
void count_fs_call();
long fs_calls();
void reset_fs_calls();
// Whole files put in place by replace_file (host_files.cpp), likewise.
void count_file_replacement();
long file_replacements();

// Milliseconds the manual clock has been advanced since the last reset.
ULONGLONG clock_offset_ms();
void advance_clock(ULONGLONG ms);

// The value of a named fault, 0 when it is not set.
LONG fault(const char *name);
// Whether any named fault is set: callers that build a fault's name first
// ask this, since a module's calls check theirs on every write.
bool faults_set();

// An injected failure of a platform function (PlatTestFailCall): true, with
// the error to report, when this call is the chosen one. `paths` are the
// PlatformPath::key() texts of the paths the call works on.
bool injected_call_failure(const char *function, std::initializer_list<std::u16string_view> paths, DWORD &error);

// Resets for the environment module, called by PlatTestReset.
void reset_environment();
// Drops the parsed ini files the profile functions keep (and their open files).
void forget_profile_cache();

}  // namespace plat

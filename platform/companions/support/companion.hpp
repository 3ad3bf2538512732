// What every companion library of the project shares: its module handle, the
// test faults of plat/testing.h as one call per export or operation, the
// record of the calls it received, and the state folder under the root.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "plat/module.h"
#include "plat/types.h"

namespace melv::companion {

// Set from the library's DllMain; faults and the call record need it (a
// program that links a library's code directly, as the fuzz targets do,
// leaves it null: no faults, no record).
void set_module(HMODULE module);
HMODULE module();

// Counts one call of `operation`; true when it must fail, with the error to
// answer: the N-th-call rule's, or `failing_error` in failing mode.
bool call_fails(const char *operation, DWORD failing_error, DWORD &error);
// The init entry's refusal (PLAT_FAULT_COMPANION_INIT "<file>"), 0 when it may work.
DWORD init_refusal();
// A size a size query reports, moved by PLAT_FAULT_COMPANION_SIZE "<file>" (never
// below 0).
DWORD reported_size(size_t size);

// Appends one line to the record of the calls this library received,
// <root>/companions/<file name in lower case>.calls (made when missing;
// never written through a link or into a file that has another name: such
// a name is dropped and a new record begun).
// A record of kRecordLimit bytes or more is first moved to "<record>.old"
// (replacing an earlier one) and a new one begun. Callers never put a
// secret value into a line.
inline constexpr off_t kRecordLimit = off_t{1} << 20;
void record(std::string_view line);
// The lines recorded for a library file name (tests and tools).
std::vector<std::string> recorded_calls(std::string_view file_name);
// The record's file for a library file name.
std::string record_file(std::string_view file_name);

// Reads at most `largest` bytes of a file under the state root: a regular
// file only, never waited on (a FIFO there would hold the caller) → 0, or
// ENOENT when it is missing, EINVAL when it is no regular file, or the
// system's error.
int read_state_file(const std::string &host, std::string &bytes, size_t largest);

// <state root>/<relative>, as a host path (not created).
std::string state_path(std::string_view relative);

// A file name for a printer (or server) name: folded to lower case as the
// layer folds names, ASCII letters, digits, ' ', '-', '_', '(' and ')' kept,
// every other UTF-16 unit ('.' too) as %XXXX; so one name has one file
// whatever its spelling, and no name escapes its folder.
std::string name_file(std::u16string_view name);

// Hex of a number for the record ("0x1A").
std::string hex(unsigned long long value);

// For calls that answer TRUE or FALSE with the last error: records
// "<line> -> 1" or "<line> -> 0 error E" and answers so.
BOOL answer_true(const std::string &line);
BOOL answer_false(const std::string &line, DWORD error);
// The fault rules of one such call: true when it must fail (recorded, the
// last error set to the rule's error or ERROR_GEN_FAILURE).
bool faulted(const char *operation, const std::string &line);

}  // namespace melv::companion

// The DllMain of a companion: it keeps the module handle for the faults and
// the record. Write it once in the file with the library's exports.
#define MELV_COMPANION_DLLMAIN()                                                               \
  extern "C" PLATAPI BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) { \
    (void)lpvReserved;                                                                         \
    if (fdwReason == DLL_PROCESS_ATTACH) melv::companion::set_module(hinstDLL);                 \
    return TRUE;                                                                               \
  }                                                                                            \
  PLAT_MODULE_ENTRY(DllMain)

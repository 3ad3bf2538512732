// The settings library's client of the job-control library "NRVJC64.DLL":
// loaded for a context (JobControlClient in the work area), a connection on
// the context's printer, job-control values read into setting items or item
// values sent to the library, then closed and unloaded again.
//
// Values from the library are outside input: a size above
// kCompanionValueLimit is refused (ERROR_INVALID_DATA), a text longer than
// its item is cut at the item and terminated. Passwords read go only into
// their items; nothing here writes them anywhere else.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// Requests of PerJobControlRequest.
inline constexpr uint32_t kJobControlRead = 0x100;          // read the selected codes (connection open)
inline constexpr uint32_t kJobControlWrite = 0x200;         // write them
inline constexpr uint32_t kJobControlClearWrite = 0x400;    // clear the items, then write them
inline constexpr uint32_t kJobControlOpen = 0x10004;        // load and open
inline constexpr uint32_t kJobControlOpenReadAll = 0x10010; // load, open, read every code, closing step
inline constexpr uint32_t kJobControlClose = 0x20008;       // close and unload
inline constexpr uint32_t kJobControlCloseToo = 0x20020;    // the same
inline constexpr uint32_t kJobControlFinish = 0x30001;      // the closing step alone
inline constexpr uint32_t kJobControlReadOnce = 0x30040;    // load, open, read, close, unload, closing step
inline constexpr uint32_t kJobControlWriteOnce = 0x30080;   // load, open, write, close, unload

// The option-word bits of the codes, in the order they are walked.
inline constexpr uint32_t kJobCodeAuthUserName = 0x800;  // code 9
inline constexpr uint32_t kJobCodeAuthPassword = 0x1000; // code 10
inline constexpr uint32_t kJobCodeMaskLast = 0x2000;     // code 11, the last bit

// The item of a job-control code 1-11 by its option bit; 0 for another bit
// (codes 256-258 have no item of their own to mirror).
uint16_t PerJobControlItemOfMask(uint32_t maskBit);
// The option bit of a code of the walk; 0 for a code outside it.
uint32_t PerJobControlMaskOfCode(uint32_t code);

// → 0, or the first failing result: the system error of a failed load,
// the library's result of a failed call, ERROR_INVALID_DATA for an
// oversized value. Option bits beyond the fourteen codes select nothing.
uint32_t PerJobControlRequest(SettingsContext *context, uint32_t request, uint32_t option);
uint32_t PerReadJobControlItems(SettingsContext *context, uint32_t option);   // request 0x30040
uint32_t PerWriteJobControlItems(SettingsContext *context, uint32_t option);  // request 0x30080
// The flags word of code 9 read inside an access bracket (2, 0) … (0, 2);
// 0 when the read fails.
uint32_t PerGetJobControlValue(const JOBCONTROLOPS *ops, HANDLE connection);
// Closes the connection and unloads the library of the context (the
// context's release does so too) → 0.
uint32_t PerReleaseJobControl(SettingsContext *context);
// One value of the printer without a context: the library of the printer's
// driver folder, a connection on the printer's connection name, the value
// into buffer, which holds the expected size of the code (2 and 5: 34
// bytes, 6: 130, 1, 3, 4, 7, 8: 18, others 2); a longer value is cut with
// a final zero character → 1 when copied, else 0.
int PerQueryJobControlValue(HANDLE printer, uint32_t code, uint32_t kind, void *buffer);
// The library of the printer's driver folder bound into a record of its
// own, without a context: the first interface of the id list (ending 0;
// null: {517}) that the library gives → 0, else the error with nothing
// loaded. The unload disposes the interface and frees the library.
uint32_t PerLoadJobControlLibrary(HANDLE printer, JobControlClient *client, const uint16_t *ids = nullptr);
void PerUnloadJobControlLibrary(JobControlClient *client);

// Handles of the command-string interface: opening one on a printer, the
// context each reset reopens, the two-call fetches of the kept and change
// texts, and the list of handles handed out, so that a stray or freed
// handle counts as none.
#include <cstring>
#include <mutex>

#include "command/exc_handle.hpp"
#include "core/context.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/job_control.hpp"
#include "plat/spooler.h"
#include "plat/text.h"

namespace {

constexpr uint32_t kJobControlUserCode = 1;
constexpr uint32_t kJobControlAsText = 1;
constexpr int kUserCodeChars = 9;      // the job-control answer: 8 characters and the end
constexpr int kUserCodeBytes = 9;      // kdmUserCode: 8 bytes and the end

// g_liveLock guards g_live, the singly linked list threaded through nextLive of every handle
// CmdGetExclusive registered; Register, Unregister and ExcCheckHandle each hold it while they
// touch the list.
constinit std::mutex g_liveLock;
constinit ExcHandle *g_live = nullptr;

// Pushes the handle onto the front of the list. CmdGetExclusive calls this only once the printer,
// both tables and the context are in place, so a handle whose opening failed never shows up as
// live.
void Register(ExcHandle *handle) {
  std::lock_guard<std::mutex> hold(g_liveLock);
  handle->nextLive = g_live;
  g_live = handle;
}

// Takes the handle off the list → whether it was on it.
bool Unregister(ExcHandle *handle) {
  std::lock_guard<std::mutex> hold(g_liveLock);
  // Walks the links themselves rather than the nodes, so the head and an inner handle are removed
  // the same way. For example, with list A→B→C, removing B rewrites A's nextLive to C.
  for (ExcHandle **link = &g_live; *link; link = &(*link)->nextLive) {
    if (*link != handle) continue;
    *link = handle->nextLive;
    return true;
  }
  // This is reached for a handle that was never registered or was already taken off.
  // CmdFreeExclusive then does nothing, so freeing a handle twice releases it once.
  return false;
}

// The null check lets this run any number of times. ExcOpenHandleContext calls it before every
// open, and Release calls it after a reset has already run. Clearing the field stops a second
// release of the same context.
void CloseContext(ExcHandle *handle) {
  if (!handle->context) return;
  CfgReleaseContext(handle->context);
  CfgPurgeContextCache(1);
  handle->context = nullptr;
}

// The narrow form of a wide text cut to at most `bytes` - 1 bytes.
void NarrowCut(const char16_t *text, char *out, int bytes) {
  // out is emptied first, so a failed conversion through the 64-byte buffer leaves an empty text
  // rather than stale bytes.
  char narrow[64] = {};
  out[0] = 0;
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr) <= 0) return;
  ExcCutNarrow(narrow, out, bytes);
}

// Puts the job-control library's user code into the context's kdmUserCode item. If the query fails
// or the item has no descriptor, the item keeps what the context opened with. All kUserCodeBytes
// are copied, and the bytes past the cut text are zeros from ExcCutNarrow.
void StoreUserCode(ExcHandle *handle) {
  char16_t code[kUserCodeChars] = {};
  if (!PerQueryJobControlValue(handle->printer, kJobControlUserCode, kJobControlAsText, code)) return;
  char narrow[kUserCodeBytes];
  NarrowCut(code, narrow, kUserCodeBytes);
  ItemDescriptor *descriptor = CfgFindDescriptor(handle->context, melv::item::kdmUserCode);
  if (!descriptor) return;
  std::memcpy(CfgGetItemAddress(handle->context, descriptor), narrow, kUserCodeBytes);
}

}  // namespace

// Keeps whole characters only. A lead byte followed by a non-NUL byte counts as two, and the loop
// stops when the next character would leave no room for the NUL. Example: bytes 9, seven
// single-byte characters, then a double-byte one. kept reaches 7, 7+2 > 8 breaks the loop, and the
// field holds 7 bytes and zeros.
void ExcCutNarrow(const char *text, char *field, int bytes) {
  std::memset(field, 0, static_cast<size_t>(bytes));
  int kept = 0;
  while (text[kept]) {
    const int step = IsDBCSLeadByte(static_cast<BYTE>(text[kept])) && text[kept + 1] ? 2 : 1;
    if (kept + step > bytes - 1) break;
    kept += step;
  }
  std::memcpy(field, text, static_cast<size_t>(kept));
}

ExcHandle *ExcCheckHandle(void *handle) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> hold(g_liveLock);
  for (ExcHandle *live = g_live; live; live = live->nextLive)
    if (live == handle) return live;
  return nullptr;
}

// MB_ERR_INVALID_CHARS makes bytes that do not map fail the call instead of being replaced. The
// count n includes the NUL, so a 260-character name gives n = 261 and is refused. What gets
// through always fits an array of kExcNameChars.
bool ExcWidenPrinterName(const char *name, char16_t *out) {
  if (!name || !name[0]) return false;
  char16_t wide[kExcNameChars + 1];
  const int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS, name, -1, wide, kExcNameChars + 1);
  if (n <= 0 || n > static_cast<int>(kExcNameChars)) return false;
  std::memcpy(out, wide, static_cast<size_t>(n) * sizeof(char16_t));
  return true;
}

// Both printer arguments are the handle's printer. The user code is stored after every open, so
// each reset that reopens the context also refreshes it.
int ExcOpenHandleContext(ExcHandle *handle, bool fetch) {
  CloseContext(handle);
  handle->context = CfgOpenContext(handle->printer, handle->printer, nullptr, kModeCommandString);
  if (!handle->context) return -1;
  PerResolveDeviceOptionSource(handle->context, fetch ? 1 : 0);
  StoreUserCode(handle);
  return 0;
}

// After this, no position counts as set, and both fetches report a needed size of 0 and return 0.
// With reopen false the current context stays open, which is the form Release uses.
int ExcResetCommandState(ExcHandle *handle, bool reopen) {
  if (handle->setFlags) std::memset(handle->setFlags, 0, kExcPositions);
  if (handle->values) std::memset(handle->values, 0, kExcPositions * sizeof(int32_t));
  CfgFree(handle->change);
  handle->change = nullptr;
  handle->changeLength = 0;
  CfgFree(handle->command);
  handle->command = nullptr;
  handle->commandLength = 0;
  return reopen ? ExcOpenHandleContext(handle, false) : 0;
}

namespace {

// Serves both CmdFreeExclusive and a CmdGetExclusive whose opening failed partway. Texts and
// tables are freed first, then the context, then the printer, then the handle.
void Release(ExcHandle *handle) {
  ExcResetCommandState(handle, false);
  CfgFree(handle->setFlags);
  CfgFree(handle->values);
  CloseContext(handle);
  if (handle->printer) ClosePrinter(handle->printer);
  CfgFree(handle);
}

}  // namespace

ExcHandle *CmdGetExclusive(const char *printerName) {
  char16_t name[kExcNameChars];
  if (!ExcWidenPrinterName(printerName, name)) return nullptr;
  auto *handle = static_cast<ExcHandle *>(CfgAlloc(sizeof(ExcHandle)));
  if (!handle) return nullptr;
  handle->positionCount = kExcPositions;
  // The printer is set back to null on failure, so the check below refuses the handle and Release
  // skips ClosePrinter.
  if (!OpenPrinterW(name, &handle->printer, nullptr)) handle->printer = nullptr;
  handle->setFlags = static_cast<uint8_t *>(CfgAlloc(kExcPositions));
  handle->values = static_cast<int32_t *>(CfgAlloc(kExcPositions * sizeof(int32_t)));
  // Only this first open passes fetch = true, so only here may the printer be asked for its
  // installed options. Resets reopen without asking.
  if (!handle->printer || !handle->setFlags || !handle->values || ExcOpenHandleContext(handle, true) != 0) {
    Release(handle);
    return nullptr;
  }
  Register(handle);
  return handle;
}

// Unregister must succeed before anything is released, so a stray pointer or an already freed
// handle is never touched.
void CmdFreeExclusive(void *handle) {
  auto *live = static_cast<ExcHandle *>(handle);
  if (!live || !Unregister(live)) return;
  Release(live);
}

// needed is always set to the full length, NUL included. Nothing to copy gives 0 with the buffer
// untouched, and a null or short buffer gives 1. Example: length 12 and size 10 → *needed 12,
// returns 1; calling again with size 12 copies the text and returns 0.
int32_t ExcHandOut(const char *text, uint32_t length, int32_t size, char *buffer, int32_t *needed) {
  if (needed) *needed = static_cast<int32_t>(length);
  if (length == 0) return 0;
  if (!buffer || size < static_cast<int32_t>(length)) return 1;
  std::memcpy(buffer, text, length);
  return 0;
}

int32_t CmdGetCommandBase(void *raw, int32_t size, char *buffer, int32_t *needed) {
  ExcHandle *handle = ExcCheckHandle(raw);
  if (!handle) return -1;
  return ExcHandOut(handle->command, handle->commandLength, size, buffer, needed);
}

int32_t CmdGetCommandChange(void *raw, int32_t size, char *buffer, int32_t *needed) {
  ExcHandle *handle = ExcCheckHandle(raw);
  if (!handle) return -1;
  const int32_t result = ExcHandOut(handle->change, handle->changeLength, size, buffer, needed);
  // The change text is consumed only by a copy that succeeded. A call with a buffer that is too
  // small leaves it waiting for the next try.
  if (result == 0 && handle->change) {
    CfgFree(handle->change);
    handle->change = nullptr;
    handle->changeLength = 0;
  }
  return result;
}

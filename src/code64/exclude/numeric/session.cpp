// The handle table of the numeric interface's sessions, their last error
// and the printer each call opens.
#include "numeric/session.hpp"

#include <mutex>

#include "core/printer_strings.hpp"
#include "core/system_services.hpp"

namespace {

// A handle keeps the slot's index plus one in its low 12 bits and the slot's generation above
// them; for example, slot 0 taken for the first time gets generation 1 and handle 0x1001.
constexpr uint32_t kSlotBits = 12;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
// Generations stay below 2^19, so a generation shifted up by 12 bits keeps every handle below
// 2^31.
constexpr uint32_t kGenerationLimit = 1u << (31 - kSlotBits);  // handles stay below 2^31

struct Slot {
  ApiSession *session;
  uint32_t generation;
};

Slot gSlots[kMaxSessions];
std::mutex gSlotLock;

}  // namespace

ApiSession *ApiFindSession(uint32_t handle) {
  const uint32_t index = handle & kSlotMask;
  // Handle 0 and indices past the table are rejected before the lock is taken.
  if (index == 0 || index > kMaxSessions) return nullptr;
  std::lock_guard<std::mutex> lock(gSlotLock);
  const Slot &slot = gSlots[index - 1];
  // Comparing the whole handle rejects a stale handle whose slot now holds a later session with
  // another generation.
  return slot.session && slot.session->handle == handle ? slot.session : nullptr;
}

uint32_t ApiRegisterSession(ApiSession *session) {
  if (!session) return 0;
  std::lock_guard<std::mutex> lock(gSlotLock);
  for (uint32_t i = 0; i < kMaxSessions; ++i) {
    Slot &slot = gSlots[i];
    if (slot.session) continue;
    // The generation wraps back to 1, never 0; with the index part at least 1, a returned handle
    // is never 0, which is kept for a full table.
    slot.generation = slot.generation + 1 < kGenerationLimit ? slot.generation + 1 : 1;
    slot.session = session;
    session->handle = (slot.generation << kSlotBits) | (i + 1);
    return session->handle;
  }
  return 0;
}

void ApiUnregisterSession(ApiSession *session) {
  if (!session || !session->handle) return;
  std::lock_guard<std::mutex> lock(gSlotLock);
  // The slot is cleared only while it still holds this session; the session's handle is zeroed
  // either way.
  Slot &slot = gSlots[(session->handle & kSlotMask) - 1];
  if (slot.session == session) slot.session = nullptr;
  session->handle = 0;
}

ApiSession *ApiAnySession() {
  std::lock_guard<std::mutex> lock(gSlotLock);
  for (const Slot &slot : gSlots)
    if (slot.session) return slot.session;
  return nullptr;
}

int ApiSetLastError(ApiSession *session, int32_t code) {
  // Returns 0 and stores nothing when the effective version is below MELVDRV_VERSION_LAST_ERROR.
  if (!session || !session->block || ApiGetEffectiveVersion() < MELVDRV_VERSION_LAST_ERROR) return 0;
  session->block->lastError = code;
  return 1;
}

int ApiSetLastErrorOf(uint32_t handle, int32_t code) {
  return handle ? ApiSetLastError(ApiFindSession(handle), code) : 0;
}

int32_t ApiPeekLastError(const ApiSession *session) {
  return session && session->block ? session->block->lastError : 0;
}

int32_t ApiSessionDeviceError(const ApiSession *session) {
  if (!session || !session->context || !session->context->work) return 0;
  const DeviceQueryState &query = session->context->work->deviceQuery;
  return query.errorKept ? static_cast<int32_t>(query.sessionError) : 0;
}

void ApiRestoreLastError(ApiSession *session, int32_t code) {
  if (session && session->block) session->block->lastError = code;
}

int ApiOpenSessionPrinter(ApiSession *session, HANDLE *printer, const PRINTER_DEFAULTSW *access) {
  if (!printer) return 0;
  *printer = nullptr;
  if (!session || !session->context || !session->context->work || !session->printerName[0]) return 0;
  const char16_t *name = session->printerName;
  // On Vista or later, a name starting with two backslashes is replaced by the context's
  // connection name when that is non-empty.
  if (CfgIsVistaOrLater() && name[0] == u'\\' && name[1] == u'\\') {
    const char16_t *connection = CfgGetPrinterConnectionName(session->context);
    if (connection && connection[0]) name = connection;
  }
  HANDLE opened = nullptr;
  if (!OpenPrinterW(name, &opened, access) || !opened) return 0;
  // Both printer fields of the context take the new handle; SessionPrinter puts the old ones back.
  session->context->printer = opened;
  session->context->secondPrinter = opened;
  *printer = opened;
  return 1;
}

void ApiClosePrinter(HANDLE printer) {
  if (printer) ClosePrinter(printer);
}

// The context's two handles are saved before the open. When the open fails, printer_ is left null
// and the destructor does nothing.
SessionPrinter::SessionPrinter(ApiSession *session, const PRINTER_DEFAULTSW *access)
    : context_(session ? session->context : nullptr) {
  if (context_) {
    saved_[0] = context_->printer;
    saved_[1] = context_->secondPrinter;
  }
  ApiOpenSessionPrinter(session, &printer_, access);
}

SessionPrinter::~SessionPrinter() {
  // context_ is non-null here, since an open succeeds only with a session context.
  if (!printer_) return;
  ApiClosePrinter(printer_);
  context_->printer = saved_[0];
  context_->secondPrinter = saved_[1];
}

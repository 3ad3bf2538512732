// ApiSession: the state behind one handle of the numeric interface, the
// table that maps handles to sessions, the last error and the printer a
// call opens for its session.
//
// Handles: a table of open sessions; a handle is the slot number (low 12
// bits, from 1) with the slot's generation above it, so a disabled handle
// stays invalid when its slot serves a new session, and every handle is
// positive as a 32-bit signed value. An unknown or disabled handle gets
// handle 0's answer. The table is guarded; a session itself is used by one
// thread at a time, as the interface requires of its callers.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "numeric/interface_version.hpp"
#include "plat/spooler.h"

inline constexpr int kSessionNameChars = 261;
inline constexpr int kMaxSessions = 4095;

// One entry of the status constraint map: the rule state of a code's
// related item.
struct StatusConstraint {
  uint32_t excluded;
  uint32_t marked;
};

// The session block: made whole at enable, or the enable fails.
struct ApiSessionBlock {
  StatusConstraint *constraintMap;  // highest status code × 8 entries
  uint32_t constraintCodes;         // the highest status code the map was made for
  uint8_t *qualityCopy;             // a whole settings buffer
  int32_t lastError;
};

struct ApiSession {
  uint32_t handle;                           // 0 until the enable succeeds
  SettingsContext *context;                  // opened with mode word 0x200000
  char16_t printerName[kSessionNameChars];   // as the caller named it
  ApiSessionBlock *block;                    // null until enable step 7
  // The count the last count query (null data) of each capability code
  // answered: a fill writes no more entries than that.
  int32_t listCounts[kCapabilitySecondLast + 1];
  uint8_t listCounted[kCapabilitySecondLast + 1];
};

// The session of a handle, or null for 0, an unknown or a disabled handle.
ApiSession *ApiFindSession(uint32_t handle);
// Gives the session a handle → the handle, 0 when the table is full.
uint32_t ApiRegisterSession(ApiSession *session);
void ApiUnregisterSession(ApiSession *session);
// Some open session, or null when none is open.
ApiSession *ApiAnySession();

// Stores the code as the session's last error when the session is given
// and has its block and the effective version is above 8 → 1 stored, else 0.
int ApiSetLastError(ApiSession *session, int32_t code);
int ApiSetLastErrorOf(uint32_t handle, int32_t code);
// The stored last error, whatever the version (0 without a block).
int32_t ApiPeekLastError(const ApiSession *session);
// The mapped error of the last failed device-option query of the session
// (200, 201 or 202; 0 for a failure the query counts as done), which the
// fetch keeps in the work area of the session's context; 0 when none failed.
int32_t ApiSessionDeviceError(const ApiSession *session);
void ApiRestoreLastError(ApiSession *session, int32_t code);

// Opens the session's printer for one call (the connection name kept for a
// remote printer when the session's name begins with two backslashes, else
// the name) and records the handle as the context's printer handles. Access
// null is the default access. → 1, or 0 without a session, context or
// name, or when the spooler refuses. ApiClosePrinter closes a handle.
int ApiOpenSessionPrinter(ApiSession *session, HANDLE *printer, const PRINTER_DEFAULTSW *access);
void ApiClosePrinter(HANDLE printer);

// The printer of one call: opened for the session, closed with the scope,
// which puts the context's previous printer handles back, so calls nest
// (the all-capabilities block asks the dispatch, which opens its own).
class SessionPrinter {
 public:
  explicit SessionPrinter(ApiSession *session, const PRINTER_DEFAULTSW *access = nullptr);
  ~SessionPrinter();
  SessionPrinter(const SessionPrinter &) = delete;
  SessionPrinter &operator=(const SessionPrinter &) = delete;
  bool open() const { return printer_ != nullptr; }
  HANDLE handle() const { return printer_; }

 private:
  SettingsContext *context_;
  HANDLE saved_[2] = {nullptr, nullptr};
  HANDLE printer_ = nullptr;
};

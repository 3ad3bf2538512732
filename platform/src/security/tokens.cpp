// The user name, tokens and impersonation. Identity is the settings' user
// and administrator flag, never the host's uid.
#include "tokens.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/spooler.h"
#include "plat/sync.h"
#include "plat/testing.h"
#include "stores/platform_ini.hpp"
#include "system/test_controls.hpp"

namespace {

// The calling thread's token while it impersonates.
struct Impersonation {
  bool active = false;
  plat::Token token;
};

thread_local Impersonation impersonation;

// A spooler event the calling thread runs (PlatTestSpoolerEvent), and the
// identity it switched to inside it.
struct PrinterEvent {
  bool active = false;
  bool reverted = false;  // to the spooler's own identity
  plat::Identity client;  // who the event runs for
};
thread_local PrinterEvent printer_event;

// The spooler's own identity, to which a printer event reverts.
constexpr char16_t kSpoolerUser[] = u"SYSTEM";

GENERIC_MAPPING token_rights() { return {TOKEN_READ, TOKEN_WRITE, TOKEN_EXECUTE, TOKEN_ALL_ACCESS}; }

// The process's identity as the settings give it now.
plat::Token current_identity() {
  const auto s = plat::settings();
  plat::Token token;
  token.user = s->user_name;
  token.administrator = s->administrator;
  return token;
}

HANDLE fail_handle(DWORD error) {
  SetLastError(error);
  return nullptr;
}

void destroy_token(void *object) { delete static_cast<plat::Token *>(object); }

// A handle to a copy of `token` with the rights asked for.
BOOL open_token(plat::Token token, DWORD desired, PHANDLE out) {
  GENERIC_MAPPING rights = token_rights();
  MapGenericMask(&desired, &rights);
  token.access = (desired & MAXIMUM_ALLOWED) != 0 ? TOKEN_ALL_ACCESS : desired;
  auto object = std::make_unique<plat::Token>(std::move(token));
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_TOKEN, object.get(), destroy_token);
  if (handle == nullptr) return FALSE;
  object.release();
  *out = handle;
  return TRUE;
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

namespace plat {

const Token *token_of(HANDLE handle) { return static_cast<const Token *>(PlatHandleObject(handle, PLAT_HANDLE_TOKEN)); }

Identity thread_identity() {
  if (printer_event.active && printer_event.reverted) return {kSpoolerUser, true};
  const auto s = settings();
  return {s->user_name, s->administrator};
}

}  // namespace plat

extern "C" {

PLATAPI BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  if (pcbBuffer == nullptr) return fail(ERROR_INVALID_PARAMETER);
  const std::u16string name = plat::thread_identity().user;
  const auto needed = static_cast<DWORD>(name.size() + 1);
  if (lpBuffer == nullptr || *pcbBuffer < needed) {
    *pcbBuffer = needed;
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::copy(name.begin(), name.end(), lpBuffer);
  lpBuffer[name.size()] = u'\0';
  *pcbBuffer = needed;
  return TRUE;
}

PLATAPI BOOL WINAPI ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL ImpersonationLevel) {
  // A C caller may pass any int; read it as one before trusting it as a level.
  int level = 0;
  std::memcpy(&level, &ImpersonationLevel, sizeof level);
  if (level < SecurityAnonymous || level > SecurityDelegation) return fail(ERROR_BAD_IMPERSONATION_LEVEL);
  if (const LONG error = plat::fault(PLAT_FAULT_TOKEN_IMPERSONATE); error != 0) return fail(static_cast<DWORD>(error));
  impersonation.token = current_identity();
  impersonation.token.impersonation = true;
  impersonation.token.level = ImpersonationLevel;
  impersonation.active = true;
  return TRUE;
}

PLATAPI BOOL WINAPI RevertToSelf(void) {
  impersonation = Impersonation{};
  return TRUE;
}

PLATAPI BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle) {
  (void)OpenAsSelf;  // opening as self or as the impersonated user is the same here
  if (TokenHandle == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *TokenHandle = nullptr;
  if (ThreadHandle != GetCurrentThread()) return fail(ERROR_INVALID_HANDLE);
  if (!impersonation.active) return fail(ERROR_NO_TOKEN);
  if (impersonation.token.level == SecurityAnonymous) return fail(ERROR_CANT_OPEN_ANONYMOUS);
  return open_token(impersonation.token, DesiredAccess, TokenHandle);
}

PLATAPI BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (TokenHandle == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *TokenHandle = nullptr;
  if (ProcessHandle != GetCurrentProcess()) return fail(ERROR_INVALID_HANDLE);
  return open_token(current_identity(), DesiredAccess, TokenHandle);
}

PLATAPI void PlatTestSpoolerEvent(BOOL on) {
  printer_event = PrinterEvent{};
  printer_event.active = on != FALSE;
}

PLATAPI HANDLE WINAPI RevertToPrinterSelf(void) {
  if (!printer_event.active) return fail_handle(ERROR_INVALID_FUNCTION);
  if (printer_event.reverted) return fail_handle(ERROR_NO_TOKEN);
  plat::Token client = current_identity();
  client.impersonation = true;
  client.level = SecurityImpersonation;
  HANDLE token = nullptr;
  if (!open_token(client, TOKEN_IMPERSONATE | TOKEN_QUERY | TOKEN_DUPLICATE, &token))
    return fail_handle(ERROR_NOT_ENOUGH_MEMORY);
  printer_event.reverted = true;
  return token;
}

PLATAPI BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken) {
  if (!printer_event.active) return fail(ERROR_INVALID_FUNCTION);
  const plat::Token *token = plat::token_of(hToken);
  if (token == nullptr || !token->impersonation) return fail(ERROR_INVALID_HANDLE);
  if ((token->access & TOKEN_IMPERSONATE) == 0) return fail(ERROR_ACCESS_DENIED);
  printer_event.reverted = false;
  CloseHandle(hToken);
  return TRUE;
}

}  // extern "C"

// Tokens: who a thread or the process is, as the access check reads it.
#pragma once

#include <string>

#include "plat/security.h"

namespace plat {

// The identity a token was made with, and what its handle may do.
struct Token {
  bool impersonation = false;  // a thread's token; else the process's primary one
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
  DWORD access = 0;  // rights of the handle, generic rights mapped
  std::u16string user;
  bool administrator = false;
};

// The token behind a handle, or null with ERROR_INVALID_HANDLE.
const Token *token_of(HANDLE handle);

// Who the calling thread is for the layer's access decisions (spooler,
// HKEY_LOCAL_MACHINE, the user name): the settings' identity, unless the
// thread runs a spooler event and has reverted to the spooler's own
// (RevertToPrinterSelf, plat/spooler.h).
struct Identity {
  std::u16string user;
  bool administrator = false;
};
Identity thread_identity();

}  // namespace plat

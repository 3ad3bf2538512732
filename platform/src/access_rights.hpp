// The standard and generic access rights that the registry and the spooler
// grant per handle, and how a request's generic rights map to an object's.
#pragma once

#include "plat/types.h"

namespace plat::access {

constexpr DWORD kDelete = 0x00010000;
constexpr DWORD kWriteDac = 0x00040000;
constexpr DWORD kWriteOwner = 0x00080000;
constexpr DWORD kAccessSystemSecurity = 0x01000000;
constexpr DWORD kMaximumAllowed = 0x02000000;
constexpr DWORD kGenericAll = 0x10000000;
constexpr DWORD kGenericExecute = 0x20000000;
constexpr DWORD kGenericWrite = 0x40000000;
constexpr DWORD kGenericRead = 0x80000000;

// What the generic rights mean for one kind of object.
struct GenericMapping {
  DWORD read, write, execute, all;
};

// A request with its generic rights replaced by the object's own, without
// MAXIMUM_ALLOWED (the caller decides what that grants).
constexpr DWORD map_generic(DWORD wanted, const GenericMapping &mapping) {
  DWORD rights = wanted & ~(kGenericAll | kGenericExecute | kGenericWrite | kGenericRead | kMaximumAllowed);
  if ((wanted & kGenericRead) != 0) rights |= mapping.read;
  if ((wanted & kGenericWrite) != 0) rights |= mapping.write;
  if ((wanted & kGenericExecute) != 0) rights |= mapping.execute;
  if ((wanted & kGenericAll) != 0) rights |= mapping.all;
  return rights;
}

}  // namespace plat::access

// The access check: a token's groups against a descriptor's access list.
#include <cstring>
#include <vector>

#include "access_lists.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/security.h"
#include "tokens.hpp"

namespace {

// The four generic bits. MapGenericMask clears them after mapping, and AccessCheck refuses a
// request that still carries any, because only mapped rights can be compared with entry masks.
constexpr ACCESS_MASK kGenericRights = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL;
// An empty privilege set: its count and control words.
constexpr DWORD kEmptyPrivilegeSet = 8;

// The groups every token carries, and the one the administrator flag adds.
constexpr BYTE kEveryone[] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
constexpr BYTE kAuthenticatedUsers[] = {1, 1, 0, 0, 0, 0, 0, 5, 11, 0, 0, 0};
constexpr BYTE kUsers[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x21, 0x02, 0, 0};
constexpr BYTE kAdministrators[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};

// Matches a SID against the fixed groups a token carries. The three shared groups match for every
// caller, and the administrators group matches only when `administrator` is set. A SID that
// matches none of them makes granted_by ignore its entry.
bool identity_has(bool administrator, const BYTE *sid) {
  for (const BYTE *group : {kEveryone, kAuthenticatedUsers, kUsers})
    if (plat::sids_equal(group, sid)) return true;
  return administrator && plat::sids_equal(kAdministrators, sid);
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

namespace plat {

// The first entry to mention a right decides it: allowed bits already denied stay out of
// `granted`, and denied bits already granted stay out of `denied`. Example: wanted 0x3, then allow
// 0x1, deny 0x3, allow 0x2. After the deny, denied is 0x2 and hits `wanted`, so the walk stops
// with granted 0x1.
ACCESS_MASK granted_by(const std::vector<AceView> &entries, bool administrator, ACCESS_MASK wanted, bool maximum,
                       GENERIC_MAPPING *mapping) {
  ACCESS_MASK granted = 0;
  ACCESS_MASK denied = 0;
  for (const AceView &entry : entries) {
    // Three kinds of entry are skipped: those without a SID (types other than allowed or denied,
    // as read_acl leaves them), inherit-only ones, and those for a group the token lacks.
    if (entry.sid == nullptr || (entry.flags & INHERIT_ONLY_ACE) != 0 || !identity_has(administrator, entry.sid)) continue;
    DWORD mask = entry.mask;
    // Generic bits in an entry are expanded through the caller's mapping, so an entry granting
    // GENERIC_READ matches the specific read rights asked for.
    MapGenericMask(&mask, mapping);
    if (entry.type == ACCESS_ALLOWED_ACE_TYPE) granted |= mask & ~denied;
    if (entry.type == ACCESS_DENIED_ACE_TYPE) denied |= mask & ~granted;
    // Without MAXIMUM_ALLOWED the walk stops once every wanted bit is granted or any wanted bit is
    // denied, since later entries cannot change the verdict for `wanted`.
    if (!maximum && ((wanted & ~granted) == 0 || (wanted & denied) != 0)) break;
  }
  return granted;
}

}  // namespace plat

extern "C" {

// Null pointers make this a silent no-op. Each generic bit adds its mapped rights, and then every
// generic bit is cleared, even any that the mapping itself supplied.
PLATAPI void WINAPI MapGenericMask(PDWORD AccessMask, PGENERIC_MAPPING GenericMapping) {
  if (AccessMask == nullptr || GenericMapping == nullptr) return;
  DWORD mask = *AccessMask;
  if ((mask & GENERIC_READ) != 0) mask |= GenericMapping->GenericRead;
  if ((mask & GENERIC_WRITE) != 0) mask |= GenericMapping->GenericWrite;
  if ((mask & GENERIC_EXECUTE) != 0) mask |= GenericMapping->GenericExecute;
  if ((mask & GENERIC_ALL) != 0) mask |= GenericMapping->GenericAll;
  *AccessMask = mask & ~kGenericRights;
}

// Checks run in a fixed order: descriptor, token, output pointers, unmapped generic bits, then
// privilege buffer length. Each failed check returns FALSE with its own error.
PLATAPI BOOL WINAPI AccessCheck(PSECURITY_DESCRIPTOR pSecurityDescriptor, HANDLE ClientToken, DWORD DesiredAccess,
                                PGENERIC_MAPPING GenericMapping, PPRIVILEGE_SET PrivilegeSet,
                                LPDWORD PrivilegeSetLength, LPDWORD GrantedAccess, LPBOOL AccessStatus) {
  plat::DescriptorView descriptor;
  if (!plat::read_descriptor(pSecurityDescriptor, descriptor) || descriptor.owner == nullptr ||
      descriptor.group == nullptr)
    return fail(ERROR_INVALID_SECURITY_DESCR);
  const plat::Token *token = plat::token_of(ClientToken);
  if (token == nullptr) return FALSE;  // ERROR_INVALID_HANDLE set
  if (!token->impersonation) return fail(ERROR_NO_IMPERSONATION_TOKEN);
  if (token->level < SecurityIdentification) return fail(ERROR_BAD_IMPERSONATION_LEVEL);
  if ((token->access & TOKEN_QUERY) == 0) return fail(ERROR_ACCESS_DENIED);
  if (GenericMapping == nullptr || GrantedAccess == nullptr || AccessStatus == nullptr ||
      PrivilegeSetLength == nullptr || PrivilegeSet == nullptr)
    return fail(ERROR_INVALID_PARAMETER);
  if ((DesiredAccess & kGenericRights) != 0) return fail(ERROR_GENERIC_NOT_MAPPED);
  // The privilege set written is always the empty 8-byte form. A shorter buffer gets the needed
  // length back with ERROR_INSUFFICIENT_BUFFER.
  if (*PrivilegeSetLength < kEmptyPrivilegeSet) {
    *PrivilegeSetLength = kEmptyPrivilegeSet;
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memset(PrivilegeSet, 0, kEmptyPrivilegeSet);

  const bool maximum = (DesiredAccess & MAXIMUM_ALLOWED) != 0;
  const ACCESS_MASK wanted = DesiredAccess & ~MAXIMUM_ALLOWED;
  ACCESS_MASK granted = 0;
  // With no DACL (absent, or present but null) the request is granted as asked. With
  // MAXIMUM_ALLOWED it also gets everything the mapping's GenericAll names.
  if (descriptor.dacl == nullptr) {
    granted = wanted | (maximum ? GenericMapping->GenericAll : 0);
  } else {
    std::vector<plat::AceView> entries;
    plat::read_acl(descriptor.dacl, &entries, nullptr);  // valid: read_descriptor checked it
    granted = plat::granted_by(entries, token->administrator, wanted, maximum, GenericMapping);
  }
  granted &= ~ACCESS_SYSTEM_SECURITY;
  // The security list right needs a privilege, which no token holds here.
  const bool allowed = (wanted & ~granted) == 0 && (maximum ? granted != 0 : wanted != 0);
  *AccessStatus = allowed ? TRUE : FALSE;
  *GrantedAccess = allowed ? (maximum ? granted : wanted) : 0;
  // A refused request still returns TRUE, so callers must read *AccessStatus. Example: wanted 0
  // without MAXIMUM_ALLOWED is refused, because `wanted != 0` fails.
  SetLastError(allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
  return TRUE;
}

}  // extern "C"

// Security identifiers, access lists and security descriptors in the
// caller's memory. Records are read and written byte-wise (memcpy), since a
// caller may hand over any byte buffer.
#include "access_lists.hpp"

#include <cstring>

#include "plat/errors.h"
#include "plat/memory.h"

namespace {

// A SID's total size is this header plus 4 bytes per sub-authority. Example: 2 sub-authorities
// make 16 bytes.
constexpr size_t kSidHeader = 8;  // revision, count, 6-byte authority
// An allowed or denied entry is this header followed directly by the SID, so its size is 8 plus
// the SID's size.
constexpr size_t kAceHeader = 8;  // type, flags, size, mask
constexpr size_t kAclHeader = sizeof(ACL);
// The largest length InitializeAcl accepts: the biggest multiple of 4 that fits the header's
// 16-bit AclSize.
constexpr DWORD kMaxAclSize = 0xFFFC;
// One sub-authority per argument of AllocateAndInitializeSid. This is fewer than sid_size accepts
// in a SID read from memory.
constexpr BYTE kMaxAllocatedSubAuthorities = 8;

// Reads a T from any address through memcpy, so caller buffers are read without assuming
// alignment.
template <typename T>
T load(const void *at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void store(void *at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// Lists and entries accept either of the two list revisions. add_ace raises a list's revision when
// the entry's is higher.
bool valid_revision(DWORD revision) { return revision == ACL_REVISION || revision == ACL_REVISION_DS; }

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The absolute descriptor a setter may change, or null (error set).
SECURITY_DESCRIPTOR *settable(PSECURITY_DESCRIPTOR descriptor) {
  // Only absolute descriptors of the current revision are changed in place. A self-relative one
  // holds offsets rather than pointers, so the pointer-storing setters refuse it.
  auto *sd = static_cast<SECURITY_DESCRIPTOR *>(descriptor);
  if (sd == nullptr || (sd->Control & SE_SELF_RELATIVE) != 0) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return nullptr;
  }
  return sd;
}

void set_flag(SECURITY_DESCRIPTOR *sd, WORD flag, BOOL on) {
  sd->Control = static_cast<WORD>(on ? (sd->Control | flag) : (sd->Control & ~flag));
}

// Sets the owner or group of an absolute descriptor with its defaulted flag.
BOOL set_sid(PSECURITY_DESCRIPTOR descriptor, PSID SECURITY_DESCRIPTOR::*field, WORD defaulted_flag, PSID sid,
             BOOL defaulted) {
  SECURITY_DESCRIPTOR *sd = settable(descriptor);
  if (sd == nullptr) return FALSE;
  // The SID pointer is stored, not copied: the descriptor refers to the caller's SID.
  sd->*field = sid;
  set_flag(sd, defaulted_flag, defaulted);
  return TRUE;
}

// Appends one entry after the last existing one. read_acl both validates the list and reports the
// bytes in use. Example: a 28-byte list with no entries uses 8 bytes; a SID with one sub-authority
// (12 bytes) makes a 20-byte entry, and 8 + 20 = 28 fits exactly.
BOOL add_ace(PACL pAcl, DWORD revision, BYTE type, DWORD mask, PSID pSid, BYTE flags = 0) {
  size_t used = 0;
  if (pAcl == nullptr || !plat::read_acl(pAcl, nullptr, &used)) return fail(ERROR_INVALID_ACL);
  const size_t sid_bytes = plat::sid_size(pSid);
  if (sid_bytes == 0) return fail(ERROR_INVALID_SID);
  if (!valid_revision(revision)) return fail(ERROR_REVISION_MISMATCH);
  const size_t entry = kAceHeader + sid_bytes;
  // When the entry would cross AclSize, nothing is written and the list is left as it was.
  if (used + entry > pAcl->AclSize) return fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
  auto *at = reinterpret_cast<BYTE *>(pAcl) + used;
  at[0] = type;
  at[1] = flags;
  store<WORD>(at + 2, static_cast<WORD>(entry));
  store<DWORD>(at + 4, mask);
  std::memcpy(at + kAceHeader, pSid, sid_bytes);
  // AceCount is raised only after the entry's bytes are written, so no earlier failure leaves a
  // counted but unwritten entry.
  pAcl->AceCount = static_cast<WORD>(pAcl->AceCount + 1);
  if (revision > pAcl->AclRevision) pAcl->AclRevision = static_cast<BYTE>(revision);
  return TRUE;
}

}  // namespace

namespace plat {

// Example: revision byte 1 and count 2 give 8 + 4*2 = 16, returned only when limit is at least 16.
// A limit below 8 returns 0 before any byte is read.
size_t sid_size(const void *sid, size_t limit) {
  if (sid == nullptr || limit < kSidHeader) return 0;
  const auto *bytes = static_cast<const BYTE *>(sid);
  if (bytes[0] != SID_REVISION || bytes[1] > SID_MAX_SUB_AUTHORITIES) return 0;
  const size_t size = kSidHeader + 4u * bytes[1];
  return size <= limit ? size : 0;
}

// Two invalid SIDs never compare equal, because size 0 fails the first test; EqualSid and
// identity_has therefore treat invalid bytes as no match.
bool sids_equal(const void *a, const void *b) {
  const size_t size = sid_size(a);
  return size != 0 && size == sid_size(b) && std::memcmp(a, b, size) == 0;
}

// Walks exactly AceCount entries from just past the header. Each entry's size field must be at
// least 4, a multiple of 4 and within AclSize before the walk steps by it. Bytes after the last
// counted entry are not inspected.
bool read_acl(const ACL *acl, std::vector<AceView> *entries, size_t *used) {
  if (acl == nullptr) return false;
  const ACL header = load<ACL>(acl);
  if (!valid_revision(header.AclRevision) || header.AclSize < kAclHeader || header.AclSize % 4 != 0) return false;
  const auto *base = reinterpret_cast<const BYTE *>(acl);
  size_t offset = kAclHeader;
  for (WORD i = 0; i < header.AceCount; ++i) {
    // An entry needs its 4-byte type, flags and size prefix inside the list before its size can be
    // read.
    if (header.AclSize - offset < 4) return false;
    const BYTE *at = base + offset;
    const WORD size = load<WORD>(at + 2);
    if (size < 4 || size % 4 != 0 || size > header.AclSize - offset) return false;
    AceView view;
    view.type = at[0];
    view.flags = at[1];
    // Only allowed and denied entries get their mask and SID read and validated. Other types are
    // kept with type and flags only and a null SID, so granted_by skips them.
    if (view.type == ACCESS_ALLOWED_ACE_TYPE || view.type == ACCESS_DENIED_ACE_TYPE) {
      if (size < kAceHeader || sid_size(at + kAceHeader, size - kAceHeader) == 0) return false;
      view.mask = load<DWORD>(at + 4);
      view.sid = at + kAceHeader;
    }
    if (entries != nullptr) entries->push_back(view);
    offset += size;
  }
  // `used` ends at the first byte after the last entry, which is where add_ace writes the next
  // one.
  if (used != nullptr) *used = offset;
  return true;
}

// Resolves a self-relative descriptor's nonzero offsets from its start, and copies an absolute
// one's pointers as they are. Owner, group and both lists are then validated; the SACL is checked
// but not returned.
bool read_descriptor(const void *descriptor, DescriptorView &out) {
  out = DescriptorView{};
  if (descriptor == nullptr) return false;
  const auto *bytes = static_cast<const BYTE *>(descriptor);
  if (bytes[0] != SECURITY_DESCRIPTOR_REVISION) return false;
  const WORD control = load<WORD>(bytes + 2);
  out.self_relative = (control & SE_SELF_RELATIVE) != 0;
  out.dacl_present = (control & SE_DACL_PRESENT) != 0;
  const void *sacl = nullptr;
  if (out.self_relative) {
    const auto relative = load<SECURITY_DESCRIPTOR_RELATIVE>(bytes);
    // A zero offset means that part is absent.
    const auto at = [&](DWORD offset) -> const void * { return offset == 0 ? nullptr : bytes + offset; };
    out.owner = at(relative.Owner);
    out.group = at(relative.Group);
    out.dacl = static_cast<const ACL *>(at(relative.Dacl));
    sacl = at(relative.Sacl);
  } else {
    const auto absolute = load<SECURITY_DESCRIPTOR>(bytes);
    out.owner = absolute.Owner;
    out.group = absolute.Group;
    out.dacl = absolute.Dacl;
    sacl = absolute.Sacl;
  }
  // A DACL pointer without SE_DACL_PRESENT is ignored. dacl is therefore null both for no DACL and
  // for a NULL DACL, and dacl_present tells the two apart.
  if (!out.dacl_present) out.dacl = nullptr;
  if ((control & SE_SACL_PRESENT) == 0) sacl = nullptr;
  if (out.owner != nullptr && sid_size(out.owner) == 0) return false;
  if (out.group != nullptr && sid_size(out.group) == 0) return false;
  if (out.dacl != nullptr && !read_acl(out.dacl, nullptr, nullptr)) return false;
  if (sacl != nullptr && !read_acl(static_cast<const ACL *>(sacl), nullptr, nullptr)) return false;
  return true;
}

}  // namespace plat

extern "C" {

// Builds a SID of 1 to 8 sub-authorities on the process heap, to be released with FreeSid. Only
// the first nSubAuthorityCount arguments are copied. Example: count 2 gives an 8 + 8 = 16-byte
// SID.
PLATAPI BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                             DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                             DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                             DWORD nSubAuthority6, DWORD nSubAuthority7, PSID *pSid) {
  // Cleared first so that every failure leaves *pSid null.
  if (pSid != nullptr) *pSid = nullptr;
  if (pIdentifierAuthority == nullptr || pSid == nullptr || nSubAuthorityCount == 0 ||
      nSubAuthorityCount > kMaxAllocatedSubAuthorities)
    return fail(ERROR_INVALID_PARAMETER);
  const DWORD parts[kMaxAllocatedSubAuthorities] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                                                    nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
  const size_t size = kSidHeader + 4u * nSubAuthorityCount;
  auto *sid = static_cast<BYTE *>(HeapAlloc(GetProcessHeap(), 0, size));
  if (sid == nullptr) return fail(ERROR_NOT_ENOUGH_MEMORY);
  sid[0] = SID_REVISION;
  sid[1] = nSubAuthorityCount;
  std::memcpy(sid + 2, pIdentifierAuthority->Value, 6);
  std::memcpy(sid + kSidHeader, parts, 4u * nSubAuthorityCount);
  *pSid = sid;
  return TRUE;
}

PLATAPI PVOID WINAPI FreeSid(PSID pSid) {
  if (pSid == nullptr) return nullptr;
  // Returns null on success, and the SID itself when the heap refuses to free it.
  return HeapFree(GetProcessHeap(), 0, pSid) ? nullptr : pSid;
}

PLATAPI DWORD WINAPI GetLengthSid(PSID pSid) {
  const size_t size = plat::sid_size(pSid);
  // Zero doubles as the failure value, with ERROR_INVALID_SID set.
  if (size == 0) SetLastError(ERROR_INVALID_SID);
  return static_cast<DWORD>(size);
}

PLATAPI BOOL WINAPI IsValidSid(PSID pSid) { return plat::sid_size(pSid) != 0 ? TRUE : fail(ERROR_INVALID_SID); }

PLATAPI BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
  if (plat::sid_size(pSid1) == 0 || plat::sid_size(pSid2) == 0) return fail(ERROR_INVALID_SID);
  // Two valid but different SIDs return FALSE with ERROR_SUCCESS, which separates "not equal" from
  // "not valid".
  return plat::sids_equal(pSid1, pSid2) ? TRUE : fail(ERROR_SUCCESS);
}

// Writes an empty list header only; the rest of the buffer is left untouched. A length below the
// header is ERROR_INSUFFICIENT_BUFFER. A length above the maximum or not a multiple of 4, or an
// unknown revision, is ERROR_INVALID_PARAMETER.
PLATAPI BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
  if (pAcl == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (nAclLength < kAclHeader) return fail(ERROR_INSUFFICIENT_BUFFER);
  if (nAclLength > kMaxAclSize || nAclLength % 4 != 0 || !valid_revision(dwAclRevision))
    return fail(ERROR_INVALID_PARAMETER);
  const ACL header{static_cast<BYTE>(dwAclRevision), 0, static_cast<WORD>(nAclLength), 0, 0};
  store(pAcl, header);
  return TRUE;
}

PLATAPI BOOL WINAPI IsValidAcl(PACL pAcl) { return plat::read_acl(pAcl, nullptr, nullptr) ? TRUE : fail(ERROR_INVALID_ACL); }

PLATAPI BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return add_ace(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, AccessMask, pSid);
}

PLATAPI BOOL WINAPI AddAccessAllowedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask,
                                          PSID pSid) {
  constexpr DWORD kInheritFlags =
      OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | NO_PROPAGATE_INHERIT_ACE | INHERIT_ONLY_ACE | INHERITED_ACE;
  // Only inheritance flags are accepted; any other bit is refused before the list is read.
  if ((AceFlags & ~kInheritFlags) != 0) return fail(ERROR_INVALID_PARAMETER);
  return add_ace(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, AccessMask, pSid, static_cast<BYTE>(AceFlags));
}

PLATAPI BOOL WINAPI AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return add_ace(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, AccessMask, pSid);
}

PLATAPI BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  if (pSecurityDescriptor == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (dwRevision != SECURITY_DESCRIPTOR_REVISION) return fail(ERROR_UNKNOWN_REVISION);
  // A fresh descriptor is absolute, with no owner, group, DACL or SACL and every control flag
  // clear.
  SECURITY_DESCRIPTOR empty{};
  empty.Revision = SECURITY_DESCRIPTOR_REVISION;
  store(pSecurityDescriptor, empty);
  return TRUE;
}

PLATAPI BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                              BOOL bDaclDefaulted) {
  SECURITY_DESCRIPTOR *sd = settable(pSecurityDescriptor);
  if (sd == nullptr) return FALSE;
  set_flag(sd, SE_DACL_PRESENT, bDaclPresent);
  // The defaulted flag is kept only while a DACL is present, and clearing presence also drops the
  // stored pointer.
  set_flag(sd, SE_DACL_DEFAULTED, bDaclPresent && bDaclDefaulted);
  sd->Dacl = bDaclPresent ? pDacl : nullptr;
  return TRUE;
}

PLATAPI BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner,
                                               BOOL bOwnerDefaulted) {
  return set_sid(pSecurityDescriptor, &SECURITY_DESCRIPTOR::Owner, SE_OWNER_DEFAULTED, pOwner, bOwnerDefaulted);
}

PLATAPI BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pGroup,
                                               BOOL bGroupDefaulted) {
  return set_sid(pSecurityDescriptor, &SECURITY_DESCRIPTOR::Group, SE_GROUP_DEFAULTED, pGroup, bGroupDefaulted);
}

// Accepts a descriptor with no owner or group, whereas AccessCheck refuses one that lacks either.
PLATAPI BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  plat::DescriptorView view;
  return plat::read_descriptor(pSecurityDescriptor, view) ? TRUE : fail(ERROR_INVALID_SECURITY_DESCR);
}

}  // extern "C"

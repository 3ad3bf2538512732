// Readers of the platform's security records (SIDs, access lists and
// descriptors) in caller memory, bounds-checked and alignment-safe, shared by
// the record functions and the access check.
#pragma once

#include <cstddef>
#include <vector>

#include "plat/security.h"

namespace plat {

// Bytes of the SID at `sid` when it is valid (revision 1, at most 15
// sub-authorities) and fits in `limit` bytes, else 0.
size_t sid_size(const void *sid, size_t limit = SECURITY_MAX_SID_SIZE);
bool sids_equal(const void *a, const void *b);

// One entry of an access list, as read from it.
struct AceView {
  BYTE type = 0;
  BYTE flags = 0;
  ACCESS_MASK mask = 0;
  const BYTE *sid = nullptr;  // null for entry types without a SID here
};

// The entries of a valid access list, and how many bytes they use from the
// list's start (header included); false when the list is not valid.
bool read_acl(const ACL *acl, std::vector<AceView> *entries, size_t *used);

// What a descriptor of either form says.
struct DescriptorView {
  const void *owner = nullptr;
  const void *group = nullptr;
  bool dacl_present = false;
  const ACL *dacl = nullptr;  // null while present: everyone gets everything
  bool self_relative = false;
};

// False when the descriptor is not valid (see IsValidSecurityDescriptor).
bool read_descriptor(const void *descriptor, DescriptorView &out);

// Rights the entries grant an identity (its groups: Everyone, Authenticated
// Users, Users and, for an administrator, Administrators), walked in order
// with inherit-only entries skipped. With `maximum` every entry counts;
// otherwise the walk stops once `wanted` is granted or a wanted right is
// denied first.
ACCESS_MASK granted_by(const std::vector<AceView> &entries, bool administrator, ACCESS_MASK wanted, bool maximum,
                       GENERIC_MAPPING *mapping);

}  // namespace plat

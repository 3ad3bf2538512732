// Reading back the owner and access list of a file or folder: what the
// UI's tests check after it sets the rights every user needs.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "plat/files.h"
#include "plat/security.h"

namespace melv::test {

// Compared with EqualSid as SIDs; shared by the reader and by make_administrators_only.
inline const std::vector<BYTE> kAdministrators = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};
inline const std::vector<BYTE> kEveryone = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};

// What GetFileSecurityW reads back of an object.
struct Rights {
  // Stays false when the read fails or no owner is set.
  bool owned_by_administrators = false;
  int entries = -1;  // -1: no list
  // Flags, mask and everyone describe only the list's first entry.
  BYTE flags = 0;
  DWORD mask = 0;
  bool everyone = false;
};

inline Rights rights_of(const char16_t *path) {
  Rights r;
  DWORD needed = 0;
  // With no buffer this call only reports in needed how many bytes the descriptor takes.
  GetFileSecurityW(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  // At least one byte, so the buffer is never empty even when no size came back.
  std::vector<BYTE> sd(needed ? needed : 1);
  // On failure every field keeps its default, so entries stays -1.
  if (!GetFileSecurityW(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, sd.data(), needed, &needed))
    return r;
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  PACL dacl = nullptr;
  if (GetSecurityDescriptorOwner(sd.data(), &owner, &defaulted) && owner)
    r.owned_by_administrators = EqualSid(owner, const_cast<BYTE *>(kAdministrators.data())) != 0;
  if (GetSecurityDescriptorDacl(sd.data(), &present, &dacl, &defaulted) && present && dacl) {
    r.entries = dacl->AceCount;
    void *entry = nullptr;
    // With an empty list GetAce fails and flags, mask and everyone keep their defaults while
    // entries is 0.
    if (GetAce(dacl, 0, &entry)) {
      const auto *ace = static_cast<ACCESS_ALLOWED_ACE *>(entry);
      r.flags = ace->Header.AceFlags;
      r.mask = ace->Mask;
      r.everyone = EqualSid(&const_cast<ACCESS_ALLOWED_ACE *>(ace)->SidStart, const_cast<BYTE *>(kEveryone.data())) != 0;
    }
  }
  return r;
}

// Everything only administrators may change, inherited below.
inline void make_administrators_only(const char16_t *path) {
  // 64 bytes hold the list header plus one allowed entry carrying the SID.
  std::vector<BYTE> acl_bytes(64);
  auto *acl = reinterpret_cast<PACL>(acl_bytes.data());
  std::vector<BYTE> admins = kAdministrators;
  EXPECT_TRUE(InitializeAcl(acl, 64, ACL_REVISION));
  // Object and container inheritance let files and folders below take the same entry.
  EXPECT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                    admins.data()));
  SECURITY_DESCRIPTOR sd{};
  EXPECT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  EXPECT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
  // Only the access list is written; the owner is left as it was.
  EXPECT_TRUE(SetFileSecurityW(path, DACL_SECURITY_INFORMATION, &sd));
}

}  // namespace melv::test

// Identity and security objects: the user name, tokens and impersonation,
// SIDs, access lists, descriptors and the access check, with the settings
// library's administrator check run step by step against them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/handles.h"
#include "plat/memory.h"
#include "plat/security.h"
#include "plat/sync.h"
#include "plat/testing.h"

namespace {
namespace identity_test {

// The offset of SubAuthority, 8, plus 4 bytes for each of the 2 sub-authorities: 8 + 2 * 4 = 16.
constexpr DWORD kAdminSidLength = 16;  // S-1-5-32-544

// The access check cases below depend on this setting to decide whether the caller counts as an
// administrator.
void set_administrator(bool on) {
  melv::test::write_platform_ini(on ? "[identity]\nadministrator = 1\n" : "[identity]\nadministrator = 0\n");
}

// ---- User name ------------------------------------------------------------

TEST(Identity, UserNameComesFromTheSettings) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  WCHAR buffer[UNLEN + 1];
  DWORD size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"alice");
  // The 5 characters of alice plus the terminator.
  EXPECT_EQ(size, 6u);  // with the terminator

  size = 5;
  buffer[0] = u'#';
  SetLastError(0);
  // A 5-unit buffer is one unit short. The call fails, reports the 6 units it needs and leaves the
  // buffer untouched.
  EXPECT_FALSE(GetUserNameW(buffer, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(buffer[0], u'#');

  size = 0;
  // A null buffer with a size of 0 still gets the needed size written back.
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(size, 6u);
  // With no size pointer there is nowhere to report the size, so the call refuses with a parameter
  // error.
  EXPECT_FALSE(GetUserNameW(buffer, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Identity, AProcessStartedAsAnotherUserNamesItInItsEnvironment) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  ASSERT_EQ(setenv("MELVPLAT_USER", "bob", 1), 0);
  // The environment variable overrides the settings file, but only after a reload does the layer
  // see the change.
  PlatTestReloadSettings();
  WCHAR buffer[UNLEN + 1];
  DWORD size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"bob");
  // This restores the environment and reloads, so the check below sees the name from the settings
  // again.
  ASSERT_EQ(unsetenv("MELVPLAT_USER"), 0);
  PlatTestReloadSettings();
  size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"alice");
}

// ---- Tokens -----------------------------------------------------------------

// OpenThreadToken's answer for the calling thread: its error, 0 on success.
DWORD thread_token_error() {
  // The token starts as INVALID_HANDLE_VALUE so that the failure branch can show the call wrote
  // null.
  HANDLE token = INVALID_HANDLE_VALUE;
  SetLastError(0);
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    EXPECT_EQ(token, nullptr);
    return GetLastError();
  }
  // A token that opens is a live handle of the token kind, and it is closed here so no handle is
  // left behind.
  EXPECT_EQ(PlatHandleKindOf(token), PLAT_HANDLE_TOKEN);
  EXPECT_TRUE(CloseHandle(token));
  return 0;
}

TEST(Identity, ThreadTokenExistsOnlyWhileImpersonating) {
  EXPECT_EQ(thread_token_error(), static_cast<DWORD>(ERROR_NO_TOKEN));
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  // A result of 0 means the token opened.
  EXPECT_EQ(thread_token_error(), 0u);
  // Impersonation is the calling thread's alone.
  DWORD other = 0;
  // The second thread never impersonated, so it has no token even while this thread does.
  std::thread([&] { other = thread_token_error(); }).join();
  EXPECT_EQ(other, static_cast<DWORD>(ERROR_NO_TOKEN));
  EXPECT_TRUE(RevertToSelf());
  EXPECT_EQ(thread_token_error(), static_cast<DWORD>(ERROR_NO_TOKEN));
  // Reverting when the thread is not impersonating still succeeds.
  EXPECT_TRUE(RevertToSelf());  // also without a token

  ASSERT_TRUE(ImpersonateSelf(SecurityAnonymous));
  // An anonymous-level token is set, but it cannot be opened.
  EXPECT_EQ(thread_token_error(), static_cast<DWORD>(ERROR_CANT_OPEN_ANONYMOUS));
  // Reverting here means the next test starts with no thread token.
  RevertToSelf();
}

TEST(Identity, TokensOpenOnlyForTheCallersOwnThreadAndProcess) {
  // This is the baseline count; every handle opened below must be closed by the end.
  const LONG handles = PlatHandleCount();
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_EQ(PlatHandleKindOf(token), PLAT_HANDLE_TOKEN);
  EXPECT_TRUE(CloseHandle(token));

  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HANDLE not_a_thread = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &not_a_thread));
  // A real thread token exists while impersonating, so these failures come from the handle alone:
  // null, a token handle, and the process pseudo handle.
  for (HANDLE wrong : {static_cast<HANDLE>(nullptr), not_a_thread, GetCurrentProcess()}) {
    EXPECT_FALSE(OpenThreadToken(wrong, TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // The thread pseudo handle is not a process handle, so the process token call refuses it.
  EXPECT_FALSE(OpenProcessToken(GetCurrentThread(), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A null output pointer is a parameter error, not a handle error.
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(not_a_thread);
  RevertToSelf();
  EXPECT_EQ(PlatHandleCount(), handles);
}

TEST(Identity, ImpersonationCanBeMadeToFail) {
  // This injects a failure into impersonation, and the error given here is what GetLastError then
  // reports.
  PlatTestSetFault(PLAT_FAULT_TOKEN_IMPERSONATE, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(ImpersonateSelf(SecurityImpersonation));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // The failed impersonation leaves no thread token behind.
  EXPECT_EQ(thread_token_error(), static_cast<DWORD>(ERROR_NO_TOKEN));
}

// ---- SIDs -------------------------------------------------------------------

PSID allocate_sid(SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD a = 0, DWORD b = 0) {
  // The SID stays null if the call fails. Every sub-authority after the second is 0.
  PSID sid = nullptr;
  EXPECT_TRUE(AllocateAndInitializeSid(&authority, count, a, b, 0, 0, 0, 0, 0, 0, &sid));
  return sid;
}

TEST(Identity, SidsAreThePlatformsRecords) {
  // SIDs are counted allocations, so after FreeSid the count must return to this value.
  const LONG blocks = PlatTestLiveBlocks();
  PSID admins = allocate_sid(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
  PSID users = allocate_sid(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS);
  PSID everyone = allocate_sid(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID);
  ASSERT_TRUE(admins && users && everyone);
  const BYTE expected[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};
  // 16 bytes, as kAdminSidLength works out; the record is then compared byte for byte.
  ASSERT_EQ(GetLengthSid(admins), kAdminSidLength);
  EXPECT_EQ(std::memcmp(admins, expected, sizeof expected), 0);
  // One sub-authority: 8 + 4 = 12.
  EXPECT_EQ(GetLengthSid(everyone), 12u);
  EXPECT_TRUE(IsValidSid(admins));

  PSID admins_again = allocate_sid(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
  EXPECT_TRUE(EqualSid(admins, admins_again));
  // A valid but different pair fails with the last error set to 0. The invalid SID below fails
  // with ERROR_INVALID_SID instead, so a caller can tell a mismatch from a bad record.
  SetLastError(123);
  EXPECT_FALSE(EqualSid(admins, users));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_FALSE(EqualSid(admins, everyone));

  BYTE broken[16];
  std::memcpy(broken, expected, sizeof broken);
  broken[0] = 2;  // revision
  EXPECT_FALSE(IsValidSid(broken));
  // GetLengthSid gives 0 for an invalid record and sets ERROR_INVALID_SID.
  EXPECT_EQ(GetLengthSid(broken), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID));
  EXPECT_FALSE(EqualSid(admins, broken));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID));
  broken[0] = 1;
  // 16 is more than the 8 sub-authorities the allocator accepts, so the record is invalid.
  broken[1] = 16;  // sub-authorities
  EXPECT_FALSE(IsValidSid(broken));

  // FreeSid returns null for each record.
  for (PSID sid : {admins, admins_again, users, everyone}) EXPECT_EQ(FreeSid(sid), nullptr);
  EXPECT_EQ(PlatTestLiveBlocks(), blocks);
}

TEST(Identity, SidAllocationRefusals) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  // The pointer is non-null on purpose, because every failure must write null back.
  PSID sid = reinterpret_cast<PSID>(1);
  // 0 and 9 fall outside the 1 to 8 sub-authorities that are accepted.
  for (const BYTE count : {BYTE{0}, BYTE{9}}) {
    EXPECT_FALSE(AllocateAndInitializeSid(&nt, count, 1, 2, 3, 4, 5, 6, 7, 8, &sid)) << int(count);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(sid, nullptr);
  }
  EXPECT_FALSE(AllocateAndInitializeSid(nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
  // The first allocation after this point fails, so the call reports ERROR_NOT_ENOUGH_MEMORY, and
  // the retry after it succeeds.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 8, 1, 2, 3, 4, 5, 6, 7, 8, &sid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(sid, nullptr);
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 8, 1, 2, 3, 4, 5, 6, 7, 8, &sid));
  // 8 sub-authorities: 8 + 8 * 4 = 40.
  EXPECT_EQ(GetLengthSid(sid), 40u);
  EXPECT_EQ(static_cast<PISID>(sid)->SubAuthority[7], 8u);
  FreeSid(sid);
}

// ---- Access lists and descriptors -------------------------------------------

TEST(Identity, AccessListSizesAndRevisions) {
  // The buffer is big enough for the 0x10000 case, so a refusal there comes from the length check
  // and not from a short buffer.
  alignas(4) BYTE buffer[0x10000 + 8];
  auto *acl = reinterpret_cast<PACL>(buffer);
  struct Case {
    DWORD length;
    DWORD revision;
    DWORD error;  // 0: accepted
  };
  // Accepted are the 8-byte minimum, multiples of 4 up to 0xFFFC, and both list revisions. Refused
  // are 4 bytes (too small for the header), 10 (not a multiple of 4), 0x10000 (too large for the
  // 16-bit size field), and revisions 3 and 1.
  const Case cases[] = {{8, ACL_REVISION, 0},
                        {12, ACL_REVISION_DS, 0},
                        {0xFFFC, ACL_REVISION, 0},
                        {4, ACL_REVISION, ERROR_INSUFFICIENT_BUFFER},
                        {10, ACL_REVISION, ERROR_INVALID_PARAMETER},
                        {0x10000, ACL_REVISION, ERROR_INVALID_PARAMETER},
                        {16, 3, ERROR_INVALID_PARAMETER},
                        {16, 1, ERROR_INVALID_PARAMETER}};
  for (const Case &c : cases) {
    SetLastError(0);
    // The result is compared as a boolean, since success is any nonzero value.
    EXPECT_EQ(InitializeAcl(acl, c.length, c.revision) != FALSE, c.error == 0) << c.length << "/" << c.revision;
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error) << c.length << "/" << c.revision;
      continue;
    }
    // A fresh list records its size and revision and holds no entries.
    EXPECT_EQ(acl->AclSize, c.length);
    EXPECT_EQ(acl->AceCount, 0u);
    EXPECT_EQ(acl->AclRevision, c.revision);
    EXPECT_TRUE(IsValidAcl(acl));
  }
}

TEST(Identity, AccessListEntriesFillTheirRoomExactly) {
  PSID admins = allocate_sid(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
  // The administrator check's list: room for one entry, the SID's length + 16.
  alignas(4) BYTE buffer[64] = {};
  auto *acl = reinterpret_cast<PACL>(buffer);
  // 16 + 16 = 32 bytes: the 8-byte list header plus one entry of 8 + 16 bytes, with no room to
  // spare.
  ASSERT_TRUE(InitializeAcl(acl, GetLengthSid(admins) + 16, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, 3, admins));
  EXPECT_EQ(acl->AceCount, 1u);
  // The first entry follows the list header directly.
  const auto *ace = reinterpret_cast<const ACCESS_ALLOWED_ACE *>(buffer + sizeof(ACL));
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  // An entry is its 8-byte fixed part followed by the SID.
  EXPECT_EQ(ace->Header.AceSize, 8 + kAdminSidLength);
  EXPECT_EQ(ace->Mask, 3u);
  EXPECT_EQ(std::memcmp(&ace->SidStart, admins, kAdminSidLength), 0);
  EXPECT_TRUE(IsValidAcl(acl));

  SetLastError(0);
  // The list is full, so the add fails and the entry count stays at 1.
  EXPECT_FALSE(AddAccessDeniedAce(acl, ACL_REVISION, 1, admins));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALLOTTED_SPACE_EXCEEDED));
  EXPECT_EQ(acl->AceCount, 1u);

  // 64 bytes hold two entries: 8 + 24 + 24 = 56.
  ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
  BYTE bad_sid[16] = {3};
  // The first byte, the revision, is 3, so the SID is refused.
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 1, bad_sid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID));
  // An entry revision of 1 is refused with ERROR_REVISION_MISMATCH.
  EXPECT_FALSE(AddAccessAllowedAce(acl, 1, 1, admins));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REVISION_MISMATCH));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, 1, admins));
  ASSERT_TRUE(AddAccessDeniedAce(acl, ACL_REVISION, 2, admins));
  EXPECT_EQ(acl->AceCount, 2u);

  // Entries claimed beyond the list's size make it invalid.
  acl->AceCount = 3;
  EXPECT_FALSE(IsValidAcl(acl));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACL));
  // An add on an invalid list is refused with ERROR_INVALID_ACL.
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 1, admins));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACL));
  acl->AceCount = 2;
  buffer[sizeof(ACL) + 2] = 6;  // the first entry's size: not a multiple of 4
  EXPECT_FALSE(IsValidAcl(acl));
  FreeSid(admins);
}

TEST(Identity, DescriptorsOfBothForms) {
  PSID admins = allocate_sid(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
  SECURITY_DESCRIPTOR sd;
  // The 0xFF fill means the calls below see non-zero bytes before initialisation.
  std::memset(&sd, 0xFF, sizeof sd);
  SetLastError(0);
  // Revision 2 is refused.
  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_REVISION));
  EXPECT_FALSE(SetSecurityDescriptorOwner(&sd, admins, FALSE));  // not initialised
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  // Initialising clears the control flags and the owner.
  EXPECT_EQ(sd.Control, 0u);
  EXPECT_EQ(sd.Owner, nullptr);
  EXPECT_TRUE(IsValidSecurityDescriptor(&sd));

  // TRUE here sets SE_OWNER_DEFAULTED. The group is set with FALSE, so no group flag appears
  // below.
  ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, admins, TRUE));
  ASSERT_TRUE(SetSecurityDescriptorGroup(&sd, admins, FALSE));
  // A present DACL may be null. Passing defaulted as TRUE adds SE_DACL_DEFAULTED.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, TRUE));
  EXPECT_EQ(sd.Owner, admins);
  EXPECT_EQ(sd.Group, admins);
  EXPECT_EQ(sd.Control, SE_OWNER_DEFAULTED | SE_DACL_PRESENT | SE_DACL_DEFAULTED);
  EXPECT_TRUE(IsValidSecurityDescriptor(&sd));
  // Marking the DACL absent clears both DACL flags and leaves only the owner's flag.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, FALSE, nullptr, TRUE));
  EXPECT_EQ(sd.Control, SE_OWNER_DEFAULTED);

  BYTE bad_sid[16] = {1, 16};
  // The setter accepts this SID; only the validity check catches its 16 sub-authorities.
  ASSERT_TRUE(SetSecurityDescriptorGroup(&sd, bad_sid, FALSE));
  SetLastError(0);
  EXPECT_FALSE(IsValidSecurityDescriptor(&sd));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));

  // A self-relative descriptor: owner and group at offsets, no DACL. It is
  // read, never changed.
  alignas(4) BYTE relative[sizeof(SECURITY_DESCRIPTOR_RELATIVE) + 2 * kAdminSidLength] = {};
  // Owner and Group hold byte offsets from the start of the buffer. The owner SID follows the
  // header, and the group SID follows the owner.
  SECURITY_DESCRIPTOR_RELATIVE header{};
  header.Revision = SECURITY_DESCRIPTOR_REVISION;
  header.Control = SE_SELF_RELATIVE;
  header.Owner = sizeof header;
  header.Group = sizeof header + kAdminSidLength;
  std::memcpy(relative, &header, sizeof header);
  std::memcpy(relative + header.Owner, admins, kAdminSidLength);
  std::memcpy(relative + header.Group, admins, kAdminSidLength);
  EXPECT_TRUE(IsValidSecurityDescriptor(relative));
  // A self-relative descriptor cannot be changed in place.
  EXPECT_FALSE(SetSecurityDescriptorDacl(relative, TRUE, nullptr, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
  // A bad revision in the group SID makes the whole descriptor invalid.
  relative[header.Group] = 9;  // the group SID's revision
  EXPECT_FALSE(IsValidSecurityDescriptor(relative));
  EXPECT_FALSE(IsValidSecurityDescriptor(nullptr));
  FreeSid(admins);
}

// ---- The access check ---------------------------------------------------------

constexpr GENERIC_MAPPING kMapping = {1, 2, 0, 3};  // the administrator check's

// Values index Descriptor's SID array in this order. Nobody is a null-authority SID that no test
// token holds.
enum class Who { Everyone, Users, Administrators, Nobody };

// Describes one DACL entry to build: the entry type, whose SID it names, the rights mask, and
// header flags that are written after the add.
struct Entry {
  BYTE type;
  Who who;
  ACCESS_MASK mask;
  BYTE flags = 0;
};

// A descriptor owned by Administrators whose DACL holds `entries`.
class Descriptor {
 public:
  // The constructor allocates the four SIDs in Who order, appends one entry per element to the
  // list in acl_bytes_, and points sd_ at that list and at the Administrators SID. Because sd_
  // holds pointers into this object, copying is deleted.
  explicit Descriptor(const std::vector<Entry> &entries) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY null_authority = SECURITY_NULL_SID_AUTHORITY;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sids_[0]);
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &sids_[1]);
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                             &sids_[2]);
    AllocateAndInitializeSid(&null_authority, 1, 0, 0, 0, 0, 0, 0, 0, 0, &sids_[3]);
    InitializeAcl(acl(), sizeof acl_bytes_, ACL_REVISION);
    for (const Entry &e : entries) {
      PSID sid = sids_[static_cast<int>(e.who)];
      EXPECT_TRUE(e.type == ACCESS_ALLOWED_ACE_TYPE ? AddAccessAllowedAce(acl(), ACL_REVISION, e.mask, sid)
                                                    : AddAccessDeniedAce(acl(), ACL_REVISION, e.mask, sid));
      // Flags are not part of the add calls; set them in the entry written last.
      BYTE *at = acl_bytes_ + sizeof(ACL);
      // This steps over AceCount - 1 entries by their sizes to reach the entry just added, which
      // is always the last one.
      for (WORD i = 1; i < acl()->AceCount; ++i) at += reinterpret_cast<ACE_HEADER *>(at)->AceSize;
      reinterpret_cast<ACE_HEADER *>(at)->AceFlags = e.flags;
    }
    InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION);
    // The DACL is present and not defaulted, so the access check walks this list.
    SetSecurityDescriptorDacl(&sd_, TRUE, acl(), FALSE);
    SetSecurityDescriptorOwner(&sd_, sids_[2], FALSE);
    SetSecurityDescriptorGroup(&sd_, sids_[2], FALSE);
  }
  ~Descriptor() {
    // The destructor frees all four SIDs, and sd_ points at them, so it must not be used after
    // this.
    for (PSID sid : sids_) FreeSid(sid);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;

  PSECURITY_DESCRIPTOR get() { return &sd_; }
  SECURITY_DESCRIPTOR &record() { return sd_; }
  PACL acl() { return reinterpret_cast<PACL>(acl_bytes_); }

 private:
  // The same order as Who: everyone, users, administrators, nobody.
  PSID sids_[4] = {};
  // Each entry takes 8 bytes plus its SID, so 256 bytes cover the short lists the tests build.
  alignas(4) BYTE acl_bytes_[256] = {};
  SECURITY_DESCRIPTOR sd_{};
};

// A token of the calling thread, as the administrator check opens it.
class ThreadToken {
 public:
  // Impersonation comes first, because a thread token exists only while the thread impersonates.
  ThreadToken() {
    EXPECT_TRUE(ImpersonateSelf(SecurityImpersonation));
    EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token_));
  }
  ~ThreadToken() {
    // The token is closed before reverting, the reverse of the constructor's order.
    CloseHandle(token_);
    RevertToSelf();
  }
  ThreadToken(const ThreadToken &) = delete;
  ThreadToken &operator=(const ThreadToken &) = delete;
  HANDLE get() const { return token_; }

 private:
  HANDLE token_ = nullptr;
};

struct Answer {
  // called holds AccessCheck's own return value, and status holds whether access was granted.
  BOOL called = FALSE;
  BOOL status = FALSE;
  // No case expects this value, so every checked call must overwrite granted.
  DWORD granted = 0xDEADBEEF;
  DWORD error = 0;
};

Answer check(PSECURITY_DESCRIPTOR sd, HANDLE token, DWORD desired) {
  PRIVILEGE_SET privileges;
  // sizeof(PRIVILEGE_SET), which is 20 bytes, more than the 8 the check needs.
  DWORD privileges_length = sizeof privileges;
  GENERIC_MAPPING mapping = kMapping;
  Answer a;
  // The last error is cleared so that error reflects only this AccessCheck.
  SetLastError(0);
  a.called = AccessCheck(sd, token, desired, &mapping, &privileges, &privileges_length, &a.granted, &a.status);
  a.error = GetLastError();
  return a;
}

TEST(Identity, AccessCheckWalksTheListInOrder) {
  constexpr BYTE kAllow = ACCESS_ALLOWED_ACE_TYPE;
  constexpr BYTE kDeny = ACCESS_DENIED_ACE_TYPE;
  struct Case {
    const char *what;
    std::vector<Entry> entries;
    DWORD desired;
    bool administrator;
    DWORD granted;  // 0: refused
  };
  // Entries are taken in list order. A denial blocks the rights it names before any later grant of
  // them, and a grant met first is not undone. Every asked right must come from entries the token
  // matches, so Users granting 1 cannot give a standard user 3. MAXIMUM_ALLOWED returns all
  // matched rights, so 3 minus the denied 1 gives 2. Generic rights in entries are mapped, so
  // GENERIC_WRITE becomes 2. Inherit-only entries are skipped, and asking for 0 or for
  // ACCESS_SYSTEM_SECURITY is refused.
  const Case cases[] = {
      {"administrators, standard user", {{kAllow, Who::Administrators, 3}}, 1, false, 0},
      {"administrators, administrator", {{kAllow, Who::Administrators, 3}}, 1, true, 1},
      {"everyone", {{kAllow, Who::Everyone, 1}}, 1, false, 1},
      {"users", {{kAllow, Who::Users, 1}}, 1, false, 1},
      {"a SID the token lacks", {{kAllow, Who::Nobody, 3}}, 1, true, 0},
      {"denied first", {{kDeny, Who::Everyone, 1}, {kAllow, Who::Everyone, 3}}, 1, false, 0},
      {"granted first", {{kAllow, Who::Everyone, 1}, {kDeny, Who::Everyone, 1}}, 1, false, 1},
      {"a denial of another right", {{kDeny, Who::Everyone, 2}, {kAllow, Who::Everyone, 3}}, 1, false, 1},
      {"rights from two entries", {{kAllow, Who::Users, 1}, {kAllow, Who::Administrators, 2}}, 3, false, 0},
      {"rights from two entries, administrator",
       {{kAllow, Who::Users, 1}, {kAllow, Who::Administrators, 2}},
       3,
       true,
       3},
      {"maximum, standard user",
       {{kAllow, Who::Users, 1}, {kAllow, Who::Administrators, 2}},
       MAXIMUM_ALLOWED,
       false,
       1},
      {"maximum, administrator",
       {{kAllow, Who::Users, 1}, {kAllow, Who::Administrators, 2}},
       MAXIMUM_ALLOWED,
       true,
       3},
      {"maximum after a denial", {{kDeny, Who::Everyone, 1}, {kAllow, Who::Everyone, 3}}, MAXIMUM_ALLOWED, false, 2},
      {"generic right in an entry", {{kAllow, Who::Everyone, GENERIC_WRITE}}, 2, false, 2},
      {"inherit-only entry", {{kAllow, Who::Everyone, 1, INHERIT_ONLY_ACE}}, 1, false, 0},
      {"empty list", {}, 1, true, 0},
      {"nothing asked", {{kAllow, Who::Everyone, 3}}, 0, false, 0},
      {"security list right", {{kAllow, Who::Everyone, ACCESS_SYSTEM_SECURITY | 1}}, ACCESS_SYSTEM_SECURITY, true,
       0},
  };
  for (const Case &c : cases) {
    set_administrator(c.administrator);
    // Each case gets a fresh descriptor and token, both torn down at the end of the iteration, so
    // no impersonation carries over into the next case.
    Descriptor sd(c.entries);
    ThreadToken token;
    const Answer a = check(sd.get(), token.get(), c.desired);
    EXPECT_TRUE(a.called) << c.what;
    EXPECT_EQ(a.status != FALSE, c.granted != 0) << c.what;
    EXPECT_EQ(a.granted, c.granted) << c.what;
    // A refusal is still a successful call: AccessCheck returns TRUE with status FALSE and sets
    // ERROR_ACCESS_DENIED.
    EXPECT_EQ(a.error, c.granted != 0 ? 0u : static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.what;
  }
}

TEST(Identity, AccessCheckWithoutAListGrantsEverything) {
  Descriptor sd({});
  ThreadToken token;
  // A DACL that is present but null allows everything.
  ASSERT_TRUE(SetSecurityDescriptorDacl(sd.get(), TRUE, nullptr, FALSE));  // the null access list
  Answer a = check(sd.get(), token.get(), 1);
  EXPECT_TRUE(a.status);
  EXPECT_EQ(a.granted, 1u);
  a = check(sd.get(), token.get(), MAXIMUM_ALLOWED);
  EXPECT_TRUE(a.status);
  // MAXIMUM_ALLOWED grants the mapping's GenericAll, which is 3.
  EXPECT_EQ(a.granted, kMapping.GenericAll);
  ASSERT_TRUE(SetSecurityDescriptorDacl(sd.get(), FALSE, nullptr, FALSE));  // no list at all
  EXPECT_TRUE(check(sd.get(), token.get(), 2).status);
}

TEST(Identity, AccessCheckRefusals) {
  set_administrator(true);
  Descriptor sd({{ACCESS_ALLOWED_ACE_TYPE, Who::Everyone, 3}});
  ThreadToken token;
  // Each of these must make the call itself fail, not merely refuse access.
  const auto failure = [&](PSECURITY_DESCRIPTOR descriptor, HANDLE t, DWORD desired) {
    const Answer a = check(descriptor, t, desired);
    EXPECT_FALSE(a.called);
    return a.error;
  };
  HANDLE primary = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &primary));
  // The process token is a primary token, and the check needs an impersonation token.
  EXPECT_EQ(failure(sd.get(), primary, 1), static_cast<DWORD>(ERROR_NO_IMPERSONATION_TOKEN));
  CloseHandle(primary);
  HANDLE no_query = nullptr;
  // This token is opened without TOKEN_QUERY, and the check refuses it with access denied.
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE, TRUE, &no_query));
  EXPECT_EQ(failure(sd.get(), no_query, 1), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(no_query);
  // The thread pseudo handle is not a token handle.
  EXPECT_EQ(failure(sd.get(), GetCurrentThread(), 1), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Desired rights must already be mapped, so a generic bit in them is refused.
  EXPECT_EQ(failure(sd.get(), token.get(), GENERIC_READ), static_cast<DWORD>(ERROR_GENERIC_NOT_MAPPED));
  EXPECT_EQ(failure(nullptr, token.get(), 1), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
  // The owner is kept so that owner and group can be restored after each one is cleared.
  PSID owner = sd.record().Owner;
  SetSecurityDescriptorOwner(sd.get(), nullptr, FALSE);
  EXPECT_EQ(failure(sd.get(), token.get(), 1), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
  SetSecurityDescriptorOwner(sd.get(), owner, FALSE);
  SetSecurityDescriptorGroup(sd.get(), nullptr, FALSE);
  EXPECT_EQ(failure(sd.get(), token.get(), 1), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
  SetSecurityDescriptorGroup(sd.get(), owner, FALSE);

  // An anonymous-level token cannot be opened; an identification one is enough.
  {
    // This block does not revert; the ThreadToken destructor reverts at the end of the test.
    ASSERT_TRUE(ImpersonateSelf(SecurityIdentification));
    HANDLE identification = nullptr;
    ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &identification));
    EXPECT_TRUE(check(sd.get(), identification, 1).status);
    CloseHandle(identification);
  }

  PRIVILEGE_SET privileges;
  // 4 bytes cannot hold a privilege set, so the call fails and writes back the 8 bytes it needs.
  // The next call then uses that length.
  DWORD length = 4;
  GENERIC_MAPPING mapping = kMapping;
  DWORD granted = 0;
  BOOL status = TRUE;
  EXPECT_FALSE(AccessCheck(sd.get(), token.get(), 1, &mapping, &privileges, &length, &granted, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, 8u);
  EXPECT_TRUE(AccessCheck(sd.get(), token.get(), 1, &mapping, &privileges, &length, &granted, &status));
  // The grant used no privileges.
  EXPECT_EQ(privileges.PrivilegeCount, 0u);
  // A null generic mapping is a parameter error.
  EXPECT_FALSE(AccessCheck(sd.get(), token.get(), 1, nullptr, &privileges, &length, &granted, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// ---- The settings library's administrator check -------------------------------

// Every step of the settings library's administrator check, against the
// layer: 1 when the caller's token passes an access check against a
// descriptor that grants access to the built-in Administrators group, else 0
// (also when any step before the check fails).
DWORD check_administrator() {
  // The result is kept so that only a successful impersonation is reverted at the end.
  const BOOL impersonated = ImpersonateSelf(SecurityImpersonation);
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    // The check falls back to the process token only when the thread has no token. Any other
    // failure leaves token null, and the answer is then 0.
    if (GetLastError() == ERROR_NO_TOKEN && !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
      token = nullptr;
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL acl = nullptr;
  BOOL status = FALSE;
  // Each later step runs only if every earlier one succeeded, and a skipped step leaves status
  // FALSE.
  if (token != nullptr && AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                                   0, 0, 0, 0, 0, &admins)) {
    sd = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    // 16 + 16 = 32 bytes: the list header plus exactly one entry for this SID.
    const DWORD acl_size = GetLengthSid(admins) + 16;
    acl = static_cast<PACL>(LocalAlloc(LPTR, acl_size));
    if (sd != nullptr && acl != nullptr && InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
        InitializeAcl(acl, acl_size, ACL_REVISION) && AddAccessAllowedAce(acl, ACL_REVISION, 3, admins) &&
        SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE) && SetSecurityDescriptorGroup(sd, admins, FALSE) &&
        SetSecurityDescriptorOwner(sd, admins, FALSE) && IsValidSecurityDescriptor(sd)) {
      GENERIC_MAPPING mapping = kMapping;
      PRIVILEGE_SET privileges;
      // 20 is sizeof(PRIVILEGE_SET), as the headers test checks.
      DWORD privileges_length = 20;
      DWORD granted = 0;
      // A failed call counts as no, whatever status holds.
      if (!AccessCheck(sd, token, 1, &mapping, &privileges, &privileges_length, &granted, &status)) status = FALSE;
    }
  }
  // Each resource is freed only if it was obtained, in reverse order of creation, so every early
  // exit can share this cleanup.
  if (acl != nullptr) LocalFree(acl);
  if (sd != nullptr) LocalFree(sd);
  if (admins != nullptr) FreeSid(admins);
  if (token != nullptr) CloseHandle(token);
  if (impersonated) RevertToSelf();
  return status ? 1u : 0u;
}

TEST(Identity, AdministratorCheckFollowsTheSettingNotTheUid) {
  // CI runs as root: the flag, not the uid, must decide.
  RecordProperty("euid", static_cast<int>(::geteuid()));
  set_administrator(false);
  EXPECT_EQ(check_administrator(), 0u);
  set_administrator(true);
  EXPECT_EQ(check_administrator(), 1u);
  melv::test::write_platform_ini("");  // the default machine's user is standard
  EXPECT_EQ(check_administrator(), 0u);
  // Nothing stays behind: no token handle, no block, no impersonation.
  EXPECT_EQ(thread_token_error(), static_cast<DWORD>(ERROR_NO_TOKEN));
}

TEST(Identity, OpenThreadTokenBeforeImpersonatingFailsWithNoToken) {
  HANDLE token = nullptr;
  SetLastError(0);
  // No impersonation has happened in this test, so the thread has no token. The call fails and
  // sets the output to null.
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), 1008u);
  EXPECT_EQ(token, nullptr);
}

TEST(Identity, AdministratorCheckAnswersNoWhenAStepFails) {
  set_administrator(true);
  const LONG handles = PlatHandleCount();
  const LONG blocks = PlatTestLiveBlocks();
  // Each allocation of the check fails in turn, until none is left to fail.
  for (LONG n = 1;; ++n) {
    // Arms a failure for the n-th allocation from this point.
    PlatTestFailAllocation(n, FALSE);
    const LONG before = PlatTestAllocationCount();
    const DWORD answer = check_administrator();
    // If the run made at least n allocations, the n-th one was reached and failed. Otherwise
    // nothing failed, and n is past the check's last allocation.
    const bool failed_one = PlatTestAllocationCount() - before >= n;
    // 0 disarms the failure before the counts are checked.
    PlatTestFailAllocation(0, FALSE);
    // Every failing path must still release its handles and blocks.
    EXPECT_EQ(PlatHandleCount(), handles) << n;
    EXPECT_EQ(PlatTestLiveBlocks(), blocks) << n;
    if (!failed_one) {
      EXPECT_EQ(answer, 1u) << n;
      EXPECT_GT(n, 3) << "the SID, the descriptor and the list are allocated";
      break;
    }
    EXPECT_EQ(answer, 0u) << n;
  }
  // Without impersonation the process token is a primary token, which the
  // access check refuses: the answer is no, even for an administrator.
  PlatTestSetFault(PLAT_FAULT_TOKEN_IMPERSONATE, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(check_administrator(), 0u);
  // An unchanged count shows that the process token opened as the fallback was closed.
  EXPECT_EQ(PlatHandleCount(), handles);
}

}  // namespace identity_test
}  // namespace

/* Identity and security objects: the user name, tokens and impersonation,
 * security identifiers (SIDs), access lists (ACLs), security descriptors and
 * the access check.
 *
 * Identity comes from the platform settings, not from the host: [identity]
 * user_name is the user, and [identity] administrator decides whether the
 * user's tokens carry the built-in Administrators group (S-1-5-32-544). The
 * process's own uid plays no part, so a process running as root is a
 * standard user unless the settings say otherwise.
 *
 * A token holds the identity as it was when the token came to be (at
 * ImpersonateSelf for a thread token, at OpenProcessToken for the process
 * token). Its groups are Everyone (S-1-1-0), Authenticated Users (S-1-5-11),
 * Users (S-1-5-32-545) and, with the administrator flag, Administrators. The
 * layer gives users no SIDs of their own, so an access list entry grants or
 * denies only through these groups.
 *
 * SIDs, ACLs and descriptors are the platform's binary records and are
 * built in the caller's memory; AllocateAndInitializeSid takes its block from
 * the process heap (counted, see plat/testing.h). */
#ifndef PLAT_SECURITY_H
#define PLAT_SECURITY_H

#include "plat/types.h"

/* Standard and special access rights (DELETE and SYNCHRONIZE are in
 * plat/files.h). */
#define READ_CONTROL 0x00020000u
#define WRITE_DAC 0x00040000u
#define WRITE_OWNER 0x00080000u
#define ACCESS_SYSTEM_SECURITY 0x01000000u
#define MAXIMUM_ALLOWED 0x02000000u

typedef DWORD ACCESS_MASK, *PACCESS_MASK;

typedef struct _GENERIC_MAPPING {
  ACCESS_MASK GenericRead;
  ACCESS_MASK GenericWrite;
  ACCESS_MASK GenericExecute;
  ACCESS_MASK GenericAll;
} GENERIC_MAPPING, *PGENERIC_MAPPING;

/* ---- User name -------------------------------------------------------- */

#define UNLEN 256

/* *pcbBuffer is in characters, the terminator included, both ways: too
 * small a buffer fails with ERROR_INSUFFICIENT_BUFFER and the size needed. */
PLAT_EXTERN_C_BEGIN
PLATAPI BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
PLAT_EXTERN_C_END

/* ---- Tokens and impersonation ----------------------------------------- */

typedef enum _SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous = 0,
  SecurityIdentification = 1,
  SecurityImpersonation = 2,
  SecurityDelegation = 3
} SECURITY_IMPERSONATION_LEVEL, *PSECURITY_IMPERSONATION_LEVEL;

#define TOKEN_ASSIGN_PRIMARY 0x0001u
#define TOKEN_DUPLICATE 0x0002u
#define TOKEN_IMPERSONATE 0x0004u
#define TOKEN_QUERY 0x0008u
#define TOKEN_QUERY_SOURCE 0x0010u
#define TOKEN_ADJUST_PRIVILEGES 0x0020u
#define TOKEN_ADJUST_GROUPS 0x0040u
#define TOKEN_ADJUST_DEFAULT 0x0080u
#define TOKEN_ADJUST_SESSIONID 0x0100u
#define TOKEN_READ 0x00020008u
#define TOKEN_WRITE 0x000200E0u
#define TOKEN_EXECUTE 0x00020000u
#define TOKEN_ALL_ACCESS 0x000F01FFu

PLAT_EXTERN_C_BEGIN

/* Gives the calling thread a token of the process's identity at the given
 * level (FALSE with ERROR_BAD_IMPERSONATION_LEVEL for another value).
 * Named fault PLAT_FAULT_TOKEN_IMPERSONATE: the call fails with that value as its
 * error, so callers' fallbacks to the process token can be tested. */
PLATAPI BOOL WINAPI ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL ImpersonationLevel);
/* Removes the calling thread's token; TRUE also when it had none. */
PLATAPI BOOL WINAPI RevertToSelf(void);

/* A new handle to the calling thread's token (ThreadHandle is
 * GetCurrentThread()). Errors: ERROR_NO_TOKEN when the thread is not
 * impersonating, ERROR_CANT_OPEN_ANONYMOUS for an anonymous one,
 * ERROR_INVALID_HANDLE for another thread handle. Close it with
 * CloseHandle. */
PLATAPI BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle);
/* A new handle to the process's primary token (ProcessHandle is
 * GetCurrentProcess()). A primary token is not an impersonation token, so
 * AccessCheck refuses it with ERROR_NO_IMPERSONATION_TOKEN. */
PLATAPI BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);

PLAT_EXTERN_C_END

/* ---- Security identifiers --------------------------------------------- */

typedef PVOID PSID;

typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;

/* 8 bytes and one 32-bit sub-authority per SubAuthorityCount. */
typedef struct _SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
} SID, *PISID;

#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
#define SECURITY_MAX_SID_SIZE (8 + 4 * SID_MAX_SUB_AUTHORITIES)

#define SECURITY_NULL_SID_AUTHORITY {{0, 0, 0, 0, 0, 0}}
#define SECURITY_WORLD_SID_AUTHORITY {{0, 0, 0, 0, 0, 1}}
#define SECURITY_NT_AUTHORITY {{0, 0, 0, 0, 0, 5}}

#define SECURITY_WORLD_RID 0x00000000u
#define SECURITY_AUTHENTICATED_USER_RID 0x0000000Bu
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020u
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220u
#define DOMAIN_ALIAS_RID_USERS 0x00000221u

PLAT_EXTERN_C_BEGIN

/* A SID of nSubAuthorityCount (1 to 8) of the given sub-authorities, in a
 * block freed with FreeSid. Errors: ERROR_INVALID_PARAMETER for a count of 0
 * or above 8 or a null argument, ERROR_NOT_ENOUGH_MEMORY. */
PLATAPI BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                             DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                             DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                             DWORD nSubAuthority6, DWORD nSubAuthority7, PSID *pSid);
/* NULL once freed. Takes only blocks of AllocateAndInitializeSid. */
PLATAPI PVOID WINAPI FreeSid(PSID pSid);
/* Bytes of a valid SID; 0 with ERROR_INVALID_SID otherwise. */
PLATAPI DWORD WINAPI GetLengthSid(PSID pSid);
PLATAPI BOOL WINAPI IsValidSid(PSID pSid);
/* FALSE with ERROR_INVALID_SID when either is not valid, else FALSE with
 * last error 0 when they differ. */
PLATAPI BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2);

PLAT_EXTERN_C_END

/* ---- Access lists ----------------------------------------------------- */

typedef struct _ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
} ACL, *PACL;

#define ACL_REVISION 2
#define ACL_REVISION_DS 4

typedef struct _ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
} ACE_HEADER, *PACE_HEADER;

#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1

#define OBJECT_INHERIT_ACE 0x01
#define CONTAINER_INHERIT_ACE 0x02
#define NO_PROPAGATE_INHERIT_ACE 0x04
#define INHERIT_ONLY_ACE 0x08
#define INHERITED_ACE 0x10

/* The SID starts at SidStart and runs on past the record: an entry takes
 * 8 bytes plus the SID's length. */
typedef struct _ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_ALLOWED_ACE, *PACCESS_ALLOWED_ACE;

typedef struct _ACCESS_DENIED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_DENIED_ACE, *PACCESS_DENIED_ACE;

PLAT_EXTERN_C_BEGIN

/* An empty access list in nAclLength bytes (8 to 65532, a multiple of 4).
 * Errors: ERROR_INSUFFICIENT_BUFFER below 8 bytes, ERROR_INVALID_PARAMETER
 * for another length or a revision other than ACL_REVISION(_DS). */
PLATAPI BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision);
/* Header and every entry within AclSize, each entry's SID valid. */
PLATAPI BOOL WINAPI IsValidAcl(PACL pAcl);
/* Appends an entry. Errors: ERROR_INVALID_ACL, ERROR_INVALID_SID,
 * ERROR_REVISION_MISMATCH (revision neither ACL_REVISION nor
 * ACL_REVISION_DS), ERROR_ALLOTTED_SPACE_EXCEEDED when it does not fit. */
PLATAPI BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);
PLATAPI BOOL WINAPI AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);
/* The allowed entry with its inheritance flags (the *_ACE flags above;
 * others: ERROR_INVALID_PARAMETER). */
PLATAPI BOOL WINAPI AddAccessAllowedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask,
                                          PSID pSid);

PLAT_EXTERN_C_END

/* ---- Security descriptors --------------------------------------------- */

typedef WORD SECURITY_DESCRIPTOR_CONTROL, *PSECURITY_DESCRIPTOR_CONTROL;

#define SE_OWNER_DEFAULTED 0x0001
#define SE_GROUP_DEFAULTED 0x0002
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008
#define SE_SACL_PRESENT 0x0010
#define SE_SACL_DEFAULTED 0x0020
#define SE_SELF_RELATIVE 0x8000

/* The absolute form, which the setters below build. */
typedef struct _SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
} SECURITY_DESCRIPTOR, *PISECURITY_DESCRIPTOR;

/* The self-relative form (SE_SELF_RELATIVE): byte offsets from its start,
 * 0 for none. The layer reads it but does not build or change it. */
typedef struct _SECURITY_DESCRIPTOR_RELATIVE {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  DWORD Owner;
  DWORD Group;
  DWORD Sacl;
  DWORD Dacl;
} SECURITY_DESCRIPTOR_RELATIVE, *PISECURITY_DESCRIPTOR_RELATIVE;

typedef PVOID PSECURITY_DESCRIPTOR;

#define SECURITY_DESCRIPTOR_REVISION 1
#define SECURITY_DESCRIPTOR_MIN_LENGTH (sizeof(SECURITY_DESCRIPTOR))

PLAT_EXTERN_C_BEGIN

/* An absolute descriptor with no owner, group or access lists.
 * ERROR_UNKNOWN_REVISION for a revision other than 1. */
PLATAPI BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);
/* The setters keep the caller's pointers (nothing is copied) and fail with
 * ERROR_UNKNOWN_REVISION on an uninitialised descriptor and
 * ERROR_INVALID_SECURITY_DESCR on a self-relative one. A present DACL that
 * is NULL grants everyone everything. */
PLATAPI BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                              BOOL bDaclDefaulted);
PLATAPI BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner,
                                               BOOL bOwnerDefaulted);
PLATAPI BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pGroup,
                                               BOOL bGroupDefaulted);
/* Revision 1, and the owner, group and present access lists valid. */
PLATAPI BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor);

PLAT_EXTERN_C_END

/* ---- Access check ----------------------------------------------------- */

typedef struct _LUID {
  DWORD LowPart;
  LONG HighPart;
} LUID, *PLUID;

typedef struct _LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
} LUID_AND_ATTRIBUTES, *PLUID_AND_ATTRIBUTES;

/* 20 bytes with its one entry. */
typedef struct _PRIVILEGE_SET {
  DWORD PrivilegeCount;
  DWORD Control;
  LUID_AND_ATTRIBUTES Privilege[1];
} PRIVILEGE_SET, *PPRIVILEGE_SET;

PLAT_EXTERN_C_BEGIN

/* Replaces the generic rights of *AccessMask by the mapping's rights. */
PLATAPI void WINAPI MapGenericMask(PDWORD AccessMask, PGENERIC_MAPPING GenericMapping);

/* Whether the token's groups are granted DesiredAccess by the descriptor's
 * DACL: entries are taken in order (inherit-only ones skipped, generic
 * rights in them mapped), a denying entry for a wanted right that is not yet
 * granted refuses; no DACL or a NULL one grants everything; MAXIMUM_ALLOWED
 * asks for every right the list grants. A request of no rights, and
 * ACCESS_SYSTEM_SECURITY (which needs a privilege no token holds here), are
 * refused. The answer is *AccessStatus, with
 * *GrantedAccess the rights granted (0 and last error ERROR_ACCESS_DENIED
 * when refused); the call itself returns TRUE. Privileges are never used:
 * PrivilegeSet receives an empty set, for which *PrivilegeSetLength must be
 * at least 8. The owner has no implicit rights.
 * Failures (FALSE): ERROR_INVALID_SECURITY_DESCR (invalid, or no owner or
 * group), ERROR_INVALID_HANDLE (not a token), ERROR_NO_IMPERSONATION_TOKEN
 * (a primary token), ERROR_BAD_IMPERSONATION_LEVEL (below identification),
 * ERROR_ACCESS_DENIED (token handle without TOKEN_QUERY),
 * ERROR_GENERIC_NOT_MAPPED (generic rights in DesiredAccess),
 * ERROR_INSUFFICIENT_BUFFER (privilege set too small, size needed set),
 * ERROR_INVALID_PARAMETER (a null output or mapping). */
PLATAPI BOOL WINAPI AccessCheck(PSECURITY_DESCRIPTOR pSecurityDescriptor, HANDLE ClientToken, DWORD DesiredAccess,
                                PGENERIC_MAPPING GenericMapping, PPRIVILEGE_SET PrivilegeSet,
                                LPDWORD PrivilegeSetLength, LPDWORD GrantedAccess, LPBOOL AccessStatus);

PLAT_EXTERN_C_END

/* ---- Descriptors of files and folders --------------------------------- */

typedef DWORD SECURITY_INFORMATION, *PSECURITY_INFORMATION;

#define OWNER_SECURITY_INFORMATION 0x00000001u
#define GROUP_SECURITY_INFORMATION 0x00000002u
#define DACL_SECURITY_INFORMATION 0x00000004u
#define SACL_SECURITY_INFORMATION 0x00000008u

/* Folder rights (the file rights of plat/files.h under their folder names)
 * and the whole set. */
#define FILE_LIST_DIRECTORY 0x0001u
#define FILE_ADD_FILE 0x0002u
#define FILE_ADD_SUBDIRECTORY 0x0004u
#define FILE_DELETE_CHILD 0x0040u
#define FILE_ALL_ACCESS 0x001F01FFu

PLAT_EXTERN_C_BEGIN

/* Every file and folder may carry a descriptor: an owner and a DACL, kept by
 * the layer beside the state root's files (moved with a rename, removed
 * with the object). SetFileSecurityW replaces the parts named by the
 * information bits (owner, DACL; group and SACL are refused with
 * ERROR_INVALID_PARAMETER); it needs WRITE_OWNER resp. WRITE_DAC on the
 * object, which an administrator always has. GetFileSecurityW answers the
 * asked parts as a self-relative descriptor: too small a buffer fails with
 * ERROR_INSUFFICIENT_BUFFER and *lpnLengthNeeded; an object without a
 * descriptor of its own answers no owner and no DACL.
 *
 * The layer enforces them: opening a file for writing, creating a file or
 * folder in a folder, deleting, renaming, changing attributes or times and
 * changing a descriptor pass the access check for the calling thread's
 * identity against the object's DACL, else against the inheritable entries
 * of the nearest folder above with a DACL; when no folder up the tree has
 * one, everyone may write, as without descriptors. A refusal fails with
 * ERROR_ACCESS_DENIED. The Administrators group holds every right to
 * descriptors (WRITE_DAC, WRITE_OWNER), not to contents.
 * Named fault PLAT_FAULT_FILE_SECURITY: SetFileSecurityW fails with
 * ERROR_ACCESS_DENIED without changing anything. */
PLATAPI BOOL WINAPI SetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION SecurityInformation,
                                     PSECURITY_DESCRIPTOR pSecurityDescriptor);
PLATAPI BOOL WINAPI GetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION RequestedInformation,
                                     PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength,
                                     LPDWORD lpnLengthNeeded);
/* The parts of a descriptor of either form; pointers into it. */
PLATAPI BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID *pOwner,
                                               LPBOOL lpbOwnerDefaulted);
PLATAPI BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent,
                                              PACL *pDacl, LPBOOL lpbDaclDefaulted);
/* Entry dwAceIndex of a valid list; ERROR_INVALID_PARAMETER past the end. */
PLATAPI BOOL WINAPI GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID *pAce);

PLAT_EXTERN_C_END

PLAT_STATIC_ASSERT(sizeof(PRIVILEGE_SET) == 20, "privilege set of one entry");
PLAT_STATIC_ASSERT(sizeof(ACL) == 8 && sizeof(ACCESS_ALLOWED_ACE) == 12, "access list records");
PLAT_STATIC_ASSERT(sizeof(SECURITY_DESCRIPTOR) == 40 && sizeof(SECURITY_DESCRIPTOR_RELATIVE) == 20,
                   "security descriptor forms");

#endif

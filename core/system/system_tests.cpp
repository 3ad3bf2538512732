// Version tests, the administrator test and the terminal-server test.
#include <atomic>
#include <cstring>

#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/memory.h"
#include "plat/module.h"
#include "plat/security.h"
#include "plat/sync.h"

namespace {

// Zero means not asked, so resetting a cache stores kNotAsked.
enum CachedAnswer : uint32_t { kNotAsked = 0, kYes = 1, kNo = 2 };

// Every thread computes the same answer, so a relaxed store is enough.
constinit std::atomic<uint32_t> g_windows2000{kNotAsked};
constinit std::atomic<uint32_t> g_terminalServer{kNotAsked};

// What the administrator check builds, released in one place on every
// path.
struct AdminCheckState {
  // TRUE only when ImpersonateSelf succeeded, so RevertToSelf is called only after a real
  // impersonation.
  BOOL impersonating = FALSE;
  HANDLE token = nullptr;
  PSID administrators = nullptr;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
};

void CfgFreeAdminCheckState(AdminCheckState &state) {
  // The descriptor and ACL come from LocalAlloc and the SID from AllocateAndInitializeSid, which
  // is why they are freed differently.
  if (state.acl) LocalFree(state.acl);
  if (state.descriptor) LocalFree(state.descriptor);
  if (state.administrators) FreeSid(state.administrators);
  if (state.token) CloseHandle(state.token);
  // The impersonation ends last, after every object made under it has been released.
  if (state.impersonating) RevertToSelf();
  // Reset so that a second call finds nothing left to free.
  state = AdminCheckState{};
}

int VerifyTerminalSuite() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  info.wSuiteMask = VER_SUITE_TERMINAL;
  // Succeeds when the system's suite mask includes the terminal suite.
  const ULONGLONG condition = VerSetConditionMask(0, VER_SUITENAME, VER_OR);
  return VerifyVersionInfoW(&info, VER_SUITENAME, condition) ? 1 : 0;
}

// Loads the library by its full path in the driver folder and asks its
// entry; anything missing answers no.
int AskTerminalServerLibrary(HANDLE printer, const DRIVER_INFO_3W *driver) {
  char16_t path[kPathChars] = {};
  CfgBuildDriverDirPathFrom(path, kPathChars, kTseLibraryName, printer, driver);
  // A path that cannot be built answers no without loading anything.
  if (!path[0]) return 0;
  HMODULE library = LoadLibraryW(path);
  if (!library) return 0;
  using Entry = DWORD (*)();
  int answer = 0;
  // Only an entry result of exactly 1 answers yes, and a missing entry answers no. The library is
  // freed right after the call.
  if (FARPROC entry = GetProcAddress(library, kTseEntryName)) answer = reinterpret_cast<Entry>(entry)() == 1 ? 1 : 0;
  FreeLibrary(library);
  return answer;
}

}  // namespace

int CfgGetVersionInfo(OSVERSIONINFOW *info) {
  if (!info) return 0;
  // GetVersionExW needs the size field, so the structure is zeroed and the size set before each
  // call.
  std::memset(info, 0, sizeof *info);
  info->dwOSVersionInfoSize = sizeof *info;
  return GetVersionExW(info) ? 1 : 0;
}

int CfgIsWindows2000OrLater() {
  uint32_t answer = g_windows2000.load(std::memory_order_relaxed);
  if (answer == kNotAsked) {
    OSVERSIONINFOW info;
    // A failed query is cached as no, the same as a major version below 5.
    answer = CfgGetVersionInfo(&info) && info.dwMajorVersion >= 5 ? kYes : kNo;
    g_windows2000.store(answer, std::memory_order_relaxed);
  }
  return answer == kYes ? 1 : 0;
}

int CfgIsVistaOrLater() {
  OSVERSIONINFOW info;
  // Not cached: each call queries the system again.
  return CfgGetVersionInfo(&info) && info.dwMajorVersion > 5 ? 1 : 0;
}

int CfgIsServer2003OrLater() {
  OSVERSIONINFOW info;
  if (!CfgGetVersionInfo(&info) || info.dwMajorVersion <= 4) return 0;
  // Example: 6.x gives 1, 5.0 and 5.1 give 0, and 5.2 depends on the product type checked below.
  if (info.dwMajorVersion >= 6) return 1;
  if (info.dwMajorVersion == 5 && info.dwMinorVersion <= 1) return 0;
  OSVERSIONINFOEXW extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  // The extended query is needed only for 5.2 and later 5.x versions; if it fails, the answer is
  // no.
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW *>(&extended))) return 0;
  return extended.wProductType != VER_NT_WORKSTATION ? 1 : 0;
}

int CfgIsWin9x() {
  OSVERSIONINFOW info;
  return CfgGetVersionInfo(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
}

int CfgIsWin98OrLaterWin9x() {
  OSVERSIONINFOW info;
  // A Win9x minor version of 0 answers no.
  return CfgGetVersionInfo(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMinorVersion != 0
             ? 1
             : 0;
}

int CfgIsAdministrator(SettingsContext *context) {
  // A context whose administratorCheck is 0 skips the check and counts as administrator. With no
  // context or work area, the real check runs.
  if (context && context->work && context->work->context.administratorCheck == 0) return 1;
  return CfgCheckAdministrator();
}

int CfgCheckAdministrator() {
  AdminCheckState state;
  // Gives the thread its own token, so the thread-token open below normally succeeds.
  state.impersonating = ImpersonateSelf(SecurityImpersonation);
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &state.token)) {
    // Only a missing thread token falls back to the process token; any other error answers no.
    if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &state.token)) {
      CfgFreeAdminCheckState(state);
      return 0;
    }
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &state.administrators)) {
    CfgFreeAdminCheckState(state);
    return 0;
  }
  // 8 bytes of ACL header, plus 8 bytes of allowed-ACE before its SID, plus the SID itself.
  const DWORD aclSize = GetLengthSid(state.administrators) + 16;
  state.descriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
  state.acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
  BOOL granted = FALSE;
  // The descriptor grants access bits 3 to Administrators only, so the token passes the check only
  // when it holds that group enabled.
  if (state.descriptor && state.acl && InitializeSecurityDescriptor(state.descriptor, SECURITY_DESCRIPTOR_REVISION) &&
      InitializeAcl(state.acl, aclSize, ACL_REVISION) &&
      AddAccessAllowedAce(state.acl, ACL_REVISION, 3, state.administrators) &&
      SetSecurityDescriptorDacl(state.descriptor, TRUE, state.acl, FALSE) &&
      SetSecurityDescriptorGroup(state.descriptor, state.administrators, FALSE) &&
      SetSecurityDescriptorOwner(state.descriptor, state.administrators, FALSE) &&
      IsValidSecurityDescriptor(state.descriptor)) {
    // Generic read maps to 1, write to 2, execute to nothing and all to 3; the check below asks
    // for access 1.
    GENERIC_MAPPING mapping = {1, 2, 0, 3};
    PRIVILEGE_SET privileges{};
    DWORD privilegesLength = sizeof privileges;
    DWORD grantedAccess = 0;
    // A check that fails is treated as denied.
    if (!AccessCheck(state.descriptor, state.token, 1, &mapping, &privileges, &privilegesLength, &grantedAccess,
                     &granted))
      granted = FALSE;
  }
  // Every field of the state is released here, whatever the outcome.
  CfgFreeAdminCheckState(state);
  return granted ? 1 : 0;
}

int CfgIsTerminalServerFor(HANDLE printer, const DRIVER_INFO_3W *driver) {
  // Systems below the 5.2 server level, or a call without a printer, use the version suite test.
  // Otherwise the library in the driver folder decides.
  if (!CfgIsServer2003OrLater() || !printer) return VerifyTerminalSuite();
  return AskTerminalServerLibrary(printer, driver);
}

int CfgIsTerminalServer(HANDLE printer) { return CfgIsTerminalServerFor(printer, nullptr); }

int CfgIsTerminalServerCachedFor(HANDLE printer, const DRIVER_INFO_3W *driver) {
  // When bit 0 of the build flags is set, the answer is always 0 and nothing is cached.
  if (kBuildFlagsWord & 1) return 0;
  uint32_t answer = g_terminalServer.load(std::memory_order_relaxed);
  // The first answer is kept for every later call, whatever printer or driver those calls pass.
  if (answer == kNotAsked) {
    answer = CfgIsTerminalServerFor(printer, driver) ? kYes : kNo;
    g_terminalServer.store(answer, std::memory_order_relaxed);
  }
  return answer == kYes ? 1 : 0;
}

int CfgIsTerminalServerCached(HANDLE printer) { return CfgIsTerminalServerCachedFor(printer, nullptr); }

void CfgResetCachedSystemAnswers() {
  // After this, the next version and terminal-server tests query the system again.
  g_windows2000.store(kNotAsked, std::memory_order_relaxed);
  g_terminalServer.store(kNotAsked, std::memory_order_relaxed);
}

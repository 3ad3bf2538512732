// "UserEnv.dll", the built-in system module: loaded by name, its profile
// folder per token, and each failure reaching a caller that falls back the
// way the settings library's profile look-up does.
#include <gtest/gtest.h>

#include <string>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/module.h"
#include "plat/security.h"
#include "plat/sync.h"
#include "plat/testing.h"
#include "plat/userenv.h"

namespace {

// The profile look-up as the settings library does it: load the library by
// name, the thread's token else (on "no token") the process's, the entry,
// the call; any failure gives the fallback folder instead. Everything is
// released on every path.
std::u16string profile_or_fallback(const std::u16string &fallback) {
  std::u16string result = fallback;
  HMODULE library = LoadLibraryW(u"UserEnv.dll");
  if (library == nullptr) return result;
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
      (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)))
    token = nullptr;
  auto entry = reinterpret_cast<PFN_GET_USER_PROFILE_DIRECTORY_W>(GetProcAddress(library, "GetUserProfileDirectoryW"));
  WCHAR buffer[MAX_PATH];
  DWORD size = MAX_PATH;
  if (token != nullptr && entry != nullptr && entry(token, buffer, &size)) result = buffer;
  if (token != nullptr) CloseHandle(token);
  FreeLibrary(library);
  return result;
}

// The process token's profile folder through the module: the entry's result,
// its error and the size it reports.
struct Answer {
  BOOL ok;
  DWORD error;
  DWORD size;
  std::u16string folder;
};
Answer ask(HANDLE token, DWORD size, bool with_buffer = true) {
  HMODULE library = LoadLibraryW(u"userenv");
  EXPECT_NE(library, nullptr);
  auto entry = reinterpret_cast<PFN_GET_USER_PROFILE_DIRECTORY_W>(GetProcAddress(library, "GetUserProfileDirectoryW"));
  EXPECT_NE(entry, nullptr);
  WCHAR buffer[MAX_PATH] = {u'#', 0};
  SetLastError(0);
  Answer a{};
  a.size = size;
  a.ok = entry(token, with_buffer ? buffer : nullptr, &a.size);
  a.error = GetLastError();
  a.folder = buffer;
  FreeLibrary(library);
  return a;
}

TEST(UserEnv, IsBuiltInAndNamedInTheSystemFolder) {
  EXPECT_EQ(GetModuleHandleW(u"UserEnv.dll"), nullptr);
  HMODULE library = LoadLibraryW(u"userenv.DLL");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(LoadLibraryW(u"C:\\WINDOWS\\system32\\UserEnv.dll"), library);
  EXPECT_EQ(GetModuleHandleW(u"USERENV"), library);
  WCHAR name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(library, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), u"C:\\Windows\\system32\\UserEnv.dll");
  EXPECT_EQ(GetProcAddress(library, "GetUserProfileDirectoryA"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_EQ(GetModuleHandleW(u"UserEnv.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(library));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(UserEnv, ProfileFolderOfTheTokensUserWithTheSizeProtocol) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n[system]\nwindows_folder = D:\\Windows\n");
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  const std::u16string folder = u"D:\\Users\\alice";
  const auto needed = static_cast<DWORD>(folder.size() + 1);

  Answer a = ask(token, MAX_PATH);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.folder, folder);
  EXPECT_EQ(a.size, needed);

  a = ask(token, needed - 1);  // one short
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(a.size, needed);
  EXPECT_EQ(a.folder, u"#");

  a = ask(token, 0, false);
  EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(a.size, needed);

  // The token keeps the user it was made for.
  melv::test::write_platform_ini("[identity]\nuser_name = bob\n[system]\nwindows_folder = D:\\Windows\n");
  EXPECT_EQ(ask(token, MAX_PATH).folder, folder);
  CloseHandle(token);
}

TEST(UserEnv, RefusesWhatIsNotAQueryableToken) {
  HANDLE no_query = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &no_query));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(ask(no_query, MAX_PATH).error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ask(mutex, MAX_PATH).error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(ask(nullptr, MAX_PATH).error, static_cast<DWORD>(ERROR_INVALID_HANDLE));

  HMODULE library = LoadLibraryW(u"UserEnv.dll");
  auto entry = reinterpret_cast<PFN_GET_USER_PROFILE_DIRECTORY_W>(GetProcAddress(library, "GetUserProfileDirectoryW"));
  WCHAR buffer[MAX_PATH];
  EXPECT_FALSE(entry(no_query, buffer, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  FreeLibrary(library);
  CloseHandle(no_query);
  CloseHandle(mutex);
}

TEST(UserEnv, EveryFailureReachesTheCallersFallback) {
  melv::test::write_platform_ini("[identity]\nuser_name = carol\n");
  const std::u16string fallback = u"C:\\_melv";
  const struct {
    const char *fault;
    LONG value;
    bool impersonating;
    const char16_t *expected;
  } cases[] = {
      {nullptr, 0, false, u"C:\\Users\\carol"},  // the process token after "no token"
      {nullptr, 0, true, u"C:\\Users\\carol"},   // the thread's own token
      {PLAT_FAULT_MODULE_LOAD "userenv.dll", ERROR_MOD_NOT_FOUND, false, fallback.c_str()},
      {PLAT_FAULT_MODULE_PROC "userenv.dll!GetUserProfileDirectoryW", 1, false, fallback.c_str()},
      {PLAT_FAULT_USERENV_PROFILE_DIRECTORY, ERROR_ACCESS_DENIED, false, fallback.c_str()},
  };
  for (const auto &c : cases) {
    if (c.fault != nullptr) PlatTestSetFault(c.fault, c.value);
    if (c.impersonating) {
      ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    }
    const LONG handles = PlatHandleCount();
    EXPECT_EQ(profile_or_fallback(fallback), c.expected) << (c.fault ? c.fault : "no fault");
    EXPECT_EQ(PlatHandleCount(), handles);
    EXPECT_EQ(GetModuleHandleW(u"UserEnv.dll"), nullptr);  // freed on every path
    if (c.impersonating) RevertToSelf();
    if (c.fault != nullptr) PlatTestSetFault(c.fault, 0);
  }
}

}  // namespace

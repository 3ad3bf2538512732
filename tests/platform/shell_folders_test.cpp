// Shell folders: each folder in the layer's layout for the user asked, made
// on request, and the answers for folders that are not there yet.
#include <gtest/gtest.h>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/security.h"
#include "plat/shell.h"

namespace {

// The path starts zero-filled, so a failed call returns an empty string. The HRESULT is stored
// only when asked for.
std::u16string folder(int csidl, HANDLE token = nullptr, HRESULT *result = nullptr) {
  WCHAR path[MAX_PATH] = {};
  const HRESULT hr = SHGetFolderPathW(nullptr, csidl, token, SHGFP_TYPE_CURRENT, path);
  if (result != nullptr) *result = hr;
  return path;
}

// The user name comes from the settings. An INVALID_HANDLE_VALUE token asks for the default user's
// folders instead.
TEST(ShellFolders, EachFolderInTheLayersLayout) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  const struct Case {
    int csidl;
    const char16_t *path;
  } cases[] = {
      {CSIDL_PERSONAL, u"C:\\Users\\alice\\Documents"},
      {CSIDL_DESKTOPDIRECTORY, u"C:\\Users\\alice\\Desktop"},
      {CSIDL_APPDATA, u"C:\\Users\\alice\\AppData\\Roaming"},
      {CSIDL_LOCAL_APPDATA, u"C:\\Users\\alice\\AppData\\Local"},
      {CSIDL_PROFILE, u"C:\\Users\\alice"},
      {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
      {CSIDL_WINDOWS, u"C:\\Windows"},
      {CSIDL_SYSTEM, u"C:\\Windows\\system32"},
  };
  for (const Case &c : cases) EXPECT_EQ(folder(c.csidl | CSIDL_FLAG_DONT_VERIFY), c.path) << c.csidl;
  EXPECT_EQ(folder(CSIDL_PERSONAL | CSIDL_FLAG_DONT_VERIFY, INVALID_HANDLE_VALUE), u"C:\\Users\\Default\\Documents");
}

// A missing folder still returns its path, but with S_FALSE. CSIDL_FLAG_CREATE makes the folder
// and returns S_OK, and later plain queries also return S_OK.
TEST(ShellFolders, AMissingFolderIsMadeOnRequest) {
  HRESULT result = E_FAIL;
  const std::u16string documents = folder(CSIDL_PERSONAL, nullptr, &result);
  EXPECT_EQ(result, S_FALSE) << "not there yet";
  EXPECT_EQ(GetFileAttributesW(documents.c_str()), INVALID_FILE_ATTRIBUTES);
  folder(CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, &result);
  EXPECT_EQ(result, S_OK);
  EXPECT_NE(GetFileAttributesW(documents.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  folder(CSIDL_PERSONAL, nullptr, &result);
  EXPECT_EQ(result, S_OK);
}

// An unknown CSIDL, a null path and an unknown flag type (7) give E_INVALIDARG. A token that is no
// handle gives E_HANDLE.
TEST(ShellFolders, BadArguments) {
  WCHAR path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, nullptr), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 7, path), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, reinterpret_cast<HANDLE>(0x1234), SHGFP_TYPE_CURRENT, path),
            E_HANDLE);
}

}  // namespace

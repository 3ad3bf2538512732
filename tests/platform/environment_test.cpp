// The per-process environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fresh_root.hpp"
#include "plat/environment.h"
#include "plat/errors.h"
#include "plat/testing.h"

namespace {

std::u16string get(const char16_t *name) {
  WCHAR buffer[512];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 512);
  // GetEnvironmentVariableW returns 0 when the name is not found, and also when the value is
  // empty. The marker lets EXPECT_EQ compare both cases; otherwise n is the number of characters
  // copied, without the terminator.
  if (n == 0) return u"<unset>";
  return std::u16string(buffer, n);
}

TEST(Environment, PathStartsFromTheSettings) {
  melv::test::write_platform_ini("[process]\npath = C:\\Windows\\system32;D:\\Tools\n");
  EXPECT_EQ(get(u"PATH"), u"C:\\Windows\\system32;D:\\Tools");
  EXPECT_EQ(get(u"path"), get(u"PATH")) << "names ignore case";
  // The settings give only the path, yet the layer is expected to supply SystemRoot on its own.
  EXPECT_EQ(get(u"SystemRoot"), u"C:\\Windows");
}

TEST(Environment, SetChangesOnlyThisProcessCopy) {
  const char *host_path = std::getenv("PATH");
  // std::getenv reads the host process's own environment, so this snapshot shows whether the
  // layer's set leaks out to the host.
  const std::string before = host_path != nullptr ? host_path : "";
  const std::u16string path = get(u"PATH");
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", (path + u";C:\\Drivers\\x64\\3").c_str()));
  EXPECT_EQ(get(u"PATH"), path + u";C:\\Drivers\\x64\\3");
  const char *after = std::getenv("PATH");
  EXPECT_EQ(before, after != nullptr ? after : "") << "the host's environment is untouched";

  ASSERT_TRUE(SetEnvironmentVariableW(u"MELV_TEST", u"1"));
  EXPECT_EQ(get(u"MELV_TEST"), u"1");
  // A null value deletes the variable, and the lower-case name reaches the upper-case one.
  ASSERT_TRUE(SetEnvironmentVariableW(u"melv_test", nullptr));
  EXPECT_EQ(get(u"MELV_TEST"), u"<unset>");
  // The failed read on the line above is what left this error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));

  PlatTestReset();
  EXPECT_EQ(get(u"PATH"), path) << "a reset starts the process environment again";
}

TEST(Environment, TwoCallSizeProtocol) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"V", u"12345"));
  // "12345" is 5 characters, so a null buffer asks for 6, which counts the terminator.
  EXPECT_EQ(GetEnvironmentVariableW(u"V", nullptr, 0), 6u) << "size with the terminator";
  WCHAR small[5];
  // A 5-character buffer is one short, so the call again returns the 6 needed rather than a
  // length.
  EXPECT_EQ(GetEnvironmentVariableW(u"V", small, 5), 6u);
  WCHAR fits[6];
  // With room for 6, the call copies the text and its terminator and returns 5, the length without
  // it.
  EXPECT_EQ(GetEnvironmentVariableW(u"V", fits, 6), 5u);
  EXPECT_EQ(std::u16string(fits), u"12345");
}

}  // namespace

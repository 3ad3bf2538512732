// Reading a module's version record and bitmaps as devdata reads its own.
#include <gtest/gtest.h>

#include "companions.hpp"
#include "devdata/devdata.h"
#include "plat/platform.h"
#include "plat/testing.h"
#include "resources.hpp"

namespace {

// Installs the given probe file under the module path, then loads it by that same path. It returns
// null when loading fails, which each caller checks with ASSERT_NE before going on.
HMODULE load(const char16_t *name, const char *file) {
  melv::test::install_module(name, file);
  return LoadLibraryW(name);
}

TEST(DevdataResources, VersionRecordPackedAByteAPart) {
  HMODULE probe = load(u"C:\\Monitor\\probe.dll", MELV_DEVDATA_VERSION_PROBE);
  ASSERT_NE(probe, nullptr);
  // The output starts at 7 so the check below proves the call wrote it.
  uint32_t packed = 7;
  EXPECT_EQ(PatReadModuleVersion(probe, &packed), 0u);
  EXPECT_EQ(packed, 0x02030405u);
  FreeLibrary(probe);
}

// Where the version record cannot be read, the layer's error is passed on
// (never a success with version 0).
TEST(DevdataResources, VersionFailuresCarryTheLayersError) {
  HMODULE plain = load(u"C:\\Monitor\\bitmaps.dll", MELV_DEVDATA_BITMAP_PROBE);
  HMODULE probe = load(u"C:\\Monitor\\probe.dll", MELV_DEVDATA_VERSION_PROBE);
  ASSERT_NE(plain, nullptr);
  uint32_t packed = 7;
  // The bitmap probe holds no version record, so the call fails with 1813. The next check shows
  // the output is set to 0, not left at 7.
  EXPECT_EQ(PatReadModuleVersion(plain, &packed), 1813u);  // no version record
  EXPECT_EQ(packed, 0u);
  EXPECT_EQ(PatReadModuleVersion(nullptr, &packed), PAT_ERROR_MISSING);
  // The first allocation is made to fail, so the call returns 8. Passing 0 lifts the failure, and
  // the same call on the same module then succeeds.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(PatReadModuleVersion(probe, &packed), 8u);
  PlatTestFailAllocation(0, FALSE);
  EXPECT_EQ(PatReadModuleVersion(probe, &packed), 0u);
  FreeLibrary(probe);
  FreeLibrary(plain);
}

TEST(DevdataResources, BitmapsByNarrowName) {
  HMODULE probe = load(u"C:\\Monitor\\probe.dll", MELV_DEVDATA_VERSION_PROBE);
  ASSERT_NE(probe, nullptr);
  // Both spellings find the same 2-by-2, 24-bit bitmap, so the lookup by narrow name does not
  // depend on case.
  for (const char *name : {"PROBE", "probe"}) {
    SCOPED_TRACE(name);
    const auto *header = static_cast<const BITMAPINFOHEADER *>(PatFindModuleBitmap(probe, name));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biWidth, 2);
    EXPECT_EQ(header->biBitCount, 24);

    // Each pass loads a fresh bitmap object, reads its size through GetObjectW and deletes it, so
    // no object outlives the loop.
    void *bitmap = PatLoadModuleBitmap(probe, name);
    ASSERT_NE(bitmap, nullptr);
    BITMAP object{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof object, &object), static_cast<int>(sizeof object));
    EXPECT_EQ(object.bmWidth, 2);
    EXPECT_EQ(object.bmHeight, 2);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  // The last error is cleared before each failing call, so 1814 or PAT_ERROR_MISSING can only come
  // from that call.
  SetLastError(0);
  EXPECT_EQ(PatFindModuleBitmap(probe, "OTHER"), nullptr);
  EXPECT_EQ(GetLastError(), 1814u);
  SetLastError(0);
  EXPECT_EQ(PatLoadModuleBitmap(probe, "OTHER"), nullptr);
  EXPECT_EQ(GetLastError(), 1814u);
  SetLastError(0);
  EXPECT_EQ(PatFindModuleBitmap(nullptr, "PROBE"), nullptr);
  EXPECT_EQ(GetLastError(), PAT_ERROR_MISSING);
  FreeLibrary(probe);
}

}  // namespace

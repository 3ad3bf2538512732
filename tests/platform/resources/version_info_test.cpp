// Version information read from files: the fixed record, texts and
// translations, and the errors of files without one.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "companions.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/resource_image.h"
#include "plat/version_info.h"
#include "note_file.hpp"

namespace {
namespace version_info_test {

using melv::test::install_module;

// The same install path as in the resource tests.
constexpr const char16_t *kProbePath = u"C:\\Drivers\\resprobe.dll";

// handle is preset to 7 so the EXPECT shows the size call sets it to 0. An empty result on size 0
// leaves the size call's error in GetLastError for the caller.
std::vector<BYTE> version_block(const char16_t *path) {
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  EXPECT_EQ(handle, 0u);
  if (size == 0) return {};
  std::vector<BYTE> block(size);
  EXPECT_TRUE(GetFileVersionInfoW(path, 0, size, block.data())) << GetLastError();
  return block;
}

TEST(VersionInfo, FixedRecordTextsAndTranslation) {
  install_module(kProbePath, MELV_RES_PROBE);
  const std::vector<BYTE> block = version_block(kProbePath);
  ASSERT_FALSE(block.empty()) << GetLastError();

  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID *>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00100000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020003u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00040005u);

  WCHAR *text = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\041104B0\\filedescription",
                             reinterpret_cast<LPVOID *>(&text), &length));
  EXPECT_EQ(length, 15u) << "characters with the terminator";
  EXPECT_EQ(std::u16string(text), u"Resource probe");

  DWORD *translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID *>(&translation),
                             &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(*translation, 0x04b00411u);

  // nothing starts non-null so that the failed query is seen to clear both the pointer and the
  // length.
  void *nothing = &length;
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\041104b0\\Missing", &nothing, &length));
  EXPECT_EQ(nothing, nullptr);
  EXPECT_EQ(length, 0u);
}

// A missing file and a missing folder give distinct errors. A plain library, a text file and a
// bare ELF magic have no resource image at all. The resource-only library has an image but no
// RT_VERSION type.
TEST(VersionInfo, FilesWithoutARecord) {
  install_module(u"C:\\Drivers\\plain.dll", MELV_MODULE_PLAIN);
  install_module(u"C:\\Drivers\\resonly.dll", MELV_RES_ONLY);
  melv::test::write_file("drives/c/Drivers/notes.txt", "no ELF here");
  // The literal is split so that the \x7f escape does not absorb the hex digit E, leaving the four
  // bytes 0x7F 'E' 'L' 'F'.
  melv::test::write_file("drives/c/Drivers/short.dll", "\x7f" "ELF");
  struct Case {
    const char16_t *path;
    DWORD error;
  } cases[] = {
      {u"C:\\Drivers\\missing.dll", ERROR_FILE_NOT_FOUND},
      {u"C:\\Nowhere\\missing.dll", ERROR_PATH_NOT_FOUND},
      {u"C:\\Drivers\\plain.dll", ERROR_RESOURCE_DATA_NOT_FOUND},
      {u"C:\\Drivers\\notes.txt", ERROR_RESOURCE_DATA_NOT_FOUND},
      {u"C:\\Drivers\\short.dll", ERROR_RESOURCE_DATA_NOT_FOUND},
      {u"C:\\Drivers\\resonly.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(c.path, nullptr), 0u) << melv::test::narrow(c.path);
    EXPECT_EQ(GetLastError(), c.error) << melv::test::narrow(c.path);
  }
}

// One byte short fails with ERROR_INSUFFICIENT_BUFFER and leaves the first byte at 0xAB. A null
// buffer is refused even with the full size.
TEST(VersionInfo, ShortBufferCopiesNothing) {
  install_module(kProbePath, MELV_RES_PROBE);
  const DWORD size = GetFileVersionInfoSizeW(kProbePath, nullptr);
  ASSERT_GT(size, sizeof(VS_FIXEDFILEINFO));
  std::vector<BYTE> block(size, 0xAB);
  EXPECT_FALSE(GetFileVersionInfoW(kProbePath, 0, size - 1, block.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(block[0], 0xAB);
  EXPECT_FALSE(GetFileVersionInfoW(kProbePath, 0, size, nullptr));
}

// The library is opened by its host path with dlopen, not installed in the layer. ResProbeVersion
// still finds its file through GetModuleFileNameW.
TEST(VersionInfo, ALoadedModuleReadsItsOwnRecordThroughItsFileName) {
  // Outside the state root a module answers a reserved name; the record is
  // read through it all the same.
  void *library = dlopen(MELV_RES_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  using VersionFn = DWORD (*)(DWORD *, DWORD *);
  auto version = reinterpret_cast<VersionFn>(dlsym(library, "ResProbeVersion"));
  ASSERT_NE(version, nullptr);
  DWORD ms = 0, ls = 0;
  EXPECT_EQ(version(&ms, &ls), 0u);
  EXPECT_EQ(ms, 0x00010000u);
  EXPECT_EQ(ls, 0x00100000u);
  dlclose(library);
}

// An image of one RT_VERSION entry over `record`, with its header and entry
// open to damage.
struct HandImage {
  // A zero image size is filled in by install from the built image, so a case can set a
  // deliberately wrong one.
  PlatResourceImageHeader header{PLAT_RESOURCE_MAGIC, PLAT_RESOURCE_VERSION, 1, 0};
  // The record is copied at offset 40 of the image. A zero data size is filled in by install from
  // the record's size.
  PlatResourceEntry entry{16, 1, 0x0411, 40, 0, 0};
  std::vector<BYTE> record;

  void install(const char *relative) const {
    // The image is rounded up to a multiple of 8: the 40-byte bare record gives (40 + 40 + 7) / 8
    // * 8 = 80 bytes.
    std::vector<BYTE> image((40 + record.size() + 7) / 8 * 8, 0);
    std::memcpy(image.data() + 40, record.data(), record.size());
    PlatResourceImageHeader h = header;
    if (h.image_size == 0) h.image_size = static_cast<DWORD>(image.size());
    PlatResourceEntry e = entry;
    if (e.data_size == 0) e.data_size = static_cast<DWORD>(record.size());
    std::memcpy(image.data(), &h, sizeof h);
    std::memcpy(image.data() + sizeof h, &e, sizeof e);
    // Wrapped in a one-note ELF file and written under the test root, where drives/c maps to C:.
    const std::vector<uint8_t> file = melv::test::note_file(image.data(), image.size());
    melv::test::write_file(relative, std::string(file.begin(), file.end()));
  }
};

// A root node "VS_VERSION_INFO" without value or children, 40 bytes.
std::vector<BYTE> bare_record() {
  // WORD length 40, value length 0 and type 0. Then the key's 15 UTF-16 characters (30 bytes), a
  // 2-byte terminator and 2 pad bytes: 6 + 30 + 4 = 40.
  std::vector<BYTE> r = {40, 0, 0, 0, 0, 0};
  for (char c : std::string("VS_VERSION_INFO")) r.insert(r.end(), {static_cast<BYTE>(c), 0});
  r.insert(r.end(), {0, 0, 0, 0});
  return r;
}

// The good image's size query answers the record's 40 bytes. "\\" on a root without a value
// succeeds with length 0; length starts at 9 to show it is cleared. Each damaged case copies good
// and then changes one field below.
TEST(VersionInfo, DamagedImagesAndRecordsAreRefused) {
  HandImage good;
  good.record = bare_record();
  good.install("drives/c/Hand/good.dll");
  std::vector<BYTE> block(64);
  ASSERT_EQ(GetFileVersionInfoSizeW(u"C:\\Hand\\good.dll", nullptr), 40u) << GetLastError();
  ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Hand\\good.dll", 0, 64, block.data()));
  void *value = nullptr;
  UINT length = 9;
  EXPECT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  EXPECT_EQ(length, 0u);

  struct Case {
    const char *what;
    HandImage image;
    DWORD error;
  } cases[] = {
      {"a root longer than the record", good, ERROR_INVALID_DATA},
      {"data past the image", good, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"more entries than the image holds", good, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"an image size past the note", good, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"another magic", good, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"the name stored as a text", good, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  cases[0].image.record[0] = 200;
  cases[1].image.entry.data_offset = 0x1000;
  cases[2].image.header.entry_count = 1000;
  cases[3].image.header.image_size = 0x10000;
  cases[4].image.header.magic ^= 1;
  cases[5].image.entry.name = PLAT_RESOURCE_TEXT_BIT | 0xFFF0;
  for (const Case &c : cases) {
    // Every case overwrites the same file, so each query sees only that case's damage.
    c.image.install("drives/c/Hand/bad.dll");
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Hand\\bad.dll", nullptr), 0u) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

}  // namespace version_info_test
}  // namespace

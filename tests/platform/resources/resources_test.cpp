// Resources of loaded modules: finding them by type, name and language, the
// string tables and their raw layout, resource-only libraries loaded by
// name, and a library opened with plain dlopen by a C program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "companions.hpp"
#include "fresh_root.hpp"
#include "plat/bitmap.h"
#include "plat/errors.h"
#include "plat/locale.h"
#include "plat/module.h"
#include "plat/resource.h"

namespace {
namespace resources_test {

using melv::test::install_module;
using melv::test::wide;

// Path in the layer's C: drive where SetUp installs the probe library; LoadLibraryW then loads it
// under that name.
constexpr const char16_t *kProbePath = u"C:\\Drivers\\resprobe.dll";

class ResourcesTest : public ::testing::Test {
 protected:
  // Installs the probe library and loads it before each test. A failed ASSERT here ends the test
  // with the last error printed, and leaves probe_ null so TearDown skips FreeLibrary.
  void SetUp() override {
    install_module(kProbePath, MELV_RES_PROBE);
    probe_ = LoadLibraryW(kProbePath);
    ASSERT_NE(probe_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (probe_ != nullptr) FreeLibrary(probe_);
  }
  HMODULE probe_ = nullptr;
};

// The outcome of one LoadStringW call: the count it returned, the text left in the buffer, and the
// last error read right after the call.
struct Loaded {
  int count;
  std::u16string text;
  DWORD error;
};

// The buffer holds capacity + 1 units of '#', so any unit LoadStringW writes is visible.
// SetLastError(12345) first means a changed error can only come from the call. With capacity 0 the
// buffer is not read back as text. Example: id 16 with capacity 5 writes "0123" and a terminator
// into units 0 to 4 and returns 4; unit 5 stays '#'.
Loaded load_string(HMODULE module, UINT id, int capacity) {
  std::vector<WCHAR> buffer(static_cast<size_t>(capacity) + 1, u'#');
  SetLastError(12345);
  const int count = LoadStringW(module, id, buffer.data(), capacity);
  const DWORD error = GetLastError();
  return {count, capacity > 0 ? std::u16string(buffer.data()) : u"", error};
}

// The capacity counts the terminator, so at most capacity - 1 characters are copied, and the count
// is what was copied, not the string's length; capacity 1 gives 0 and an empty text. Ids fall in
// blocks of 16 (id / 16 + 1), so id 16 is in block 2. Id 18 is an empty slot of an existing block
// and id 5000 names a block that does not exist; both give ERROR_RESOURCE_NAME_NOT_FOUND.
TEST_F(ResourcesTest, LoadStringCopiesAtMostCapacityMinusOne) {
  struct Case {
    UINT id;
    int capacity;
    int count;
    std::u16string text;
    DWORD error;
  } cases[] = {
      {16, 5, 4, u"0123", ERROR_SUCCESS},  // ten characters into five units
      {16, 11, 10, u"0123456789", ERROR_SUCCESS},
      {16, 10, 9, u"012345678", ERROR_SUCCESS},
      {16, 1, 0, u"", ERROR_SUCCESS},
      {1, 64, 3, u"使用可", ERROR_SUCCESS},
      {31, 64, 15, u"last of block 2", ERROR_SUCCESS},
      {40, 64, 22, u"tab\there \"quoted\" \u3000end", ERROR_SUCCESS},
      {18, 64, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},  // a gap in an existing block
      {2, 64, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
      {5000, 64, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},  // no such block
  };
  // Only failing cases compare the error, since success need not change the 12345 set in
  // load_string.
  for (const Case &c : cases) {
    const Loaded got = load_string(probe_, c.id, c.capacity);
    EXPECT_EQ(got.count, c.count) << "id " << c.id << " capacity " << c.capacity;
    EXPECT_EQ(got.text, c.text) << "id " << c.id << " capacity " << c.capacity;
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(got.error, c.error) << "id " << c.id;
    }
  }
}

// With capacity 0 the buffer argument receives a pointer to the stored text, and the call returns
// its length. The stored strings are counted, not terminated (see the raw layout below), so
// exactly 10 units are read. A null buffer with a nonzero capacity is refused with
// ERROR_INVALID_PARAMETER.
TEST_F(ResourcesTest, LoadStringWithoutCapacityPointsAtTheText) {
  const WCHAR *text = nullptr;
  ASSERT_EQ(LoadStringW(probe_, 16, reinterpret_cast<LPWSTR>(&text), 0), 10);
  EXPECT_EQ(std::u16string(text, 10), u"0123456789");
  EXPECT_EQ(LoadStringW(probe_, 16, nullptr, 5), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A string block holds 16 slots, each a WORD length followed by that many UTF-16 units, with no
// terminators; an absent string is a lone zero length. Here that is 11 + 7 + 13 + 16 = 47 WORDs,
// so SizeofResource must give 94 bytes.
TEST_F(ResourcesTest, StringBlockReadRawHasThePlatformLayout) {
  HRSRC info = FindResourceExW(probe_, RT_STRING, MAKEINTRESOURCEW(2), 0x0411);
  ASSERT_NE(info, nullptr) << GetLastError();
  const auto *block = static_cast<const WORD *>(LockResource(LoadResource(probe_, info)));
  ASSERT_NE(block, nullptr);
  // Ids 16-31: 16 "0123456789", 17 "second", 18-30 absent, 31 "last of block 2".
  std::vector<WORD> expected;
  auto add = [&expected](std::u16string_view text) {
    expected.push_back(static_cast<WORD>(text.size()));
    for (char16_t c : text) expected.push_back(c);
  };
  add(u"0123456789");
  add(u"second");
  // Ids 18 to 30: thirteen empty slots.
  for (int i = 18; i < 31; ++i) add(u"");
  add(u"last of block 2");
  ASSERT_EQ(SizeofResource(probe_, info), expected.size() * sizeof(WORD));
  EXPECT_EQ(std::vector<WORD>(block, block + expected.size()), expected);
}

// With the user's language set to 0x0409, the neutral languages 0, 0x0400 and 0x0800 all find the
// block the module holds, and LoadStringW returns its Japanese text. An exact language the module
// lacks, 0x0409, does not fall back and fails with ERROR_RESOURCE_LANG_NOT_FOUND.
TEST_F(ResourcesTest, NeutralLanguagesFallBackExactOnesDoNot) {
  melv::test::write_platform_ini("[system]\nuser_language = 0x0409\nansi_code_page = 1252\n");
  for (WORD neutral : {WORD{0x0000}, WORD{0x0400}, WORD{0x0800}})
    EXPECT_NE(FindResourceExW(probe_, RT_STRING, MAKEINTRESOURCEW(1), neutral), nullptr) << neutral;
  EXPECT_EQ(load_string(probe_, 1, 16).text, u"使用可");

  SetLastError(0);
  EXPECT_EQ(FindResourceExW(probe_, RT_STRING, MAKEINTRESOURCEW(1), 0x0409), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
  EXPECT_NE(FindResourceExW(probe_, RT_STRING, MAKEINTRESOURCEW(1), 0x0411), nullptr);

  // The code page a module's language gives, as devdata converts its texts.
  WCHAR page[8];
  // 0x0411 answers its own code page 932. The neutral 0x0400 answers the 1252 written in the
  // settings above.
  ASSERT_GT(GetLocaleInfoW(0x0411, LOCALE_IDEFAULTANSICODEPAGE, page, 8), 0);
  EXPECT_EQ(std::u16string(page), u"932");
  ASSERT_GT(GetLocaleInfoW(0x0400, LOCALE_IDEFAULTANSICODEPAGE, page, 8), 0);
  EXPECT_EQ(std::u16string(page), u"1252") << "0x0400 answers the settings' code page";
}

// FindResourceW takes the name before the type. Text names match without regard to case. "#2" and
// "#6" are read as the ids 2 and 6, the latter being RT_STRING's id. The text "BITMAP" is a
// distinct text type, not RT_BITMAP. A missing name in a held type fails with a different error
// than a type the module lacks.
TEST_F(ResourcesTest, TypesAndNamesMatchByIdOrTextWithoutCase) {
  struct Case {
    const WCHAR *type;
    const WCHAR *name;
    DWORD error;  // 0: found
  } cases[] = {
      {RT_BITMAP, u"BM_PICTURE", 0},
      {RT_BITMAP, u"bm_Picture", 0},
      {RT_STRING, u"#2", 0},
      {u"#6", MAKEINTRESOURCEW(1), 0},
      {RT_BITMAP, u"BM_MISSING", ERROR_RESOURCE_NAME_NOT_FOUND},
      {RT_BITMAP, MAKEINTRESOURCEW(2), ERROR_RESOURCE_NAME_NOT_FOUND},
      {RT_DIALOG, MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {u"BITMAP", u"BM_PICTURE", ERROR_RESOURCE_TYPE_NOT_FOUND},  // a text type is not the id
  };
  for (const Case &c : cases) {
    SetLastError(0);
    HRSRC found = FindResourceW(probe_, c.name, c.type);
    if (c.error == 0) {
      EXPECT_NE(found, nullptr) << GetLastError();
    } else {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
}

// A null handle stands for the calling program. Both it and UserEnv.dll carry no resource image
// and report ERROR_RESOURCE_DATA_NOT_FOUND. For an arbitrary address, only the null result is
// checked.
TEST_F(ResourcesTest, ModulesWithoutResourcesAndForeignHandles) {
  SetLastError(0);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_STRING), nullptr) << "the test program has none";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  HMODULE userenv = LoadLibraryW(u"UserEnv.dll");
  ASSERT_NE(userenv, nullptr);
  EXPECT_EQ(FindResourceW(userenv, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  FreeLibrary(userenv);
  int local = 0;
  EXPECT_EQ(FindResourceW(reinterpret_cast<HMODULE>(&local), MAKEINTRESOURCEW(1), RT_STRING), nullptr);

  // An HRSRC of one module is no resource of another, nor any address.
  HRSRC info = FindResourceW(probe_, MAKEINTRESOURCEW(1), RT_STRING);
  ASSERT_NE(info, nullptr);
  // An HRSRC is only valid with the module it came from. A null module, an HRSRC moved by one byte
  // and a null HRSRC are each refused.
  EXPECT_EQ(LoadResource(nullptr, info), nullptr);
  EXPECT_EQ(SizeofResource(probe_, reinterpret_cast<HRSRC>(reinterpret_cast<char *>(info) + 1)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  EXPECT_EQ(LoadResource(probe_, nullptr), nullptr);
}

// The library is installed in system32 and loaded by its bare name in another case, without
// ".dll". The lookup order is: the user's language, then language 0, then the first language held.
// A string missing from a block that was found (id 2) gives an empty text rather than a later
// language. Rewriting the settings mid-test takes effect on the already loaded module. RCDATA
// named "notes" then checks raw bytes and their size.
TEST(ResourceOnlyLibrary, LoadedByNameFindsItsStringsInTheFallbackOrder) {
  melv::test::write_platform_ini("[system]\nuser_language = 0x0409\n");
  install_module(u"C:\\Windows\\system32\\MVRESEN.dll", MELV_RES_ONLY);
  HMODULE module = LoadLibraryW(u"mvresen");
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(load_string(module, 1, 32).text, u"english") << "the user's language first";
  EXPECT_EQ(load_string(module, 17, 32).text, u"nur deutsch") << "then the first language held";
  EXPECT_EQ(load_string(module, 2, 32).text, u"") << "the block of the user's language has no string 2";
  melv::test::write_platform_ini("[system]\nuser_language = 0x0411\n");
  EXPECT_EQ(load_string(module, 1, 32).text, u"neutral") << "language 0 before the first held";
  EXPECT_NE(FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(1), 0x0407), nullptr);
  EXPECT_EQ(FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(1), 0x0411), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
  HRSRC notes = FindResourceW(module, u"notes", RT_RCDATA);
  ASSERT_NE(notes, nullptr);
  ASSERT_EQ(SizeofResource(module, notes), 10u);
  EXPECT_EQ(std::memcmp(LockResource(LoadResource(module, notes)), "raw bytes\n", 10), 0);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(ResourceHost, PlainDlopenFindsStringsAndVersion) {
  const melv::test::Finished run = melv::test::run_program(MELV_RESOURCE_HOST, {MELV_RES_PROBE});
  ASSERT_EQ(run.code(), 0) << run.err;
  EXPECT_EQ(run.out, "string1=使用可 count=3 short=0123 version=1.0.16.0 error=0\n") << run.err;
}

// Decodes into a 4-by-2 picture with 4-byte rows. Trace of the first stream: {2,7} paints 7,7 on
// the first row; {0,0} ends the line; {0,2,2,0} moves right by 2; {1,9} paints 9 at column 2 of
// the second row; {0,1} ends. Refused streams include a run of 5 in a 4-wide row, a delta down by
// 3, a pixel after two line ends, and an odd trailing byte.
TEST(Rle8Decoder, RefusesMalformedStreams) {
  struct Case {
    const char *what;
    std::vector<BYTE> bits;
    bool ok;
  } cases[] = {
      {"runs, a line end, a delta and the end", {2, 7, 0, 0, 0, 2, 2, 0, 1, 9, 0, 1}, true},
      {"an absolute run with its pad byte", {0, 3, 1, 2, 3, 0, 0, 1}, true},
      {"a stream without its end mark", {4, 5}, true},
      {"a run past the row's end", {5, 1}, false},
      {"an absolute run past the row's end", {1, 1, 0, 4, 1, 2, 3, 4}, false},
      {"an absolute run cut short", {0, 3, 1, 2}, false},
      {"a delta cut short", {0, 2, 1}, false},
      {"a delta past the last row", {0, 2, 0, 3}, false},
      {"a pixel below the last row", {0, 0, 0, 0, 1, 1}, false},
      {"half a pair", {4, 5, 0}, false},
  };
  for (const Case &c : cases) {
    BYTE out[8] = {};
    EXPECT_EQ(PlatDecodeRle8(c.bits.data(), c.bits.size(), 4, 2, out, 4) != FALSE, c.ok) << c.what;
  }
  const std::vector<BYTE> bits = {2, 7, 0, 0, 0, 2, 2, 0, 1, 9, 0, 1};
  BYTE out[8];
  // The 0xEE fill shows that the decoder writes every pixel, with 0 for those no run reaches.
  std::memset(out, 0xEE, sizeof out);
  ASSERT_TRUE(PlatDecodeRle8(bits.data(), bits.size(), 4, 2, out, 4));
  const BYTE expected[8] = {7, 7, 0, 0, 0, 0, 9, 0};
  EXPECT_EQ(std::memcmp(out, expected, 8), 0);
}

}  // namespace resources_test
}  // namespace

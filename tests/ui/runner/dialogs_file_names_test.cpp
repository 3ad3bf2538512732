// The file patterns of the pages, the extension match that the stamp,
// overlay and settings-file dialogs use, and the existence test of a file.
#include <gtest/gtest.h>

#include <string>

#include "core/dialog_types.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/files.h"
#include "ui64/dialogs/file_names.hpp"

namespace {

// Only the id and kind are set; every other field of the descriptor stays zero.
PageDescriptor Page(uint16_t id, uint16_t kind) {
  PageDescriptor page{};
  page.id = id;
  page.kind = kind;
  return page;
}

// The kind bits choose the pattern. A match needs the dot and ignores case: ".nSt" matches, "xnst"
// does not. Kind 0x4400 accepts any extension, and a page with no pattern accepts none. A null
// page answers 0.
TEST(FileDialogNames, EachPageMatchesTheExtensionsOfItsPattern) {
  struct Case {
    const char *name;
    PageDescriptor page;
    const char16_t *lastFour;
    int expected;
  };
  const Case cases[] = {
      {"settings file, as written", Page(4001, 0x100), u".nst", 1},
      {"settings file, upper case", Page(4009, 0x2000), u".NST", 1},
      {"settings file, mixed case", Page(4002, 0x200), u".nSt", 1},
      {"settings file, other extension", Page(4001, 0x100), u".npo", 0},
      {"no dot before the extension", Page(4001, 0x100), u"xnst", 0},
      {"picture", Page(4003, 0x400), u".bmp", 1},
      {"colour profile takes any name", Page(4003, 0x4400), u".xyz", 1},
      {"overlay dialog", Page(4008, 0x1000), u".NPO", 1},
      {"overlay page browses overlays", Page(1037, 0x4), u".npo", 1},
      {"overlay page refuses a picture", Page(1037, 0x4), u".bmp", 0},
      {"stamp picture page", Page(1023, 0x4), u".Bmp", 1},
      {"a page without a pattern takes nothing", Page(1001, 0x1), u".nst", 0},
      {"the merge-file dialog has no pattern", Page(4015, 0x8000), u".nst", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(UiMatchFileExtension(&c.page, c.lastFour), c.expected) << c.name;
  EXPECT_EQ(UiMatchFileExtension(nullptr, u".nst"), 0);
}

// Kind 0x4400 carries the picture bit 0x400 as well. The answer "*.*" shows the 0x4000 bit wins
// when both are set.
TEST(FileDialogNames, TheColourProfileBitIsTestedBeforeThePictureBit) {
  const PageDescriptor picture = Page(4003, 0x400);
  const PageDescriptor profile = Page(4003, 0x4400);
  EXPECT_EQ(std::u16string(UiGetFileDialogFilter(&picture)), u"*.bmp");
  EXPECT_EQ(std::u16string(UiGetFileDialogFilter(&profile)), u"*.*");
}

// The suite's set-up all comes from PrinterFixture.
class FileExists : public melv::test::PrinterFixture {};

// Only a file counts. A folder named like a file answers 0, and so do a missing name, an empty
// name and null. A name outside the ANSI code page is still found.
TEST_F(FileExists, OnlyAReadableFileCounts) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\names", nullptr));
  ASSERT_TRUE(melv::test::put_file(u"C:\\names\\plain.npo", "overlay"));
  // A name the ANSI code page cannot spell is still found.
  ASSERT_TRUE(melv::test::put_file(u"C:\\names\\\u0436\u4e2d.npo", "overlay"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\names\\folder.npo", nullptr));
  EXPECT_EQ(UiFileExists(u"C:\\names\\plain.npo"), 1);
  EXPECT_EQ(UiFileExists(u"C:\\names\\\u0436\u4e2d.npo"), 1);
  EXPECT_EQ(UiFileExists(u"C:\\names\\folder.npo"), 0) << "a folder is no file";
  EXPECT_EQ(UiFileExists(u"C:\\names\\missing.npo"), 0);
  EXPECT_EQ(UiFileExists(u""), 0);
  EXPECT_EQ(UiFileExists(nullptr), 0);
}

}  // namespace
